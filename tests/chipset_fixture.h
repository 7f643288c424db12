// The memory map with the chipset ready to run lines: the host clock in microseconds, no
// real-time waits (the host display's vertical sync "paces"), every frame drawn, the PC in
// chip RAM and the event table armed. The log is kept out of the test output.
#pragma once
#include "custom.h"
#include "custom_beam.h"
#include "events.h"
#include "host_timer.h"
#include "memory_fixture.h"
#include "support.h"

class ChipsetMachine : public MemoryMap {
protected:
    void SetUp() override
    {
        MemoryMap::SetUp();
        timebase_hz = 1000000;
        set_pc(&regs, 0x1000);
        current_prefs.gfx_vsync = 1;
        current_prefs.gfx_fullscreen_amiga = 1;
        current_prefs.gfx_framerate = 1;
        long_frame = 0;
        beam_log_budget = 10;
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
        for (int guard = 0; guard < 2000 && vpos != n; guard++)
            advance_event_clock((cck_per_line - static_cast<uint32_t>(current_hpos())) * 512);
    }
    LogCapture quiet_;
};
