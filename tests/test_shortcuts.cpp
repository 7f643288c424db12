// The speed-shortcut switch: with it set no shortcut of the machine is taken. Each case sets
// up the situation its shortcut is made for, runs it, and looks at the state that shows
// whether the shortcut was taken; with the switch clear the same look must see it taken, so
// that the case shows something.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "bitplanes.h"
#include "blitter.h"
#include "chipbus.h"
#include "chipset_fixture.h"
#include "cpu-handlers/cpu_ops.h"
#include "custom.h"
#include "events.h"
#include "line_handler.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "shortcuts.h"
#include "sprites.h"

namespace {

constexpr uint32_t DATA = 0x3000;

class SpeedShortcuts : public ChipsetMachine {
protected:
    void SetUp() override
    {
        ChipsetMachine::SetUp();
        chip_start_up_once();
        build_blit_tables();
    }
    void TearDown() override
    {
        set_speed_shortcuts_off(false);
        run_deferred_work();
        blitter_reset();
        current_prefs.cpu_cycle_exact = pending_prefs.cpu_cycle_exact = 0;
        current_prefs.blitter_cycle_exact = pending_prefs.blitter_cycle_exact = 0;
        ChipsetMachine::TearDown();
    }
    static void write(uint32_t offset, uint16_t v) { put_word(0xDFF000 + offset, v); }
    // The cycle-exact 68000's machine with the cycle-exact blitter, DMACON set to dmacon (with
    // DMAEN), one lores plane at 0x10000 from line 0x2C, at the start of line 0x40 (neither the
    // line of the DMA change nor the one after it).
    static void machine(uint16_t dmacon)
    {
        fresh_display(0);
        current_prefs.cpu_cycle_exact = pending_prefs.cpu_cycle_exact = 1;
        current_prefs.blitter_cycle_exact = pending_prefs.blitter_cycle_exact = 1;
        write(0x100, 0x1200);
        write(0x0E0, 0x0001);
        write(0x0E2, 0x0000);
        write(0x096, 0x7FFF);
        write(0x096, static_cast<uint16_t>(0x8200 | dmacon));
        run_to_line(0x40);
    }
    // The CPU's time up to colour clock h of the line, on the chip bus.
    static void cpu_time_to(int h) { step_cycle_exact((h - current_hpos()) * 512); }
    // An A to D copy of 20 x 100 words, started at the current colour clock.
    static void start_long_blit()
    {
        write(0x040, 0x09F0);
        write(0x042, 0);
        write(0x044, 0xFFFF);
        write(0x046, 0xFFFF);
        for (uint32_t m = 0x060; m <= 0x066; m += 2)
            write(m, 0);
        write(0x050, 0x0002);
        write(0x052, 0x0000);
        write(0x054, 0x0003);
        write(0x056, 0x0000);
        write(0x058, (100 << 6) | 20);
    }
};

struct shortcut_case {
    const char *what;
    // Sets up and runs the situation; answers whether the shortcut was taken.
    bool (*taken)();
};

TEST_F(SpeedShortcuts, NoneIsTakenWithTheSwitchSet)
{
    static const shortcut_case cases[] = {
        {"quiet colour clocks of CPU time and accesses in one step, the free slot at once",
         [] {
             machine(0);
             cpu_time_to(0x40);
             cpu_chip_read_wait(DATA, 1);
             cpu_chip_write_wait(DATA, 1, 0x1234);
             cpu_time_to(0x50);
             // Every one of these shortcuts is taken only where quiet_end lies more than a
             // colour clock ahead.
             return chip_bus_dma_quiet(512);
         }},
        {"the display's colour-clock share only where it has work",
         [] {
             machine(0);
             cpu_time_to(0x30);
             return bpl.cc_next != current_hpos() + 1;
         }},
        {"the fetch at every colour clock only on the lines of a DMA or window change",
         [] {
             machine(DMAF_BPLEN);
             cpu_time_to(0x60);
             return bpl.fetch_pos != current_hpos();
         }},
        {"the bulk fetch",
         [] {
             machine(DMAF_BPLEN);
             uint32_t before = bulk_fetch_count();
             display_catch_up(0xC0);
             return bulk_fetch_count() != before;
         }},
        {"the sprite decisions only after the sprite slots",
         [] {
             machine(0);
             cpu_time_to(0x30);
             return spr.sprite_dma_pos < 0x30;
         }},
        {"the blitter's colour clocks left behind the clock",
         [] {
             machine(DMAF_BLTEN);
             cpu_time_to(0x20);
             start_long_blit();
             bool deferred = false;
             for (int k = 0; k < 40; k++) {
                 step_cycle_exact(0x400);
                 deferred = deferred || deferred_work == blitter_run_deferred;
             }
             return deferred;
         }},
        {"the blitter's own loop over its free stretch",
         [] {
             machine(DMAF_BLTEN);
             cpu_time_to(0x20);
             start_long_blit();
             step_colour_clocks(512);
             return blitter_quiet_colour_clocks(8) != 0;
         }},
        {"the CPU's plain-memory pointers",
         [] {
             machine(0);
             return bank_map.plain_read[0] != nullptr || bank_map.plain_write[0] != nullptr;
         }},
        {"the prefetch model's plain PC block",
         [] {
             machine(0);
             put_word(0x1002, 0x4E71);
             set_pc(&m68k, 0x1000);
             bool word = bank_access::read_stream_word(&m68k, 0x1002) == 0x4E71;
             return word && m68k.pc_plain_limit != 0;
         }},
    };
    for (bool off : {false, true}) {
        for (const shortcut_case &c : cases) {
            set_speed_shortcuts_off(off);
            EXPECT_EQ(c.taken(), !off) << c.what << (off ? ", shortcuts off" : ", shortcuts on");
            run_deferred_work();
            blitter_reset();
        }
    }
}

}   // namespace
