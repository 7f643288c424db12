// DMA that runs lazily, behind the beam, against the picture it must give: guest ROMs of our
// own drawn into a host frame buffer the test owns, on the five machines (the default one;
// the cycle-exact blitter; the 68020 on the cycle-exact chip bus with the cycle-exact blitter;
// the cycle-exact 68000 with the cycle-exact and with the timed blitter).
// - A waiting copper brings the sprite DMA up with it at every catch-up, as it does when it
//   steps each of its cycles: a CPU write to a sprite's data in chip RAM just after the
//   sprite's slot does not show on that line, speed shortcuts on or off.
// - A blit that ends while a line is fetched lazily changes only the words the fetch has not
//   yet read: the line shows what it shows when the fetch runs colour clock by colour clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "byteorder.h"
#include "custom.h"
#include "gfxutil.h"
#include "guest_boot.h"
#include "guest_machine.h"
#include "line_handler.h"
#include "main.h"
#include "memory.h"
#include "options.h"
#include "shortcuts.h"
#include "support.h"

namespace {

constexpr int FRAME_WIDTH = 720, FRAME_HEIGHT = 300;

struct machine {
    const char *what;
    int cpu_type;          // with cpu_cycle_exact
    bool cpu_cycle_exact;
    bool blitter_cycle_exact;
};

const machine machines[] = {
    {"default machine", 0, false, false},
    {"cycle-exact blitter", 0, false, true},
    {"68020 on the cycle-exact chip bus with the cycle-exact blitter", 2, true, true},
    {"cycle-exact 68000 with the cycle-exact blitter", 0, true, true},
    {"cycle-exact 68000 with the timed blitter", 0, true, false},
};

// A drawn frame: one 32-bit pixel a host pixel, rows from the first display line.
struct frame_buffer {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<size_t>(FRAME_WIDTH) * FRAME_HEIGHT);
    // The row of the given beam line.
    const uint32_t *row(uint32_t line) const
    {
        return pixels.data() + static_cast<size_t>(line - beam.first_display_line) * FRAME_WIDTH;
    }
    int count(uint32_t line, uint32_t colour) const
    {
        int n = 0;
        for (int x = 0; x < FRAME_WIDTH; x++)
            n += row(line)[x] == colour;
        return n;
    }
};

// Runs the named guest on machine m, speed shortcuts on or off, every frame drawn into frame,
// with guest_report as set (it requests the quit); guest_report is cleared after.
void run_drawn(const char *name, const machine &m, bool shortcuts_off, frame_buffer &frame)
{
    static frame_buffer *target;
    target = &frame;
    std::fill(frame.pixels.begin(), frame.pixels.end(), 0xA5A5A5A5u);
    set_speed_shortcuts_off(shortcuts_off);
    boot_guest_rom(
        name,
        [&m](prefs_record &p) {
            p.cpu_type = m.cpu_type;
            p.cpu_cycle_exact = m.cpu_cycle_exact;
            p.blitter_cycle_exact = m.blitter_cycle_exact;
        },
        [](int) { draw_into_test_frame(target->pixels.data(), FRAME_WIDTH, FRAME_HEIGHT); });
    set_speed_shortcuts_off(false);
    release_test_frame();
    guest_report = nullptr;
}

// The guest reports once a frame; the quit is asked at the fourth report, so the frame buffer
// holds a whole frame of the steady picture. Answers where the long at 0x104 of chip RAM will
// be found as the last report saw it.
const uint32_t *quit_at_fourth_report()
{
    static int reports;
    static uint32_t count;
    reports = 0;
    count = 0;
    guest_report = [](cpu_regs *) {
        count = get_be32(mem.chip_ram + 0x104);
        if (++reports == 4)
            request_quit();
    };
    return &count;
}

TEST(LazyDmaGuest, AWaitingCopperKeepsTheSpriteDmaInStep)
{
    LogCapture log;
    for (const machine &m : machines) {
        SCOPED_TRACE(m.what);
        frame_buffer frames[2];
        for (int off = 0; off < 2; off++) {
            SCOPED_TRACE(off ? "speed shortcuts off" : "speed shortcuts on");
            const uint32_t *in_time = quit_at_fourth_report();
            run_drawn("copper_wait_sprite", m, off != 0, frames[off]);
            EXPECT_GE(*in_time, 3u) << "the CPU's writes came on line 0x50";
            const uint32_t red = colour_tables.colour12_pixels[0xF00];
            // The sprite's 16 lores pixels on every line of it, line 0x50 included: its DMA
            // read the words before the CPU cleared them.
            const int width = frames[off].count(0x48, red);
            EXPECT_GT(width, 0);
            EXPECT_EQ(frames[off].count(0x50, red), width);
            EXPECT_EQ(frames[off].count(0x5F, red), width);
            EXPECT_EQ(frames[off].count(0x60, red), 0);
        }
        EXPECT_TRUE(frames[0].pixels == frames[1].pixels) << "the same frame with the shortcuts off";
    }
}

// Runs line_blit_midline on machine m until its fifth vertical blank, into frame; with
// stepped_line the copper makes line 0x80 a line whose fetch runs colour clock by colour
// clock. Answers VHPOSR at the blit's last interrupt.
uint16_t run_line_blit(const machine &m, bool stepped_line, frame_buffer &frame)
{
    // Where the program's copper list (at 0x1000) holds the first DDFSTRT value at line 0x80.
    constexpr uint32_t DDF_TOGGLE = 0x1000 + 0x56;
    static bool patch, first;
    static uint16_t end;
    patch = stepped_line;
    first = true;
    end = 0;
    guest_report = [](cpu_regs *) {
        if (first) {
            first = false;
            EXPECT_EQ(get_be32(mem.chip_ram + DDF_TOGGLE - 2), 0x00920038u) << "the list's DDFSTRT move";
            if (patch)
                put_be16(mem.chip_ram + DDF_TOGGLE, 0x003C);
        }
        end = get_be16(mem.chip_ram + 0x104);
        if (get_be32(mem.chip_ram + 0x100) >= 5)
            request_quit();
    };
    run_drawn("line_blit_midline", m, false, frame);
    return end;
}

TEST(LazyDmaGuest, ABlitEndingMidLineChangesOnlyWhatTheFetchHasStillToRead)
{
    LogCapture log;
    for (const machine &m : machines) {
        if (!m.cpu_cycle_exact)
            continue;
        SCOPED_TRACE(m.what);
        frame_buffer lazy, stepped;
        const uint16_t end = run_line_blit(m, false, lazy);
        EXPECT_EQ(run_line_blit(m, true, stepped), end);
        // The blit's interrupt comes on line 0x80.
        EXPECT_EQ(end >> 8, 0x80) << std::hex << end;
        const uint32_t white = colour_tables.colour12_pixels[0xFFF];
        const int whites = stepped.count(0x80, white);
        EXPECT_EQ(stepped.count(0x7F, white), 0);
        EXPECT_EQ(stepped.count(0x81, white), 0);
        if (m.blitter_cycle_exact) {
            // The line's words were drawn pixel by pixel, each whole long before its fetch.
            EXPECT_EQ(whites, 640);
        } else {
            // The whole line is drawn at the blit's end: of the 320 pixels (doubled in the
            // frame) those of the words fetched before it are black, the rest white.
            EXPECT_GT(whites, 0);
            EXPECT_LT(whites, 640);
            EXPECT_EQ(whites % 32, 0) << "whole words";
        }
        EXPECT_TRUE(std::equal(lazy.row(0x80), lazy.row(0x80) + FRAME_WIDTH, stepped.row(0x80)))
            << "line 0x80 as when fetched colour clock by colour clock: " << lazy.count(0x80, white)
            << " white pixels, not " << whites;
        EXPECT_TRUE(lazy.pixels == stepped.pixels) << "the same frame";
    }
}

}   // namespace
