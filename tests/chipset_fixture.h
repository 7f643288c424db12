// The memory map with the chipset ready to run lines: the host clock in microseconds, no
// real-time waits (the host display's vertical sync "paces"), every frame drawn, the PC in
// chip RAM and the event table armed. The log is kept out of the test output.
#pragma once
#include <cstring>
#include <vector>

#include "bitplanes.h"
#include "chipbus.h"
#include "custom.h"
#include "drawing.h"
#include "events.h"
#include "host_timer.h"
#include "line_handler.h"
#include "linerec.h"
#include "memory_fixture.h"
#include "options.h"
#include "support.h"

class ChipsetMachine : public MemoryMap {
protected:
    void SetUp() override
    {
        MemoryMap::SetUp();
        host_timer.timebase_hz = 1000000;
        set_pc(&m68k, 0x1000);
        current_prefs.gfx_vsync = 1;
        current_prefs.gfx_fullscreen_amiga = 1;
        current_prefs.gfx_framerate = 1;
        beam.long_frame = 0;
        beam_messages.register_log_budget = 10;
        pending_prefs = current_prefs;
        setup_event_table();
    }
    // The beam moved on to colour clock h of the current line (events run on the way).
    static void beam_to(int h)
    {
        int now = current_hpos();
        ASSERT_GE(h, now);
        advance_event_clock(static_cast<uint32_t>(h - now) * 512);
    }
    // Lines run until line n starts.
    static void run_to_line(uint32_t n)
    {
        for (int guard = 0; guard < 2000 && beam.vpos != n; guard++)
            advance_event_clock((beam.cck_per_line - static_cast<uint32_t>(current_hpos())) * 512);
    }
    // The chipset's start-up (its tables: collisions, blitter, fetch patterns), once a run.
    static void chip_start_up_once()
    {
        static bool done = custom_chip_init() == 1;
        ASSERT_TRUE(done);
    }
    // A reset machine of the given chipset mask with every bitplane register 0, every frame
    // drawn, window positions in hires pixels, then the usual window from line 0x2C (not yet
    // open) and data fetch from 0x38 to 0xD0 written through the registers.
    static void fresh_display(uint32_t mask)
    {
        current_prefs.chipset = pending_prefs.chipset = mask;
        std::memset(static_cast<void *>(&bpl), 0, sizeof bpl);
        bpl.bplcon1 = bpl.bplcon2 = 0;
        drawing.frame_skip_count = 0;
        drawing.res_shift = 1;
        chipset_reset();
        build_fetch_patterns();
        put_word(0xDFF08E, 0x2C81);
        put_word(0xDFF090, 0x2CC1);
        put_word(0xDFF092, 0x0038);
        put_word(0xDFF094, 0x00D0);
        bpl.display_window_open = 0;
    }
    // The colour clocks of the current line whose slot-map byte carries mark.
    static std::vector<int> slots_marked(uint8_t mark)
    {
        std::vector<int> v;
        for (int h = 0; h < LINE_DMA_SLOTS; h++) {
            if (chip_bus.line_dma_slots[h] & mark)
                v.push_back(h);
        }
        return v;
    }
    LogCapture quiet_;
};

// A fresh display on the beam after the chipset's start-up: single lines, sprite collisions
// checked, the display of fresh_display on the chipset of the mask (0 to begin with).
class FreshDisplay : public ChipsetMachine {
protected:
    void SetUp() override
    {
        ChipsetMachine::SetUp();
        chip_start_up_once();
        use_chipset(0);
    }
    void use_chipset(uint32_t mask)
    {
        current_prefs.gfx_linemode = 0;
        current_prefs.collision_level = 1;
        fresh_display(mask);
    }
};
