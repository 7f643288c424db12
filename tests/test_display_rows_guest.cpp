// The static six-plane lores display of a guest ROM of our own, over seeded random plane
// data, in the five machines the pacing bench measures: the plane rows the line records hold
// after a few whole frames hash to fixed values. Every way of catching the fetch up (the bulk
// shortcut, the per-cycle path, the chip bus's colour clocks) must give these rows, down to
// the pixel.
// The same display with the blitter kept busy, on the three machines with the cycle-exact
// blitter: where each pass of the guest's loop ends and how far the running blit has written
// by then hash to fixed values, so that no change of the colour-clock paths moves a blit's
// slot by one colour clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bitplanes.h"
#include "shortcuts.h"
#include "blitter.h"
#include "byteorder.h"
#include "custom.h"
#include "custom_beam.h"
#include "events.h"
#include "guest_machine.h"
#include "linerec.h"
#include "main.h"
#include "memory.h"
#include "options.h"
#include "rom_maker.h"
#include "support.h"

namespace {

// 64-bit FNV-1a over 32-bit values.
struct row_hash {
    uint64_t h = 0xcbf29ce484222325ull;
    void add(uint32_t v)
    {
        for (int i = 0; i < 4; i++) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 0x100000001b3ull;
        }
    }
};

// The recorded lines of the last whole frame: each line with a playfield adds its index, its
// extent and the words of its plane rows.
uint64_t hash_recorded_rows(int *lines)
{
    row_hash r;
    *lines = 0;
    for (int i = 0; i < LINE_RECORD_LINES - 1; i++) {
        const line_playfield_record &rec = line_records.line_playfield[i];
        if (rec.playfield_words <= 0)
            continue;
        ++*lines;
        r.add(static_cast<uint32_t>(i));
        r.add(static_cast<uint32_t>(rec.plfleft));
        r.add(static_cast<uint32_t>(rec.playfield_end));
        r.add(static_cast<uint32_t>(rec.playfield_words));
        r.add(rec.plane_count);
        for (int k = 0; k < rec.plane_count && k < PLANE_ROWS; k++) {
            for (int w = 0; w < rec.playfield_words && w < PLANE_ROW_WORDS; w++)
                r.add(line_records.line_plane_data[i][k][w]);
        }
    }
    return r.h;
}

// The six planes (10 KB each from 0x20000) filled with seeded random words.
void fill_planes()
{
    std::mt19937 random(0x0C0FFEE);
    for (uint32_t a = 0x20000; a < 0x20000 + 6 * 0x2800; a += 4)
        put_be32(mem.chip_ram + a, static_cast<uint32_t>(random()));
}

struct machine_case {
    const char *what;
    bool shortcuts_off;
    // 0 the default machine, 1 the cycle-exact blitter, 2 also the 68020 on the cycle-exact
    // chip bus, 3 the cycle-exact 68000 on the chip bus with the cycle-exact blitter.
    int cycle_exact;
};

// Runs the named guest in warp, with guest_report as set, on machine m (a guest_machine_kind:
// 0-3 as cycle_exact above) until a quit request has taken effect; guest_report is cleared after.
void run_on_machine(const char *name, int m)
{
    TempDir dir;
    static prefs_record defaults;
    prefs_set_defaults(&defaults, 0);
    pacing.warp_mode = 1;
    bool ran = run_guest_machine(name, dir.file("kick.rom"), defaults, [m](prefs_record &p) {
        p.cpu_speed = -1;
        p.gfx_framerate = 1;
        guest_machine_prefs(p, m);
    });
    pacing.warp_mode = 0;
    guest_report = nullptr;
    EXPECT_TRUE(ran) << name;
}

// Runs display_static with the planes (six of 10 KB from 0x20000) filled with random words
// at the first report; answers the hashes of the frames after the second whole frame.
std::vector<uint64_t> frame_hashes(const machine_case &c, int *lines)
{
    static bool filled;
    static uint32_t last_count;
    static std::vector<uint64_t> hashes;
    static int line_count;
    filled = false;
    last_count = 0;
    hashes.clear();
    line_count = 0;
    guest_report = [](cpu_regs *) {
        uint32_t count = get_be32(mem.chip_ram + 0x100);
        if (!filled) {
            fill_planes();
            filled = true;
            last_count = count;
            return;
        }
        if (count == last_count)
            return;
        // The vertical blank of a new frame: the display lines hold the last frame's rows.
        if (count >= last_count + 3 || !hashes.empty())
            hashes.push_back(hash_recorded_rows(&line_count));
        if (hashes.empty())
            return;
        last_count = count;
        if (hashes.size() >= 3)
            request_quit();
    };
    set_speed_shortcuts_off(c.shortcuts_off);
    run_on_machine("display_static", c.cycle_exact);
    set_speed_shortcuts_off(false);
    *lines = line_count;
    return hashes;
}

TEST(DisplayRowsGuest, TheRecordedPlaneRowsAreTheSameOnEveryMachine)
{
    LogCapture log;
    const machine_case cases[] = {
        {"six-plane lores display", false, 0},
        {"without the bulk fetch", true, 0},
        {"cycle-exact blitter", false, 1},
        {"68020 on the cycle-exact chip bus with the cycle-exact blitter", false, 2},
        {"cycle-exact 68000 on the chip bus with the cycle-exact blitter", false, 3},
    };
    // The rows of the 256 lines of the window (0x2C-0x12B).
    constexpr uint64_t expected = 0x947a482d3d258f9aull;
    for (const machine_case &c : cases) {
        SCOPED_TRACE(c.what);
        int lines = 0;
        std::vector<uint64_t> hashes = frame_hashes(c, &lines);
        ASSERT_EQ(hashes.size(), 3u);
        EXPECT_EQ(lines, 256);
        for (uint64_t h : hashes)
            EXPECT_EQ(h, expected) << std::hex << h;
    }
}

// Runs display_blits on machine m (1-3 as above): its planes filled with seeded random words at
// the first report, then 40 passes of its loop; answers a hash of, at each of their reports,
// the frame, line and colour clock, the blitter's D pointer and state, and the buffer the
// blits write.
uint64_t blit_pass_hash(int m)
{
    static row_hash h;
    static int passes;
    h = row_hash();
    passes = -1;
    guest_report = [](cpu_regs *) {
        if (passes < 0) {
            fill_planes();
            passes = 0;
            return;
        }
        if (passes == 40)
            return;
        h.add(get_be32(mem.chip_ram + 0x100));
        h.add(beam.vpos);
        h.add(static_cast<uint32_t>(current_hpos()));
        h.add(blt.bltdpt);
        h.add(static_cast<uint32_t>(blt.blitter_state));
        for (uint32_t a = 0x40000; a < 0x40000 + 200 * 40; a += 4)
            h.add(get_be32(mem.chip_ram + a));
        if (++passes == 40)
            request_quit();
    };
    run_on_machine("display_blits", m);
    EXPECT_EQ(passes, 40);
    return h.h;
}

TEST(BlitTimingGuest, EveryPassEndsWhereItDid)
{
    LogCapture log;
    const struct {
        const char *what;
        int cycle_exact;
        uint64_t expected;
    } cases[] = {
        {"cycle-exact blitter", 1, 0x1749be0b0ab1fc69ull},
        {"68020 on the cycle-exact chip bus", 2, 0x3dbbaefebbe4ddacull},
        {"cycle-exact 68000 on the chip bus", 3, 0xe4654d4c48206c59ull},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t got = blit_pass_hash(c.cycle_exact);
        EXPECT_EQ(got, c.expected) << std::hex << got;
    }
}

// Runs blit_end_interrupts on the cycle-exact 68000 with the cycle-exact blitter up to its
// report; answers the table of where each blit's interrupt was taken, hashed, or 0 when the
// program did not get there. The table holds positions and counts only, so whatever the
// planes hold does not change it.
uint64_t blit_end_table_hash()
{
    static uint64_t hash;
    hash = 0;
    guest_report = [](cpu_regs *) {
        if (hash != 0)
            return;
        row_hash h;
        for (uint32_t a = 0x200; a < 0x200 + 48 * 4; a += 4)
            h.add(get_be32(mem.chip_ram + a));
        hash = h.h;
        request_quit();
    };
    run_on_machine("blit_end_interrupts", 3);
    return hash;
}

// The CPU spends its time in the ROM while the blits run: the blitter's colour clocks may then
// run behind the clock, but each blit still ends, and its interrupt is taken, at the colour
// clock where it did when the blitter was stepped at every colour clock.
TEST(BlitTimingGuest, EveryBlitEndsWhereItDidWhileTheCpuIsInTheRom)
{
    LogCapture log;
    uint64_t got = blit_end_table_hash();
    EXPECT_EQ(got, 0xdf6b392b708c6237ull) << std::hex << got;
}

}   // namespace
