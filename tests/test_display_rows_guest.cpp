// The static six-plane lores display of a guest ROM of our own, over seeded random plane
// data, on five machines (machine_names below) each with the speed shortcuts on and off: the
// plane rows the line records hold after a few whole frames hash to fixed values. Every way of
// catching the fetch up (the bulk shortcut, the per-cycle path, the chip bus's colour clocks)
// must give these rows, down to the pixel.
// The same display with the blitter kept busy, on the same machines with the shortcuts on and
// off: where each pass of the guest's loop ends and how far the running blit has written by
// then hash to fixed values, so that no change of the colour-clock paths moves a blit's slot
// by one colour clock. And one long copy over that display, started by the copper, ends
// where it does on the cycle-exact 68000 on every CPU, however the blitter is brought up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bitplanes.h"
#include "shortcuts.h"
#include "blitter.h"
#include "byteorder.h"
#include "custom.h"
#include "line_handler.h"
#include "drawing.h"
#include "events.h"
#include "guest_machine.h"
#include "linerec.h"
#include "main.h"
#include "memory.h"
#include "newcpu.h"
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

// The five machines: 0 the default machine, 1 the cycle-exact blitter, 2 also the 68020 on
// the cycle-exact chip bus, 3 the cycle-exact 68000 on the chip bus with the cycle-exact
// blitter, 4 the cycle-exact 68000 with the timed blitter.
constexpr const char *machine_names[] = {
    "default machine",
    "cycle-exact blitter",
    "68020 on the cycle-exact chip bus with the cycle-exact blitter",
    "cycle-exact 68000 on the chip bus with the cycle-exact blitter",
    "cycle-exact 68000 on the chip bus with the timed blitter",
};

// Runs the named guest in warp, with guest_report as set, on machine m (a guest_machine_kind, 0-4 as above), with
// the speed shortcuts off when asked, until a quit request has taken effect; guest_report is
// cleared and the shortcuts are on again after. more, when given, changes the machine's
// preferences further.
void run_on_machine(const char *name, int m, bool shortcuts_off = false,
                    const std::function<void(prefs_record &)> &more = nullptr)
{
    TempDir dir;
    static prefs_record defaults;
    prefs_set_defaults(&defaults, 0);
    pacing.warp_mode = 1;
    set_speed_shortcuts_off(shortcuts_off);
    bool ran = run_guest_machine(name, dir.file("kick.rom"), defaults, [m, &more](prefs_record &p) {
        p.cpu_speed = -1;
        p.gfx_framerate = 1;
        guest_machine_prefs(p, m);
        if (more)
            more(p);
    });
    set_speed_shortcuts_off(false);
    pacing.warp_mode = 0;
    guest_report = nullptr;
    EXPECT_TRUE(ran) << name;
}

// The shortcut switch's two settings, named for the traces.
constexpr struct {
    bool off;
    const char *what;
} shortcut_settings[] = {{false, "shortcuts on"}, {true, "shortcuts off"}};

// Runs display_static on machine m with the planes (six of 10 KB from 0x20000) filled with
// random words at the first report; answers the hashes of the frames after the second whole
// frame.
std::vector<uint64_t> frame_hashes(int m, bool shortcuts_off, int *lines)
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
    run_on_machine("display_static", m, shortcuts_off);
    *lines = line_count;
    return hashes;
}

// Every machine, with the speed shortcuts (the bulk fetch among them) on and off.
TEST(DisplayRowsGuest, TheRecordedPlaneRowsAreTheSameOnEveryMachine)
{
    LogCapture log;
    // The rows of the 256 lines of the window (0x2C-0x12B).
    constexpr uint64_t expected = 0x947a482d3d258f9aull;
    for (int m = 0; m < 5; m++) {
        for (const auto &s : shortcut_settings) {
            SCOPED_TRACE(std::string(machine_names[m]) + ", " + s.what);
            int lines = 0;
            std::vector<uint64_t> hashes = frame_hashes(m, s.off, &lines);
            ASSERT_EQ(hashes.size(), 3u);
            EXPECT_EQ(lines, 256);
            for (uint64_t h : hashes)
                EXPECT_EQ(h, expected) << std::hex << h;
        }
    }
}

// Runs display_blits on machine m: its planes filled with seeded random words at
// the first report, then 40 passes of its loop; answers a hash of, at each of their reports,
// the frame, line and colour clock, the blitter's D pointer and state, and the buffer the
// blits write.
uint64_t blit_pass_hash(int m, bool shortcuts_off)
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
    run_on_machine("display_blits", m, shortcuts_off);
    EXPECT_EQ(passes, 40);
    return h.h;
}

// The guest's vertical-blank handler overwrites D0, so once a frame its wait for the blitter
// ends early and the next blit's register writes (BLTCON0 and BLTCON1 among them) meet the
// blit still running: the hashes pin what those writes do to a running blit as well (on the
// cycle-exact blitter its words made before the write still go to their places). Each
// machine gives the same hash with the speed shortcuts on and off: the cycle-exact blitter,
// however late it is brought up, sees the slots the bitplane fetch takes.
TEST(BlitTimingGuest, EveryPassEndsWhereItDid)
{
    LogCapture log;
    const uint64_t expected[5] = {
        0x8fc630409bb285e6ull,
        0x887cd626f72935fdull,
        0xf1204906ce29af20ull,
        0xf25d01f5eeae5bafull,
        0xfb0cae038f3dcb00ull,
    };
    for (int m = 0; m < 5; m++) {
        for (const auto &s : shortcut_settings) {
            SCOPED_TRACE(std::string(machine_names[m]) + ", " + s.what);
            uint64_t got = blit_pass_hash(m, s.off);
            EXPECT_EQ(got, expected[m]) << std::hex << got;
        }
    }
}

// Runs blit_end_interrupts on the cycle-exact 68000 with the cycle-exact blitter up to its
// report; answers the table of where each blit's interrupt was taken, hashed, or 0 when the
// program did not get there. The table holds positions and counts only, so whatever the
// planes hold does not change it.
uint64_t blit_end_table_hash(bool shortcuts_off)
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
    run_on_machine("blit_end_interrupts", 3, shortcuts_off);
    return hash;
}

// The CPU spends its time in the ROM while the blits run: the blitter's colour clocks may then
// run behind the clock, but each blit still ends, and its interrupt is taken, at the colour
// clock where it did when the blitter was stepped at every colour clock.
TEST(BlitTimingGuest, EveryBlitEndsWhereItDidWhileTheCpuIsInTheRom)
{
    LogCapture log;
    for (const auto &s : shortcut_settings) {
        SCOPED_TRACE(s.what);
        uint64_t got = blit_end_table_hash(s.off);
        EXPECT_EQ(got, 0xdf6b392b708c6237ull) << std::hex << got;
    }
}

// One frame of blit_slowdown_order: its blit and its display.
struct ordered_blit {
    uint16_t bltcon0, bplcon0;
};

// Runs blit_slowdown_order on machine m with the frames given, each blit starting at line 0x30
// of its frame; answers each blit's time in DMACONR polls.
std::vector<uint32_t> ordered_blit_polls(int m, bool shortcuts_off, const std::vector<ordered_blit> &frames)
{
    static std::vector<uint32_t> polls;
    static const std::vector<ordered_blit> *to_write;
    static bool done;
    polls.clear();
    to_write = &frames;
    done = false;
    guest_report = [](cpu_regs *r) {
        if (done)
            return;
        if (dreg(r, 0) == 0xFFFFFFFFu) {
            uint8_t *at = mem.chip_ram + 0x110;
            for (const ordered_blit &f : *to_write) {
                put_be16(at, f.bltcon0);
                put_be16(at + 2, f.bplcon0);
                at += 4;
            }
            put_be16(at, 0);
            return;
        }
        if (dreg(r, 0) == 0 || polls.size() >= to_write->size()) {
            done = true;
            request_quit();
            return;
        }
        EXPECT_EQ(dreg(r, 1) & 0xFFFF, (*to_write)[polls.size()].bltcon0);
        polls.push_back(dreg(r, 2));
    };
    run_on_machine("blit_slowdown_order", m, shortcuts_off);
    EXPECT_TRUE(done);
    return polls;
}

// The timed blitter's delay by the bitplane fetch depends on the blit's own cycle pattern and
// the display, not on the blits that ran before. Over four lores planes a blit of A, B, C and D
// (busy in all its cycles) takes as long after a D-only blit (busy in one of two) as before
// one, and the D-only blit likewise, with a frame of two planes between them or not; the D-only
// blit is the shorter. Each order starts with the other blit.
TEST(BlitTimingGuest, EachBlitPaysTheFetchForItsOwnCycles)
{
    LogCapture log;
    constexpr uint16_t ABCD = 0x0FCA, D_ONLY = 0x0100, FOUR = 0x4200, TWO = 0x2200;
    for (int m : {GUEST_DEFAULT, GUEST_CE_TIMED_BLIT}) {
        for (const auto &s : shortcut_settings) {
            SCOPED_TRACE(std::string(machine_names[m]) + ", " + s.what);
            std::vector<uint32_t> abcd, d;
            for (bool abcd_first : {true, false}) {
                const uint16_t one = abcd_first ? ABCD : D_ONLY, other = abcd_first ? D_ONLY : ABCD;
                const std::vector<uint32_t> polls = ordered_blit_polls(
                    m, s.off, {{one, FOUR}, {other, FOUR}, {other, TWO}, {other, FOUR}, {one, FOUR}});
                ASSERT_EQ(polls.size(), 5u);
                for (size_t i : {0, 4})
                    (abcd_first ? abcd : d).push_back(polls[i]);
                for (size_t i : {1, 3})
                    (abcd_first ? d : abcd).push_back(polls[i]);
            }
            for (size_t i = 1; i < abcd.size(); i++) {
                EXPECT_EQ(abcd[i], abcd[0]) << "A, B, C and D, blit " << i;
                EXPECT_EQ(d[i], d[0]) << "D only, blit " << i;
            }
            EXPECT_LT(d[0], abcd[0]);
        }
    }
}

// The blits of blit_long_copy on one machine: each blit's span (as the blitter notes it) and
// whether its frame was drawn.
struct long_copy_run {
    std::vector<blit_span> spans;
    std::vector<bool> drawn;
};

// Runs blit_long_copy with the given mode (bit 0 the CPU polls DMACONR, bit 1 bitplane DMA
// off) on machine m (1-3 as above; with fast, the fast CPU model instead of the prefetch
// model) showing every frame-rate'th frame, for three blits.
long_copy_run long_copy_blits(int m, bool fast, int frame_rate, uint32_t mode)
{
    static long_copy_run run;
    static uint32_t mode_to_set;
    static bool mode_set;
    run = long_copy_run();
    mode_to_set = mode;
    mode_set = false;
    guest_report = [](cpu_regs *) {
        if (!mode_set) {
            put_be32(mem.chip_ram + 0x104, mode_to_set);
            mode_set = true;
            return;
        }
        if (run.spans.size() == 3)
            return;
        // The blit ends before line 0x130: its frame has not ended yet.
        run.spans.push_back(blitter_ce_last_span());
        run.drawn.push_back(drawing.frame_skip_count == 0);
        if (run.spans.size() == 3)
            request_quit();
    };
    run_on_machine("blit_long_copy", m, false, [fast, frame_rate](prefs_record &p) {
        p.gfx_framerate = frame_rate;
        if (fast)
            p.cpu_compatible = 0;
    });
    return run;
}

// A blit's end and length in colour clocks (within one frame).
int span_end(const blit_span &s) { return s.end_line * static_cast<int>(beam.cck_per_line) + s.end_hpos; }
int span_length(const blit_span &s)
{
    return span_end(s) - (s.start_line * static_cast<int>(beam.cck_per_line) + s.start_hpos);
}

// A cycle-exact copy of 10,000 words that the copper starts at line 0x30 over the six-plane
// display takes the slots the fetch, the copper and the refresh leave it, wherever the blitter
// is brought up: at every colour clock (the cycle-exact 68000), at the line end after the fetch
// has run (a drawn frame) or with no fetch run (a frame not drawn), at each DMACONR read of a
// polling CPU. So on the prefetch model it ends at one position whether the frame is drawn and
// whether the CPU polls; later than with bitplane DMA off; and on the other machines within 1%
// of the blit's length of where it ends on the cycle-exact 68000 with the CPU in the ROM.
TEST(BlitTimingGuest, ALongCopyEndsWhereverTheBlitterIsBroughtUp)
{
    LogCapture log;
    const struct {
        const char *what;
        int machine;
        bool fast;
        int frame_rate;
        uint32_t mode;
    } cases[] = {
        {"cycle-exact 68000, CPU in the ROM", 3, false, 1, 0},
        {"prefetch model, every frame drawn, CPU in the ROM", 1, false, 1, 0},
        {"prefetch model, every second frame drawn, CPU in the ROM", 1, false, 2, 0},
        {"prefetch model, every frame drawn, CPU polls DMACONR", 1, false, 1, 1},
        {"prefetch model, every second frame drawn, CPU polls DMACONR", 1, false, 2, 1},
        {"fast model, every second frame drawn, CPU in the ROM", 1, true, 2, 0},
        {"68020 on the chip bus, CPU in the ROM", 2, false, 1, 0},
        {"68020 on the chip bus, CPU polls DMACONR", 2, false, 1, 1},
        {"prefetch model, bitplane DMA off", 1, false, 1, 2},
    };
    constexpr size_t prefetch = 1, planes_off = std::size(cases) - 1;
    std::vector<blit_span> first;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        long_copy_run run = long_copy_blits(c.machine, c.fast, c.frame_rate, c.mode);
        ASSERT_EQ(run.spans.size(), 3u);
        const blit_span s = run.spans[0];
        EXPECT_EQ(s.start_line, 0x30);
        ASSERT_GE(s.end_line, 0);
        // Each frame's blit alike, drawn or not.
        for (const blit_span &b : run.spans) {
            EXPECT_EQ(b.start_hpos, s.start_hpos);
            EXPECT_EQ(b.end_line, s.end_line);
            EXPECT_EQ(b.end_hpos, s.end_hpos);
        }
        if (c.frame_rate == 2) {
            EXPECT_NE(run.drawn[0], run.drawn[1]) << "a drawn frame and one not drawn";
        }
        first.push_back(s);
    }
    const blit_span &ce = first[0];
    for (size_t i = 0; i < planes_off; i++) {
        SCOPED_TRACE(cases[i].what);
        const blit_span &s = first[i];
        EXPECT_EQ(s.start_hpos, ce.start_hpos);
        if (i > prefetch && cases[i].machine == 1 && !cases[i].fast) {
            EXPECT_EQ(s.end_line, first[prefetch].end_line);
            EXPECT_EQ(s.end_hpos, first[prefetch].end_hpos);
        }
        EXPECT_LE(std::abs(span_end(s) - span_end(ce)), span_length(ce) / 100)
            << "ends at line " << s.end_line << " colour clock " << s.end_hpos << ", on the cycle-exact 68000 at line "
            << ce.end_line << " colour clock " << ce.end_hpos;
    }
    // Bitplane DMA off: an A and a D slot a word, about 90 lines; the six planes leave it about
    // half of each line's fetch.
    EXPECT_LT(span_length(first[planes_off]) + 50 * static_cast<int>(beam.cck_per_line), span_length(first[prefetch]));
}

}   // namespace
