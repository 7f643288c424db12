// Bitplane DMA on the chipset's beam: the display window and the control registers, the fetch
// tables, where plane words are fetched and what the pointers and plane rows hold after a
// line, and which colour clocks the fetch leaves to the copper.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "bitplanes.h"
#include "blitter.h"
#include "shortcuts.h"
#include "chipbus.h"
#include "chipset_fixture.h"
#include "copper.h"
#include "custom.h"
#include "line_handler.h"
#include "drawing.h"
#include "linerec.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"

namespace {

constexpr uint32_t PLANE1 = 0x10000, PLANE2 = 0x20000;

class Bitplanes : public ChipsetMachine {
protected:
    void SetUp() override
    {
        ChipsetMachine::SetUp();
        use_chipset(0);
    }
    void fresh()
    {
        TearDown();
        SetUp();
    }
    void use_chipset(uint32_t mask)
    {
        current_prefs.chipset = pending_prefs.chipset = mask;
        // A reset leaves the registers it does not name as they were: start every case from
        // zero.
        std::memset(static_cast<void *>(&bpl), 0, sizeof bpl);
        bpl.bplcon1 = bpl.bplcon2 = 0;
        drawing.frame_skip_count = 0;
        chipset_reset();
        build_fetch_patterns();
        drawing.res_shift = 1;
    }
    // Plane k's data: word i is 0x100 * (k + 1) + i.
    static void fill_plane(uint32_t addr, int k, int words)
    {
        for (int i = 0; i < words; i++)
            chip_dma_write(addr + 2 * static_cast<uint32_t>(i), static_cast<uint16_t>(0x100 * (k + 1) + i));
    }
    // A display window from line 0x2C, DDF 0x38-0xD0, the planes at PLANE1 + k * 0x1000 with
    // both modulos mod, BPLCON0 con0, bitplane DMA on; the beam at the start of line 0x40.
    static void lores_display(uint16_t con0, uint16_t mod, uint16_t ddfstrt = 0x38, uint16_t ddfstop = 0xD0)
    {
        put_word(0xDFF08E, 0x2C81);
        put_word(0xDFF090, 0x2CC1);
        put_word(0xDFF092, ddfstrt);
        put_word(0xDFF094, ddfstop);
        put_word(0xDFF108, mod);
        put_word(0xDFF10A, mod);
        put_word(0xDFF100, con0);
        run_to_line(0x40);
        for (int k = 0; k < 8; k++) {
            uint32_t a = PLANE1 + 0x1000 * static_cast<uint32_t>(k);
            fill_plane(a, k, 256);
            put_long(0xDFF0E0 + 4 * static_cast<uint32_t>(k), a);
        }
        put_word(0xDFF096, 0x8300);   // DMAEN and BPLEN
    }
    static uint32_t pointer(int k) { return bpl.bplpt[k]; }
    // The plane pointers set again early on the line after lores_display's, then the line end
    // run: the line's plane rows.
    static uint32_t (*second_line_rows(int planes))[PLANE_ROW_WORDS]
    {
        run_to_line(0x41);
        beam_to(0x10);
        for (int k = 0; k < planes; k++)
            put_long(0xDFF0E0 + 4 * static_cast<uint32_t>(k), PLANE1 + 0x1000 * static_cast<uint32_t>(k));
        finish_line_records(static_cast<int>(beam.cck_per_line));
        return current_plane_rows();
    }
};

TEST_F(Bitplanes, DisplayWindowLimits)
{
    const struct {
        uint32_t chipset;
        uint16_t diwstrt, diwstop;
        int diwhigh;   // -1 not written
        int left, right, first, last;
    } cases[] = {
        {0, 0x2C81, 0x2CC1, -1, 146, 786, 0x2C, 0x12C},
        // Bit 15 of DIWSTOP set: no bit 8 on the last line.
        {0, 0x2C81, 0xF4C1, -1, 146, 786, 0x2C, 0xF4},
        // DIWHIGH gives bit 8 of the stop position (here clear, so stop is left of start):
        // the window covers the whole line.
        {CHIPSET_ECS_AGNUS, 0x2C81, 0x2C40, 0x0000, 0, 824, 0x2C, 0x2C},
        {CHIPSET_ECS_AGNUS, 0x2C81, 0x2CC1, 0x2100, 146, 786, 0x2C, 0x12C},
        // Without ECS Agnus DIWHIGH changes nothing.
        {0, 0x2C81, 0x2CC1, 0x0000, 146, 786, 0x2C, 0x12C},
        // A start left of the visible edge is clipped at 0.
        {0, 0x2C10, 0x2CC1, -1, 0, 786, 0x2C, 0x12C},
    };
    for (const auto &c : cases) {
        use_chipset(c.chipset);
        put_word(0xDFF08E, c.diwstrt);
        put_word(0xDFF090, c.diwstop);
        if (c.diwhigh >= 0)
            put_word(0xDFF1E4, static_cast<uint16_t>(c.diwhigh));
        SCOPED_TRACE(testing::Message() << std::hex << c.diwstrt << "/" << c.diwstop << " high " << c.diwhigh);
        EXPECT_EQ(bpl.display_window_left, c.left);
        EXPECT_EQ(bpl.display_window_right, c.right);
        EXPECT_EQ(bpl.display_window_first_line, c.first);
        EXPECT_EQ(bpl.display_window_last_line, c.last);
    }
}

TEST_F(Bitplanes, DiwstrtAfterDiwhighDropsTheExtension)
{
    use_chipset(CHIPSET_ECS_AGNUS);
    put_word(0xDFF08E, 0x2C81);
    put_word(0xDFF090, 0x2C40);
    put_word(0xDFF1E4, 0x0000);
    EXPECT_EQ(bpl.display_window_right, 824);
    // The same value again: DIWHIGH still in force, so this write counts.
    put_word(0xDFF08E, 0x2C81);
    EXPECT_EQ(bpl.diwhigh_valid, 0u);
    EXPECT_EQ(bpl.display_window_right, (0x140 - 56) * 2);
    EXPECT_EQ(bpl.display_window_last_line, 0x12C);
}

TEST_F(Bitplanes, VerticalWindowOpensOnItsFirstLineAndClosesOnItsLast)
{
    put_word(0xDFF08E, 0x2C81);
    put_word(0xDFF090, 0xB0C1);   // bit 15 set: last line 0xB0
    run_to_line(0xB1);
    run_to_line(0x2B);
    display_catch_up(current_hpos() + 1);
    EXPECT_EQ(bpl.display_window_open, 0u);
    run_to_line(0x2C);
    display_catch_up(current_hpos() + 1);
    EXPECT_EQ(bpl.display_window_open, 1u);
    run_to_line(0xB0);
    display_catch_up(current_hpos() + 1);
    EXPECT_EQ(bpl.display_window_open, 0u);
}

// The horizontal window opens at the left edge and closes at the right one, in drawing's
// pixels; a window still open at the line end stays open on the next line.
TEST_F(Bitplanes, HorizontalWindowStateAlongALine)
{
    put_word(0xDFF08E, 0x2C81);
    put_word(0xDFF090, 0x2CC1);
    run_to_line(0x50);
    const struct {
        int hpos;
        int hstate, first, last;
    } steps[] = {
        {0x40, 0, -1, -1},    // x = (0x80 - 56) * 2 = 144, left of 146
        {0x41, 1, 146, -1},   // x = 148
        {0x100 / 2 + 0x60, 1, 146, -1},
        {227, 0, 146, 786},   // the line's last colour clock stands for x = 399
    };
    for (const auto &st : steps) {
        update_window_state(st.hpos);
        EXPECT_EQ(bpl.window_hstate, st.hstate) << "hpos " << st.hpos;
        EXPECT_EQ(line_records.line_in_progress.window_first, st.first) << "hpos " << st.hpos;
        EXPECT_EQ(line_records.line_in_progress.window_last, st.last) << "hpos " << st.hpos;
    }
    // A window whose right edge lies past the line end (0x1FF: pixel 910) stays open over the
    // line end: the next line starts with it open at pixel 0.
    put_word(0xDFF090, 0x2CFF);
    run_to_line(0x51);
    update_window_state(0x41);
    run_to_line(0x52);
    EXPECT_EQ(line_records.line_in_progress.window_first, 0);
}

TEST_F(Bitplanes, StrangeDdfValuesAreLoggedRarely)
{
    LogCapture log;
    put_word(0xDFF092, 0x3C);   // bit 2 set
    // Once in every 4,096 occurrences, wherever the count stands.
    for (int i = 0; i < 4096; i++) {
        put_word(0xDFF094, 0xD8);   // above 212
        put_word(0xDFF094, 0xD0);
    }
    std::string text = log.text();
    const std::string line = "WARNING! Very strange DDF values (d8).\n";
    size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text.substr(0, 400);
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "logged once, not on each write";
}

TEST_F(Bitplanes, Bpl1datStartsThePlayfieldWithoutDma)
{
    run_to_line(0x50);
    beam_to(0x60);
    put_word(0xDFF110, 0x1234);
    EXPECT_EQ(bpl.bpl1dat, 0x1234);
    EXPECT_EQ(line_records.line_in_progress.plfleft, 0x60);
    beam_to(0x70);
    put_word(0xDFF110, 0x4321);
    EXPECT_EQ(line_records.line_in_progress.plfleft, 0x60);
}

TEST_F(Bitplanes, Bplcon0IsMaskedByTheChipset)
{
    const struct {
        uint32_t chipset;
        uint16_t stored;
    } cases[] = {{0, 0xFF0E}, {CHIPSET_ECS_AGNUS, 0xFF0E}, {CHIPSET_ECS_DENISE, 0xFF4E}, {7, 0xFFFF}};
    for (const auto &c : cases) {
        use_chipset(c.chipset);
        put_word(0xDFF100, 0xFFFF);
        EXPECT_EQ(bpl.bplcon0, c.stored) << "chipset " << c.chipset;
    }
}

TEST_F(Bitplanes, Bplcon0EarlyInTheLineBecomesTheLinesValue)
{
    put_word(0xDFF092, 0x38);
    const struct {
        int hpos;
        uint16_t line_value;
    } cases[] = {{20, 0x4200}, {0x38 + 40, 0x0200}};
    for (const auto &c : cases) {
        put_word(0xDFF100, 0x0200);
        run_to_line(beam.vpos + 1);
        EXPECT_EQ(line_records.line_in_progress.bplcon0, 0x0200);
        beam_to(c.hpos);
        put_word(0xDFF100, 0x4200);
        EXPECT_EQ(line_records.line_in_progress.bplcon0, c.line_value) << "write at " << c.hpos;
        EXPECT_EQ(bpl.bplcon0, 0x4200);
    }
}

TEST_F(Bitplanes, ControlRegistersKeepTheirChipsetBits)
{
    put_word(0xDFF102, 0xFFFF);
    put_word(0xDFF104, 0xFFFF);
    put_word(0xDFF106, 0x1234);   // BPLCON3 needs AGA
    EXPECT_EQ(bpl.bplcon1, 0x00FF);
    EXPECT_EQ(bpl.bplcon2, 0x007F);
    EXPECT_EQ(bpl.bplcon3, 0x0C00);
    use_chipset(7);
    put_word(0xDFF102, 0xFFFF);
    put_word(0xDFF104, 0xFFFF);
    put_word(0xDFF106, 0x1234);
    put_word(0xDFF1FC, 0x0003);
    EXPECT_EQ(bpl.bplcon1, 0xFFFF);
    EXPECT_EQ(bpl.bplcon2, 0xFFFF);
    EXPECT_EQ(bpl.bplcon3, 0x1234);
    EXPECT_EQ(bpl.fetchmode, 2);
}

TEST_F(Bitplanes, FetchPatterns)
{
    const uint8_t X = SLOT_NOT_FETCHABLE;
    const struct {
        uint32_t chipset;
        int fm, res, planes;
        std::vector<uint8_t> pattern;   // up to the pattern length
        int free, real;
    } cases[] = {
        {0, 0, 0, 6, {0, 4, 6, 2, 0, 3, 5, 1}, 2, 6},
        {0, 0, 0, 1, {0, 0, 0, 0, 0, 0, 0, 1}, 7, 1},
        {0, 0, 0, 7, {0, 4, 6, 2, 7, 3, 5, 1}, 1, 4},
        {7, 0, 0, 7, {0, 4, 6, 2, 7, 3, 5, 1}, 1, 7},
        {0, 0, 1, 4, {4, 2, 3, 1}, 0, 4},
        {0, 0, 1, 5, {X, X, X, X}, 0, 0},
        {0, 0, 1, 6, {X, X, X, X}, 0, 0},
        {0, 0, 1, 8, {X, X, X, X}, 0, 0},
        {0, 0, 2, 2, {2, 1}, 0, 2},
        {7, 1, 0, 8, {8, 4, 6, 2, 7, 3, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 8, 8},
        {7, 2, 2, 3, {0, 0, 0, 2, 0, 3, 0, 1}, 5, 3},
        // Plane counts above 8 exceed every pattern's active slots.
        {7, 2, 0, 9, std::vector<uint8_t>(32, X), 0, 0},
        {7, 0, 0, 15, std::vector<uint8_t>(8, X), 0, 0},
    };
    for (const auto &c : cases) {
        use_chipset(c.chipset);
        SCOPED_TRACE(testing::Message() << "fm " << c.fm << " res " << c.res << " planes " << c.planes
                                        << " chipset " << c.chipset);
        const uint8_t *p = fetch_tables().fetch_pattern[c.fm][c.res][c.planes];
        EXPECT_EQ(std::vector<uint8_t>(p, p + c.pattern.size()), c.pattern);
        for (size_t s = c.pattern.size(); s < 32; s++)
            EXPECT_EQ(p[s], X) << "byte " << s;
        EXPECT_EQ(fetch_tables().free_slot_count[c.fm][c.res][c.planes], c.free);
        EXPECT_EQ(fetch_tables().real_plane_count[c.fm][c.res][c.planes], c.real);
    }
}

TEST_F(Bitplanes, EffectiveDdfStart)
{
    const struct {
        uint32_t chipset;
        uint16_t ddfstrt, ddfstop;
        int effective;
    } cases[] = {
        {CHIPSET_ECS_AGNUS, 0x10, 0xD0, 0x18},
        {CHIPSET_ECS_AGNUS, 0x38, 0xF0, 0x18},   // DDFSTOP beyond the line length
        {CHIPSET_ECS_AGNUS, 0x38, 0xD0, 0x38},
        {0, 0x10, 0xD0, 0x10},
        {0, 0x3B, 0xD0, 0x38},                   // bits 0-1 cleared without ECS Agnus
        {CHIPSET_ECS_AGNUS, 0x3B, 0xD0, 0x3A},
    };
    for (const auto &c : cases) {
        use_chipset(c.chipset);
        put_word(0xDFF094, c.ddfstop);
        put_word(0xDFF092, c.ddfstrt);
        EXPECT_EQ(bpl.ddfstrt_effective, c.effective)
            << std::hex << c.ddfstrt << "-" << c.ddfstop << " chipset " << c.chipset;
    }
}

// One plane, DDF 0x38-0xD0: 20 words fetched, the modulo added once, and the row holds the
// words in order from word 0, bit 31 the first pixel.
TEST_F(Bitplanes, LoresLineFetchesTwentyWordsAndAddsTheModulo)
{
    const struct {
        uint16_t con0;
        int planes;
        uint16_t mod;
    } cases[] = {{0x1200, 1, 40}, {0x6200, 6, 0xFFFE}, {0x7200, 4, 8}};
    for (const auto &c : cases) {
        fresh();
        SCOPED_TRACE(testing::Message() << "BPLCON0 " << std::hex << c.con0);
        lores_display(c.con0, c.mod);
        std::memset(current_plane_rows(), 0xAA, sizeof(uint32_t) * PLANE_ROWS * PLANE_ROW_WORDS);
        run_to_line(0x41);
        for (int k = 0; k < 8; k++) {
            uint32_t base = PLANE1 + 0x1000 * static_cast<uint32_t>(k);
            uint32_t expect = k < c.planes ? base + 40 + static_cast<uint32_t>(static_cast<int16_t>(c.mod)) : base;
            EXPECT_EQ(pointer(k), expect) << "plane " << k + 1;
        }
        // The second line fetches again from where the first left off.
        uint32_t after_first = pointer(0);
        run_to_line(0x42);
        EXPECT_EQ(pointer(0), after_first + 40 + static_cast<uint32_t>(static_cast<int16_t>(c.mod)));
    }
}

// FMODE bit 14: every plane takes BPL1MOD on lines whose number differs from the window's
// first line in an even count, BPL2MOD on the others.
TEST_F(Bitplanes, ScanDoublingModuloAlternatesByLine)
{
    use_chipset(7);
    put_word(0xDFF1FC, 0x4000);
    lores_display(0x2200, 8);
    put_word(0xDFF10A, 16);
    const struct {
        uint32_t line;
        uint32_t step;
    } cases[] = {{0x42, 40 + 8}, {0x43, 40 + 16}, {0x44, 40 + 8}};
    run_to_line(0x42);
    for (const auto &c : cases) {
        uint32_t p1 = pointer(0), p2 = pointer(1);
        run_to_line(c.line + 1);
        EXPECT_EQ(pointer(0) - p1, c.step) << "line " << std::hex << c.line;
        EXPECT_EQ(pointer(1) - p2, c.step) << "line " << std::hex << c.line;
    }
}

// In a frame that is not drawn nothing is fetched, and each line still decides its fetch
// afresh: a line below the window leaves every colour clock to the copper and the CPU.
TEST_F(Bitplanes, LinesOfASkippedFrameDecideTheirOwnFetch)
{
    lores_display(0x1200, 0);
    put_word(0xDFF090, 0xB0C1);   // last line 0xB0
    drawing.frame_skip_count = 1;
    run_to_line(0x41);
    beam_to(0x50);
    display_catch_up(0x50);
    EXPECT_EQ(bitplane_slot_owner(0x3F), 1);
    run_to_line(0xC0);
    beam_to(0x50);
    display_catch_up(0x50);
    for (int pos = 0x38; pos < 0xD8; pos++)
        ASSERT_EQ(bitplane_slot_owner(pos), 0) << "pos " << pos;
}

TEST_F(Bitplanes, ShifterFillsThePlaneRows)
{
    lores_display(0x2200, 0);
    uint32_t(*rows)[PLANE_ROW_WORDS] = second_line_rows(2);
    for (int k = 0; k < 2; k++) {
        for (int w = 0; w < 10; w++) {
            uint32_t hi = 0x100u * static_cast<uint32_t>(k + 1) + 2u * static_cast<uint32_t>(w);
            EXPECT_EQ(rows[k][w], (hi << 16) | (hi + 1)) << "plane " << k + 1 << " word " << w;
        }
        EXPECT_EQ(rows[k][10], 0u);
    }
    EXPECT_EQ(line_records.line_in_progress.plfleft, 0x40);
    EXPECT_EQ(line_records.line_in_progress.playfield_words, 11);
    EXPECT_EQ(line_records.line_in_progress.plane_count, 2);
    EXPECT_EQ(line_records.line_in_progress.playfield_end, 0xD8 + 24);
}

TEST_F(Bitplanes, PlaneDelayShiftsItsPlayfield)
{
    lores_display(0x2200, 0);
    put_word(0xDFF102, 0x000F);   // playfield 1 delayed by 15 pixels
    uint32_t(*rows)[PLANE_ROW_WORDS] = second_line_rows(2);
    // Plane 1's stream (0x0100, 0x0101, ...) starts 15 pixels late, plane 2 is not delayed.
    uint64_t stream = (0x0100ull << 48) | (0x0101ull << 32) | (0x0102ull << 16) | 0x0103ull;
    EXPECT_EQ(rows[0][0], static_cast<uint32_t>(stream >> (32 + 15)));
    EXPECT_EQ(rows[0][1], static_cast<uint32_t>(stream >> 15));
    EXPECT_EQ(rows[1][0], 0x02000201u);
    // The delayed pixels past the fetch end come out with the flush.
    EXPECT_NE(rows[0][10], 0u);
}

// The slots follow from the fetch's start, as at the start, so once the fetch has run past
// the playfield's start (0x40, where plane 1's first words are loaded) the first pattern's
// slots are still the fetch's to a step that looks back at them.
TEST_F(Bitplanes, SlotOwnersOfASixPlaneLine)
{
    lores_display(0x6200, 0);
    run_to_line(0x41);
    const int expect[8] = {0, 4, 6, 2, 0, 3, 5, 1};
    for (int caught_up : {0x38, 0x60}) {
        SCOPED_TRACE(caught_up);
        beam_to(caught_up);
        display_catch_up(caught_up);
        for (int pos = 0x38; pos < 0xD8; pos++)
            EXPECT_EQ(bitplane_slot_owner(pos), expect[(pos - 0x38) & 7]) << "pos " << pos;
        EXPECT_EQ(bitplane_slot_owner(0xD8), 0);
        EXPECT_EQ(bitplane_slot_owner(0x37), 0);
    }
    EXPECT_EQ(line_records.line_in_progress.plfleft, 0x40);
}

// Hires with five planes in fetch mode 0 fetches nothing; its slots are left to the other DMA
// and to the CPU, since no word is read in them.
TEST_F(Bitplanes, HiresWithFivePlanesFetchesNothingAndOwnsNoSlot)
{
    lores_display(0xD200, 0);
    run_to_line(0x41);
    beam_to(0x40);
    display_catch_up(0x40);
    EXPECT_NE(bpl.fetch_state, fetch_not_started);
    for (int pos = 0x38; pos < 0xD8; pos++)
        EXPECT_EQ(bitplane_slot_owner(pos), 0) << "pos " << pos;
    run_to_line(0x42);
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(pointer(k), PLANE1 + 0x1000 * static_cast<uint32_t>(k)) << "plane " << k + 1;
}

TEST_F(Bitplanes, PlaneCountsAboveEightFetchNothing)
{
    use_chipset(7);
    lores_display(0x7210, 0);   // bits 12-14 7 and bit 4: 15 planes
    run_to_line(0x42);
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(pointer(k), PLANE1 + 0x1000 * static_cast<uint32_t>(k)) << "plane " << k + 1;
    EXPECT_EQ(line_records.line_in_progress.plane_count, 0);
}

// A superhires fetch from 0x18 to the end of the fetch range gives more output than a row
// holds: the words past the row's end are dropped, no other row is touched.
TEST_F(Bitplanes, PlaneRowsNeverTakeAWordPastTheirEnd)
{
    use_chipset(7);
    lores_display(0x2240, 0, 0x18, 0xD4);
    uint32_t(*rows)[PLANE_ROW_WORDS] = current_plane_rows();
    for (int k = 2; k < PLANE_ROWS; k++)
        for (int w = 0; w < PLANE_ROW_WORDS; w++)
            rows[k][w] = 0x5A5A5A5A;
    second_line_rows(2);
    EXPECT_GT(bpl.out_word_index, PLANE_ROW_WORDS);
    EXPECT_EQ(line_records.line_in_progress.playfield_words, PLANE_ROW_WORDS);
    for (int k = 2; k < PLANE_ROWS; k++)
        for (int w = 0; w < PLANE_ROW_WORDS; w++)
            ASSERT_EQ(rows[k][w], 0x5A5A5A5Au) << "plane " << k + 1 << " word " << w;
    // Plane 2's first words are its own, not plane 1's overflow.
    EXPECT_EQ(rows[1][0] >> 16, 0x0200u);
}

TEST_F(Bitplanes, PointerWrittenJustAfterItsFetch)
{
    const struct {
        int plane;   // 1-based
        int written_at;
        uint16_t value;
        uint32_t stored_low;
    } cases[] = {
        {2, 0x3C, 0x4000, 0x4002},   // plane 2 fetched at 0x3B
        {1, 0x40, 0x4000, 0x4000},   // plane 1 fetched at 0x3F
        {2, 0x3D, 0x4000, 0x4000},   // not just after the fetch
    };
    for (const auto &c : cases) {
        fresh();
        lores_display(0x2200, 0);
        run_to_line(0x41);
        beam_to(c.written_at);
        put_word(0xDFF0E2 + 4 * static_cast<uint32_t>(c.plane - 1), c.value);
        EXPECT_EQ(pointer(c.plane - 1) & 0xFFFF, c.stored_low) << "plane " << c.plane << " at " << c.written_at;
    }
}

TEST_F(Bitplanes, DdfstrtWrittenTwoClocksAheadDoesNotStartTheLine)
{
    lores_display(0x1200, 0, 0x50);
    run_to_line(0x41);
    uint32_t before = pointer(0);
    EXPECT_EQ(before, PLANE1 + 2 * ((0xD8 - 0x50) / 8));
    beam_to(0x36);
    put_word(0xDFF092, 0x38);
    // The decision at 0x38, two colour clocks after the write (where a copper that wrote the
    // register makes its next one), does not start the fetch, and no later one on the line
    // does.
    beam_to(0x38);
    decide_fetch_start(0x38);
    EXPECT_EQ(bpl.fetch_state, fetch_not_started);
    run_to_line(0x42);
    EXPECT_EQ(pointer(0), before);
    // On the next line the new value starts the fetch as usual.
    run_to_line(0x43);
    EXPECT_EQ(pointer(0), before + 40);
}

// A DDFSTRT write while the line is fetched: the fetch has loaded plane 1 at 0x40 with the
// old start (its playfield delays), whether it was caught up before the write or lags behind
// it. Pixels, pointers and the line's record are the same either way.
TEST_F(Bitplanes, DdfstrtWrittenDuringTheFetchFindsItCaughtUp)
{
    std::vector<uint32_t> rows[2];
    uint32_t pointers[2];
    int playfield_end[2];
    for (int lagging = 0; lagging < 2; lagging++) {
        SCOPED_TRACE(lagging ? "the fetch lagging at 0x38" : "the fetch caught up to the write");
        fresh();
        lores_display(0x2200, 0);
        put_word(0xDFF102, 0x0016);
        run_to_line(0x41);
        beam_to(0x38);
        display_catch_up(0x38);
        beam_to(0x42);
        if (!lagging)
            display_catch_up(0x42);
        put_word(0xDFF092, 0x003C);
        finish_line_records(static_cast<int>(beam.cck_per_line));
        const uint32_t *r = &current_plane_rows()[0][0];
        rows[lagging].assign(r, r + 2 * PLANE_ROW_WORDS);
        pointers[lagging] = pointer(0);
        playfield_end[lagging] = line_records.line_in_progress.playfield_end;
        EXPECT_EQ(line_records.line_in_progress.plfleft, 0x40);
    }
    EXPECT_EQ(rows[1], rows[0]);
    EXPECT_EQ(pointers[1], pointers[0]);
    EXPECT_EQ(playfield_end[1], playfield_end[0]);
}

TEST_F(Bitplanes, BitplaneDmaOffFetchesNothing)
{
    lores_display(0x1200, 0);
    put_word(0xDFF096, 0x0100);
    run_to_line(0x42);
    EXPECT_EQ(pointer(0), PLANE1);
    // The window's last line (bit 15 of DIWSTOP set: 0xC3) fetches nothing, nor do the lines
    // after it.
    put_word(0xDFF096, 0x8100);
    put_word(0xDFF090, 0xC3C1);
    run_to_line(0xC8);
    EXPECT_EQ(pointer(0), PLANE1 + 40 * (0xC3 - 0x42));
}

// A blit that writes from addr, started through the registers at the current colour clock
// (blitter DMA on): an 8-pixel line to the right (the line mode writes through the chip RAM
// bank) or an area of 16 words of ones (D alone, through the DMA accessor).
void start_blit_at(uint32_t addr, bool line)
{
    put_word(0xDFF040, line ? 0x0BCA : 0x01FF);
    put_word(0xDFF042, line ? 0x0051 : 0x0000);
    put_long(0xDFF044, 0xFFFFFFFF);
    put_long(0xDFF048, addr);
    put_long(0xDFF054, addr);
    put_long(0xDFF050, 0xFFFFFFF0);   // the line's error term: -16
    put_word(0xDFF060, 40);
    put_word(0xDFF062, 0);
    put_word(0xDFF064, 0xFFE0);
    put_word(0xDFF066, 0);
    put_word(0xDFF072, 0xFFFF);
    put_word(0xDFF074, 0x8000);
    put_word(0xDFF058, line ? (8 << 6) + 2 : (1 << 6) + 16);
}

// The fetch lags behind the chip bus's last colour clock (caught up to 0x40, the chip bus at
// 0x48) when a chip RAM write lands in what the line has still to fetch: every writer brings
// the fetch up to the chip bus first, so the word it read at 0x47 is the one from before.
TEST_F(Bitplanes, EveryChipRamWriterBringsALaggingFetchUpFirst)
{
    chip_start_up_once();
    const struct {
        const char *what;
        std::function<void(uint32_t)> write;
        bool blit;   // the write comes at the blit's event, after the chip bus's colour clock
        int immediate_blits;
    } writers[] = {
        {"DMA", [](uint32_t a) { chip_dma_write(a, 0xFFFF); }, false, 0},
        {"chip RAM bank, long", [](uint32_t a) { chip_ram_bank.lput(a, 0xFFFFFFFF); }, false, 0},
        {"chip RAM bank, word", [](uint32_t a) { chip_ram_bank.wput(a, 0xFFFF); }, false, 0},
        {"chip RAM bank, byte", [](uint32_t a) { chip_ram_bank.bput(a, 0xFF); }, false, 0},
        {"a host service's guest write", [](uint32_t a) { put_long(a, 0xFFFFFFFF); }, false, 0},
        {"timed blitter, line", [](uint32_t a) { start_blit_at(a, true); }, true, 0},
        {"timed blitter, area", [](uint32_t a) { start_blit_at(a, false); }, true, 0},
        {"immediate blitter, line", [](uint32_t a) { start_blit_at(a, true); }, true, 1},
        {"immediate blitter, area", [](uint32_t a) { start_blit_at(a, false); }, true, 1},
    };
    for (const auto &w : writers) {
        SCOPED_TRACE(w.what);
        fresh();
        chip_start_up_once();
        current_prefs.immediate_blits = w.immediate_blits;
        lores_display(0x1200, 0);
        put_word(0xDFF096, 0x8240);   // DMAEN and BLTEN
        beam_to(0x40);
        display_catch_up(0x40);
        ASSERT_EQ(bpl.fetch_pos, 0x40);
        beam_to(0x48);
        // The word that the fetch reads at 0x47.
        const uint32_t target = pointer(0);
        const uint16_t before = static_cast<uint16_t>(get_word(target));
        if (w.blit) {
            w.write(target);
            chip_bus.stepped_clock = cycle_clock;
            beam_to(0xA0);
            EXPECT_EQ(blt.blitter_state, BLT_idle) << "the blit ended";
        } else {
            chip_bus.stepped_clock = cycle_clock;
            w.write(target);
        }
        EXPECT_NE(get_word(target), before) << "written";
        EXPECT_EQ(bpl.fetch_pos, 0x48);
        EXPECT_EQ(bpl.fetched_word[0], before);
    }
    current_prefs.immediate_blits = 0;
}

// With ECS Agnus, bitplane DMA switched on inside the fetch range starts the fetch there.
TEST_F(Bitplanes, DmaSwitchedOnMidLineStartsTheFetchOnEcs)
{
    const struct {
        uint32_t chipset;
        uint32_t advanced;
    } cases[] = {{0, 0}, {CHIPSET_ECS_AGNUS, 2 * ((0xD8 - 0x80) / 8)}};
    for (const auto &c : cases) {
        fresh();
        use_chipset(c.chipset);
        lores_display(0x1200, 0);
        put_word(0xDFF096, 0x0100);
        run_to_line(0x41);
        beam_to(0x80);
        put_word(0xDFF096, 0x8100);
        run_to_line(0x42);
        EXPECT_EQ(pointer(0), PLANE1 + c.advanced) << "chipset " << c.chipset;
    }
}

// A fetch that DMA starts mid-line on ECS owns the slots of its pattern up to its own end:
// not to an end estimated before from a fetch that a reset cut off mid-unit (the fetch
// clock it left behind is not a whole number of units).
TEST_F(Bitplanes, DmaSwitchedOnMidLineOwnsTheSlotsUpToItsOwnEnd)
{
    for (int cut : {0, 1}) {
        SCOPED_TRACE(cut ? "after a reset during a fetch" : "fresh");
        fresh();
        use_chipset(CHIPSET_ECS_AGNUS);
        if (cut) {
            lores_display(0x1200, 0);
            run_to_line(0x41);
            beam_to(0x5C);
            display_catch_up(0x5C);
            ASSERT_NE(bpl.fetch_clock % 8, 0);
            chipset_reset();
        }
        lores_display(0x1200, 0);
        put_word(0xDFF096, 0x0100);
        run_to_line(0x41);
        beam_to(0x10);
        put_word(0xDFF100, 0x6200);
        beam_to(0x80);
        put_word(0xDFF096, 0x8100);
        ASSERT_NE(bpl.fetch_state, fetch_not_started);
        // Six lores planes from 0x80; the fetch's last unit starts at 0xD0.
        const int expect[8] = {0, 4, 6, 2, 0, 3, 5, 1};
        for (int pos = 0x80; pos < 0xE0; pos++)
            EXPECT_EQ(bitplane_slot_owner(pos), pos < 0xD8 ? expect[(pos - 0x80) & 7] : 0) << "pos " << std::hex << pos;
        run_to_line(0x42);
        EXPECT_EQ(pointer(5), PLANE1 + 0x5000 + 2 * ((0xD8 - 0x80) / 8));
    }
}

// A reset during a line's fetch comes after the fetch's colour clocks up to the chip bus's
// position: the pointers hold the words it read, whether the fetch was caught up before the
// reset or lagged behind.
TEST_F(Bitplanes, AResetDuringTheFetchKeepsWhatItFetched)
{
    for (int lagging = 0; lagging < 2; lagging++) {
        SCOPED_TRACE(lagging ? "the fetch lagging" : "the fetch caught up");
        fresh();
        lores_display(0x1200, 0);
        run_to_line(0x41);
        const uint32_t start = pointer(0);
        beam_to(0x38);
        display_catch_up(0x38);
        beam_to(0x80);
        chip_bus.stepped_clock = cycle_clock;
        if (!lagging)
            display_catch_up(0x80);
        chipset_reset();
        run_to_line(0x10);
        EXPECT_EQ(pointer(0), start + 2 * ((0x80 - 0x38) / 8));
    }
}

// The fetch that the switch starts ends by the DDFSTOP in force, and the slots the chip bus
// sees before the fetch is caught up end with it: not where an earlier line's fetch ended.
TEST_F(Bitplanes, DmaSwitchedOnMidLineOwnsTheSlotsOfItsOwnWords)
{
    use_chipset(CHIPSET_ECS_AGNUS);
    lores_display(0x1200, 0);
    run_to_line(0x41);   // line 0x40 fetched up to 0xD8
    beam_to(0x10);
    put_word(0xDFF096, 0x0100);
    put_word(0xDFF094, 0xA0);
    beam_to(0x80);
    put_word(0xDFF096, 0x8100);
    const uint32_t from = pointer(0);
    int owned = 0, last = -1;
    for (int pos = 0; pos < 0xE3; pos++) {
        if (bitplane_slot_owner(pos) != 0) {
            owned++;
            last = pos;
        }
    }
    run_to_line(0x42);
    EXPECT_EQ(pointer(0) - from, 2u * ((0xA8 - 0x80) / 8));
    EXPECT_EQ(owned, (0xA8 - 0x80) / 8);
    EXPECT_LT(last, 0xA8);
}

// The copper's fetches inside the data fetch go to the colour clocks the fetch leaves free:
// with six lores planes only positions 0 and 4 of each 8-clock pattern.
TEST_F(Bitplanes, CopperFetchesOnlyInTheFreeSlots)
{
    const struct {
        uint16_t con0;
        std::vector<int> fetches;   // colour clocks from 0x40 to 0x60
    } cases[] = {
        // The WAIT is satisfied at 0x3E; with six planes 0x3E is plane 5's, so it is tested
        // again at 0x40, and the next fetch waits for 0x44.
        {0x1200, {0x40, 0x42, 0x44, 0x46, 0x48, 0x4A, 0x4C, 0x4E, 0x50, 0x52, 0x54, 0x56, 0x58, 0x5A, 0x5C, 0x5E}},
        {0x6200, {0x44, 0x48, 0x4C, 0x50, 0x54, 0x58, 0x5C}},
    };
    for (const auto &c : cases) {
        fresh();
        lores_display(c.con0, 0);
        // WAIT for line 0x42, position 0x40, then MOVEs to COLOR00.
        std::vector<uint16_t> list = {0x4241, 0xFFFE};
        for (int i = 0; i < 16; i++) {
            list.push_back(0x0180);
            list.push_back(static_cast<uint16_t>(i));
        }
        for (size_t i = 0; i < list.size(); i++)
            chip_dma_write(0x2000 + 2 * static_cast<uint32_t>(i), list[i]);
        put_long(0xDFF080, 0x2000);
        put_word(0xDFF088, 0);
        put_word(0xDFF096, 0x8280);   // DMAEN and COPEN
        run_to_line(0x42);
        std::memset(chip_bus.line_dma_slots, 0, sizeof chip_bus.line_dma_slots);   // the slot map of this line alone
        beam_to(0x70);
        sync_copper();
        std::vector<int> seen;
        for (int h = 0x40; h < 0x60; h++) {
            if (chip_bus.line_dma_slots[h] & 0x10)
                seen.push_back(h);
        }
        EXPECT_EQ(seen, c.fetches) << "BPLCON0 " << std::hex << c.con0;
    }
}

} // namespace

namespace {

// What a run of lines left: the last line's plane rows and record, the pointers, the bus.
struct fetch_outcome {
    std::vector<uint32_t> rows;
    std::vector<uint32_t> pointers;
    uint16_t bus;
    int32_t plfleft, playfield_end, playfield_words;
    bool operator==(const fetch_outcome &) const = default;
};

struct fetch_case {
    uint32_t chipset;
    uint16_t con0, con1, fmode, ddfstrt, ddfstop, mod1, mod2;
    uint32_t pointers[8];
    int catch_ups[3];   // colour clocks of mid-line catch-ups on each line, 0 none
    uint32_t seed;
    // On the last line: registers written at these colour clocks, in order (hpos 0: none).
    struct reg_write {
        int hpos = 0;
        uint32_t reg = 0;
        uint16_t value = 0;
    };
    reg_write writes[2] = {};
};

class BitplanesBulk : public Bitplanes {
protected:
    fetch_outcome run(const fetch_case &c, bool shortcuts)
    {
        fresh();
        use_chipset(c.chipset);
        set_speed_shortcuts_off(!shortcuts);
        bus_noise_seed(1);   // the line ends' open-bus values
        uint32_t x = c.seed;
        for (uint32_t a = 0; a <= mem.chip_ram_mask; a += 2) {
            x = x * 1103515245u + 12345u;
            chip_dma_write(a, static_cast<uint16_t>(x >> 16));
        }
        put_word(0xDFF08E, 0x2C81);
        put_word(0xDFF090, 0x2CC1);
        put_word(0xDFF1FC, c.fmode);
        put_word(0xDFF092, c.ddfstrt);
        put_word(0xDFF094, c.ddfstop);
        put_word(0xDFF108, c.mod1);
        put_word(0xDFF10A, c.mod2);
        put_word(0xDFF102, c.con1);
        put_word(0xDFF100, c.con0);
        run_to_line(0x40);
        for (int k = 0; k < 8; k++)
            put_long(0xDFF0E0 + 4 * static_cast<uint32_t>(k), c.pointers[k]);
        put_word(0xDFF096, 0x8300);
        for (uint32_t line = 0x41; line <= 0x46; line++) {
            run_to_line(line);
            for (int h : c.catch_ups) {
                if (h > current_hpos()) {
                    beam_to(h);
                    display_catch_up(h);
                }
            }
            if (line == 0x46)
                break;
        }
        for (const fetch_case::reg_write &w : c.writes) {
            if (w.hpos > current_hpos()) {
                beam_to(w.hpos);
                put_word(0xDFF000 + w.reg, w.value);
            }
        }
        finish_line_records(static_cast<int>(beam.cck_per_line));
        set_speed_shortcuts_off(false);
        fetch_outcome o;
        uint32_t(*rows)[PLANE_ROW_WORDS] = current_plane_rows();
        o.rows.assign(&rows[0][0], &rows[0][0] + PLANE_ROWS * PLANE_ROW_WORDS);
        o.pointers.assign(bpl.bplpt, bpl.bplpt + 8);
        o.bus = last_bus_value;
        o.plfleft = line_records.line_in_progress.plfleft;
        o.playfield_end = line_records.line_in_progress.playfield_end;
        o.playfield_words = line_records.line_in_progress.playfield_words;
        return o;
    }
};

// The bulk shortcut and the per-cycle path leave the same rows, pointers and bus value over
// random plane data, plane counts, resolutions, fetch modes, delays, extents, modulos and
// mid-line catch-ups, planes running past the end of chip RAM included.
TEST_F(BitplanesBulk, ShortcutAgreesWithThePerCyclePath)
{
    uint32_t x = 12345;
    auto next = [&x](uint32_t n) {
        x = x * 1664525u + 1013904223u;
        return (x >> 8) % n;
    };
    uint32_t bulk_stretches = 0;
    for (int i = 0; i < 60; i++) {
        fetch_case c{};
        c.chipset = next(2) ? 7 : 0;
        int res = static_cast<int>(next(c.chipset ? 3 : 2));
        int planes = 1 + static_cast<int>(next(8));
        c.con0 = static_cast<uint16_t>(0x0200 | ((planes & 7) << 12) | (planes == 8 ? 0x0010 : 0) |
                                       (res == 1 ? 0x8000 : res == 2 ? 0x0040 : 0));
        c.con1 = next(2) ? 0 : static_cast<uint16_t>(next(0x10000));
        c.fmode = c.chipset ? static_cast<uint16_t>(next(4)) : 0;
        c.ddfstrt = static_cast<uint16_t>(0x18 + 2 * next(0x28));
        c.ddfstop = static_cast<uint16_t>(0x80 + 2 * next(0x30));
        c.mod1 = static_cast<uint16_t>(2 * (static_cast<int>(next(64)) - 32));
        c.mod2 = static_cast<uint16_t>(2 * (static_cast<int>(next(64)) - 32));
        for (uint32_t &p : c.pointers)
            p = next(4) ? 2 * next(0x40000) : 0x7FFF0 + 2 * next(8);
        for (int &h : c.catch_ups)
            h = next(2) ? 0 : 0x18 + static_cast<int>(next(0xC0));
        c.seed = static_cast<uint32_t>(i);
        uint32_t before = bulk_fetch_count();
        fetch_outcome slow = run(c, false);
        EXPECT_EQ(bulk_fetch_count(), before) << "case " << i << ": the switch keeps the shortcut off";
        before = bulk_fetch_count();
        fetch_outcome fast = run(c, true);
        bulk_stretches += bulk_fetch_count() - before;
        SCOPED_TRACE(testing::Message() << "case " << i << std::hex << ": BPLCON0 " << c.con0 << " BPLCON1 "
                                        << c.con1 << " FMODE " << c.fmode << " DDF " << c.ddfstrt << "-"
                                        << c.ddfstop);
        EXPECT_EQ(slow.pointers, fast.pointers);
        EXPECT_EQ(slow.bus, fast.bus);
        EXPECT_EQ(slow.plfleft, fast.plfleft);
        EXPECT_EQ(slow.playfield_end, fast.playfield_end);
        EXPECT_EQ(slow.playfield_words, fast.playfield_words);
        EXPECT_TRUE(slow.rows == fast.rows);
    }
    EXPECT_GT(bulk_stretches, 60u);
}

// A catch-up in the fetch's last unit (a register access that changes nothing) leaves the
// pixels pending in the shifter: the line's rows and the flush's extent are those of the line
// without it, wherever in the 16-pixel group it falls, with the speed shortcuts on and off.
TEST_F(BitplanesBulk, ACatchUpInTheLastUnitLeavesThePlayfieldEndAsItIs)
{
    fetch_case c{};
    c.chipset = 7;
    c.con0 = 0x1200;
    c.fmode = 3;
    c.ddfstrt = 0x5A;
    c.ddfstop = 0xB0;
    for (uint32_t &p : c.pointers)
        p = 0x10000;
    c.seed = 1;
    for (bool shortcuts : {true, false}) {
        c.catch_ups[0] = 0;
        fetch_outcome without = run(c, shortcuts);
        EXPECT_EQ(without.playfield_end, 242) << shortcuts;
        for (int h = 0xC0; h < 0xD0; h++) {
            c.catch_ups[0] = h;
            fetch_outcome with = run(c, shortcuts);
            EXPECT_EQ(with.playfield_end, without.playfield_end) << std::hex << h << " " << shortcuts;
            EXPECT_TRUE(with.rows == without.rows) << std::hex << h << " " << shortcuts;
        }
    }
}

// BPLCON1 written after the fetch has started but before plane 1's first words are loaded
// gives the line its delays from the playfield's start: the pixels the fetch counted before
// that start are never output, so the line is the one drawn with the new value all along,
// wherever the write falls, with the speed shortcuts on and off. (A write that takes the
// delays to those of the line start lets the bulk fetch take the playfield's start.)
TEST_F(BitplanesBulk, Bplcon1WrittenBeforeThePlayfieldStartsIsTheLinesDelay)
{
    for (uint32_t chipset : {0u, 7u}) {
        for (uint16_t con0 : {uint16_t{0x6200}, uint16_t{0xA200}}) {
            fetch_case c{};
            c.chipset = chipset;
            c.con0 = con0;
            c.ddfstrt = 0x38;
            c.ddfstop = 0xD0;
            for (int k = 0; k < 8; k++)
                c.pointers[k] = 0x10000 + 0x2000 * static_cast<uint32_t>(k);
            c.seed = 3;
            c.con1 = 0;
            const fetch_outcome plain = run(c, false);
            c.con1 = 0x00B7;
            for (int h = 0x38; h < plain.plfleft; h++) {
                c.writes[0] = {h, 0x102, 0};
                for (bool shortcuts : {true, false}) {
                    SCOPED_TRACE(testing::Message() << "chipset " << chipset << std::hex << " BPLCON0 " << con0
                                                    << " written at " << h << (shortcuts ? " on" : " off"));
                    const fetch_outcome o = run(c, shortcuts);
                    EXPECT_EQ(o.plfleft, plain.plfleft);
                    EXPECT_EQ(o.playfield_end, plain.playfield_end);
                    EXPECT_TRUE(o.rows == plain.rows);
                }
            }
        }
    }
}

// BPLCON0 written to no planes in the middle of an output word, then back to planes: the
// word's pixels the planes did not shift while off are those the shifter held before (the
// last 32 it output), with the speed shortcuts on as with them off. A catch-up just before
// the writes (a BPLCON0 write's own catch-up fetches per cycle) lets the bulk fetch bring the
// line up to them.
TEST_F(BitplanesBulk, NoPlanesMidWordShowTheShiftersLastPixels)
{
    for (uint16_t back : {uint16_t{0x5200}, uint16_t{0xC200}}) {
        fetch_case c{};
        c.chipset = 0;
        c.con0 = 0x5200;
        c.ddfstrt = 0x38;
        c.ddfstop = 0xD0;
        for (int k = 0; k < 8; k++)
            c.pointers[k] = 0x10000 + 0x2000 * static_cast<uint32_t>(k);
        c.seed = 5;
        for (int h = 0x60; h < 0x70; h++) {
            c.catch_ups[0] = h - 3;
            c.writes[0] = {h, 0x100, 0x0200};
            c.writes[1] = {h + 4, 0x100, back};
            SCOPED_TRACE(testing::Message() << std::hex << "back to " << back << " written at " << h);
            const fetch_outcome off = run(c, false);
            const uint32_t before = bulk_fetch_count();
            const fetch_outcome on = run(c, true);
            EXPECT_GT(bulk_fetch_count(), before) << "the bulk fetch ran";
            EXPECT_EQ(on.playfield_end, off.playfield_end);
            EXPECT_TRUE(on.rows == off.rows);
        }
    }
}

} // namespace
