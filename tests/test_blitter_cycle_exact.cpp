// The cycle-exact blitter: the colour clocks its diagrams use on a free line and around the
// refresh slots, BZERO while a blit runs, blits with no channels, blitter DMA switched off and
// on, BLTCON0 and BLTCON1 written during a blit, cycle-exact blitting switched off during a
// blit, the longest line, the CPU's share of the bus beside a busy blit with and without
// BLTPRI, and the same results as the whole-blit engine on random blits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "blitter.h"
#include "byteorder.h"
#include "chipbus.h"
#include "chipset_fixture.h"
#include "custom.h"
#include "events.h"
#include "line_handler.h"
#include "options.h"

namespace {

constexpr uint32_t SRC = 0x10000, DST = 0x20000;

class BlitterCycleExact : public ChipsetMachine {
protected:
    void SetUp() override
    {
        ChipsetMachine::SetUp();
        chip_start_up_once();
        fresh_display(CHIPSET_ECS_AGNUS);
        build_blit_tables();
        std::memset(mem.chip_ram, 0, 0x80000);
        intreq_write(0x7FFF);
        current_prefs.blitter_cycle_exact = pending_prefs.blitter_cycle_exact = 1;
        write(0x096, 0x8240);   // DMAEN and BLTEN
        run_to_line(0x20);
    }
    void TearDown() override
    {
        current_prefs.blitter_cycle_exact = pending_prefs.blitter_cycle_exact = 0;
        current_prefs.cpu_cycle_exact = pending_prefs.cpu_cycle_exact = 0;
        blitter_reset();
        ChipsetMachine::TearDown();
    }
    static void write(uint32_t offset, uint16_t v) { put_word(0xDFF000 + offset, v); }
    static void pointer(uint32_t offset, uint32_t addr)
    {
        write(offset, static_cast<uint16_t>(addr >> 16));
        write(offset + 2, static_cast<uint16_t>(addr));
    }
    static void clear_slots(bool refresh)
    {
        for (int h = 0; h < LINE_DMA_SLOTS; h++)
            chip_bus.line_dma_slots[h] = refresh && (h == 1 || h == 3 || h == 5 || h == 7) ? 0x01 : 0x00;
    }
    // A blit of BLTCON0 con0 from SRC (A), SRC + 0x1000 (B), SRC + 0x2000 (C) to DST of
    // width x height words with no modulos, started by BLTSIZE at the current colour clock.
    static void start(uint16_t con0, int width, int height, uint16_t con1 = 0)
    {
        write(0x040, con0);
        write(0x042, con1);
        write(0x044, 0xFFFF);
        write(0x046, 0xFFFF);
        for (uint32_t m = 0x060; m <= 0x066; m += 2)
            write(m, 0);
        pointer(0x050, SRC);
        pointer(0x04C, SRC + 0x1000);
        pointer(0x048, SRC + 0x2000);
        pointer(0x054, DST);
        write(0x058, static_cast<uint16_t>((height << 6) | (width & 0x3F)));
    }
    // Steps the blitter one colour clock at a time from the cursor; answers the colour clock
    // at which it ended (-1 when it was still busy at `until`).
    static int step_to_end(int until)
    {
        for (int p = current_hpos(); p <= until; p++) {
            blitter_cycle_step(p);
            if (blt.blitter_state == 0)
                return p;
        }
        return -1;
    }
    static std::vector<int> blitter_slots() { return slots_marked(0x20); }
};

TEST_F(BlitterCycleExact, SlotsOfSmallBlits)
{
    const struct {
        const char *what;
        uint16_t con0;
        int width, height;
        bool refresh;
        std::vector<int> slots;
        int end;
    } cases[] = {
        {"A-D 1x3", 0x09F0, 1, 3, false, {0, 2, 3, 4, 5, 7}, 7},
        {"A-D 1x3 around the refresh slots", 0x09F0, 1, 3, true, {0, 2, 4, 6, 8, 10}, 10},
        {"A 1x3: A, bus, A, bus, A", 0x08F0, 1, 3, false, {0, 1, 2, 3, 4}, 4},
        {"no channels 2x3: six idle cycles", 0x00F0, 2, 3, false, {}, 5},
        {"no channels 2x3 beside the refresh slots", 0x00F0, 2, 3, true, {}, 5},
        {"D alone 2x1: idle, D", 0x01F0, 2, 1, false, {1, 3}, 3},
    };
    for (const auto &c : cases) {
        run_to_line(static_cast<uint32_t>(beam.vpos + 1));
        clear_slots(c.refresh);
        start(c.con0, c.width, c.height);
        ASSERT_NE(blt.blitter_state, 0) << c.what;
        EXPECT_EQ(step_to_end(200), c.end) << c.what;
        EXPECT_EQ(blitter_slots(), c.slots) << c.what;
        EXPECT_FALSE(get_word(0xDFF002) & DMAF_BBUSY) << c.what;
    }
}

TEST_F(BlitterCycleExact, CopiesTheWords)
{
    for (uint32_t i = 0; i < 6; i++)
        chip_dma_write(SRC + 2 * i, static_cast<uint16_t>(0x1111 * (i + 1)));
    clear_slots(false);
    start(0x09F0, 2, 3);
    ASSERT_GE(step_to_end(200), 0);
    for (uint32_t i = 0; i < 6; i++)
        EXPECT_EQ(chip_dma_read(DST + 2 * i), 0x1111 * (i + 1)) << i;
    EXPECT_EQ(blt.bltdpt, DST + 12);
    EXPECT_EQ(blt.bltapt, SRC + 12);
}

// DMACONR read during a one-word A-D copy of 3 rows (its A reads at 0, 2 and 4, its end at
// 7): BZERO shows the words made so far, cleared from the read of the first non-zero one;
// BBUSY until the end.
TEST_F(BlitterCycleExact, BzeroFollowsTheWordsMadeSoFar)
{
    const struct {
        uint16_t third;
        int cleared_at;   // -1: never
    } cases[] = {{0x1234, 4}, {0x0000, -1}};
    for (const auto &c : cases) {
        run_to_line(static_cast<uint32_t>(beam.vpos + 1));
        clear_slots(false);
        chip_dma_write(SRC, 0);
        chip_dma_write(SRC + 2, 0);
        chip_dma_write(SRC + 4, c.third);
        start(0x09F0, 1, 3);
        for (int h = 0; h <= 8; h++) {
            beam_to(h);
            const uint16_t v = static_cast<uint16_t>(get_word(0xDFF002));
            EXPECT_EQ((v & DMAF_BZERO) != 0, c.cleared_at < 0 || h < c.cleared_at) << std::hex << c.third << " at " << std::dec << h;
            EXPECT_EQ((v & DMAF_BBUSY) != 0, h < 7) << std::hex << c.third << " at " << std::dec << h;
        }
    }
    // A line of 2 pixels (idle, C, idle, D each) drawn with A ? B : C: its first dot, made at
    // 3, clears BZERO.
    run_to_line(static_cast<uint32_t>(beam.vpos + 1));
    clear_slots(false);
    chip_dma_write(DST, 0);
    write(0x040, 0x0BCA);
    write(0x042, 0x0001);
    write(0x074, 0x8000);
    write(0x072, 0xFFFF);
    write(0x062, 0);
    write(0x064, 0);
    pointer(0x050, 0);
    pointer(0x048, DST);
    pointer(0x054, DST);
    write(0x058, (2 << 6) | 2);
    for (int h = 0; h <= 8; h++) {
        beam_to(h);
        const uint16_t v = static_cast<uint16_t>(get_word(0xDFF002));
        EXPECT_EQ((v & DMAF_BZERO) != 0, h < 3) << "line at " << h;
        EXPECT_EQ((v & DMAF_BBUSY) != 0, h < 7) << "line at " << h;
    }
}

// With blitter DMA off the cursor follows the beam and nothing moves; the blit then goes on
// where it stopped.
TEST_F(BlitterCycleExact, StandsStillWithoutBlitterDma)
{
    clear_slots(false);
    start(0x09F0, 1, 3);
    beam_to(3);
    write(0x096, 0x0040);   // brings the blit up to 3 first: A at 0 and 2, D at 3
    beam_to(40);
    blitter_cycle_step(40);
    EXPECT_EQ(blitter_slots(), (std::vector<int>{0, 2, 3}));
    write(0x096, 0x8040);   // at 40: the blit goes on from 41
    EXPECT_EQ(step_to_end(60), 44);
    EXPECT_EQ(blitter_slots(), (std::vector<int>{0, 2, 3, 41, 42, 44}));
}

// BLTCON0 written during a blit drops the D channel: the two words made for D and waiting
// for their D cycles still go to their places once the rest of the source words are read, no
// word after them is written, and the blit ends instead of staying busy.
TEST_F(BlitterCycleExact, BltconWrittenDuringABlitStillEnds)
{
    for (uint32_t i = 0; i < 8; i++)
        chip_dma_write(SRC + 2 * i, static_cast<uint16_t>(0xA000 + i));
    clear_slots(false);
    start(0x09F0, 1, 8);
    blitter_cycle_step(4);   // A at 0, 2, 4 and one D at 3
    write(0x040, 0x08F0);
    EXPECT_GE(step_to_end(200), 0);
    EXPECT_FALSE(get_word(0xDFF002) & DMAF_BBUSY);
    EXPECT_EQ(chip_dma_read(DST), 0xA000);
    EXPECT_EQ(chip_dma_read(DST + 2), 0xA001);
    EXPECT_EQ(chip_dma_read(DST + 4), 0xA002);
    EXPECT_EQ(chip_dma_read(DST + 6), 0);
    EXPECT_EQ(blt.bltapt, SRC + 16);
    EXPECT_EQ(blt.bltdpt, DST + 6);
}

// BLTCON0 written during a copy (D = A, with or without B and C), with other channels or the
// same, at any colour clock of the blit from its first moves no word: those made before the
// write go to their own places, those after it follow, and nothing lands beside the area.
TEST_F(BlitterCycleExact, ChannelChangeDuringACopyMovesNoWord)
{
    constexpr int W = 4, H = 6;
    for (uint32_t i = 0; i < W * H; i++)
        chip_dma_write(SRC + 2 * i, static_cast<uint16_t>(0xA000 + i));
    const int sets[] = {0x9, 0xB, 0xD, 0xF};
    for (int from : sets) {
        for (int to : sets) {
            for (int k = 0; k < 4 * W * H + 8; k++) {
                for (uint32_t i = 0; i < W * H + 2; i++)
                    chip_dma_write(DST + 2 * i, 0x5A5A);
                run_to_line(static_cast<uint32_t>(beam.vpos + 1));
                beam_to(10);
                start(static_cast<uint16_t>(from << 8 | 0xF0), W, H);
                blitter_cycle_step(10 + k);
                write(0x040, static_cast<uint16_t>(to << 8 | 0xF0));
                for (int lines = 0; lines < 4 && blt.blitter_state != 0; lines++)
                    run_to_line(static_cast<uint32_t>(beam.vpos + 1));
                ASSERT_EQ(blt.blitter_state, 0) << from << " to " << to << " after " << k;
                for (uint32_t i = 0; i < W * H + 2; i++)
                    ASSERT_EQ(chip_dma_read(DST + 2 * i), i < W * H ? 0xA000 + i : 0x5A5A)
                        << std::hex << from << " to " << to << std::dec << " after " << k << ", word " << i;
            }
        }
    }
}

// A new BLTSIZE write in the middle of a word of a running blit starts the new blit with
// none of the old word's reads counted: its first word is made from its own A, B and C.
TEST_F(BlitterCycleExact, NewStartInTheMiddleOfAWord)
{
    chip_dma_write(SRC, 0x1111);
    chip_dma_write(SRC + 0x1000, 0x2222);
    chip_dma_write(SRC + 0x1100, 0x3333);
    chip_dma_write(SRC + 0x2000, 0x4444);
    clear_slots(false);
    start(0x0FCC, 1, 1);   // D = B
    blitter_cycle_step(1);   // A and B read, C not yet
    pointer(0x04C, SRC + 0x1100);
    write(0x058, (1 << 6) | 1);
    EXPECT_GE(step_to_end(100), 0);
    EXPECT_EQ(chip_dma_read(DST), 0x3333);
}

// Turning cycle-exact blitting off in the middle of a blit finishes the blit at the next
// step instead of leaving it to wait for steps that never come.
TEST_F(BlitterCycleExact, SwitchedOffDuringABlitFinishesIt)
{
    for (uint32_t i = 0; i < 64; i++)
        chip_dma_write(SRC + 2 * i, static_cast<uint16_t>(0x4000 + i));
    clear_slots(false);
    start(0x09F0, 8, 8);
    blitter_cycle_step(10);
    ASSERT_NE(blt.blitter_state, 0);
    current_prefs.blitter_cycle_exact = pending_prefs.blitter_cycle_exact = 0;
    run_to_line(static_cast<uint32_t>(beam.vpos + 1));
    EXPECT_EQ(blt.blitter_state, 0);
    for (uint32_t i = 0; i < 64; i++)
        EXPECT_EQ(chip_dma_read(DST + 2 * i), 0x4000 + i) << i;
}

// With HTOTAL 0xFF the line end steps the blitter to colour clock 256; it uses the map's last
// byte and goes on at 0 on the next line.
TEST_F(BlitterCycleExact, LongestLineEndsTheCursorInsideTheMap)
{
    fresh_display(CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE);
    write(0x096, 0x8240);
    write(0x1C0, 0xFF);
    write(0x1C8, 0x137);
    write(0x1CA, 27);
    write(0x1DC, 0x0080);
    init_beam_timing();
    run_to_line(static_cast<uint32_t>(beam.vpos + 1));
    ASSERT_EQ(beam.cck_per_line, 256u);
    beam_to(250);
    start(0x09F0, 1, 8);
    run_to_line(static_cast<uint32_t>(beam.vpos + 1));
    EXPECT_NE(blt.blitter_state, 0);
    run_to_line(static_cast<uint32_t>(beam.vpos + 1));
    EXPECT_EQ(blt.blitter_state, 0);
}

// A blit stepped to the line's last colour clock before the line ends (as the cycle-exact
// CPU's bus does) is not run over that line again by the line end: 256 idle cycles started
// at colour clock 0 use the 227 of the line and end at 28 of the next.
TEST_F(BlitterCycleExact, LineEndDoesNotRunTheLineTwice)
{
    run_to_line(static_cast<uint32_t>(beam.vpos + 1));
    ASSERT_EQ(current_hpos(), 0);
    ASSERT_EQ(beam.cck_per_line, 227u);
    start(0x00F0, 64, 4);
    blitter_cycle_step(226);
    run_to_line(static_cast<uint32_t>(beam.vpos + 1));
    ASSERT_NE(blt.blitter_state, 0);
    EXPECT_EQ(step_to_end(200), 28);
}

// The CPU beside an A-B-C-D blit that uses every cycle: without BLTPRI it gets the fourth
// colour clock after waiting three; with BLTPRI it waits until the blit has ended.
TEST_F(BlitterCycleExact, CpuBesideABusyBlit)
{
    current_prefs.cpu_cycle_exact = pending_prefs.cpu_cycle_exact = 1;
    for (bool priority : {false, true}) {
        write(0x096, priority ? 0x8400 : 0x0400);
        run_to_line(static_cast<uint32_t>(beam.vpos + 1));
        beam_to(0x10);
        start(0x0FF0, 4, 4);
        step_cycle_exact(0x200 * 8);   // past the start-up: every steady cycle is busy
        int before = current_hpos();
        chip_bus.cpu_wait_count = 0;
        cpu_chip_read_wait(0x4000, 1);
        int taken = -1;
        for (int h = before; h < LINE_DMA_SLOTS; h++) {
            if (chip_bus.line_dma_slots[h] & 0x40)
                taken = h;
        }
        if (!priority) {
            EXPECT_EQ(taken, before + 4);
            EXPECT_NE(blt.blitter_state, 0);
        } else {
            EXPECT_GT(taken, before + 30);
            for (int h = before + 1; h < taken; h++)
                EXPECT_TRUE(chip_bus.line_dma_slots[h] & 0x21) << h;
        }
        EXPECT_EQ(chip_bus.cpu_wait_count, 0);
        while (blt.blitter_state != 0)
            step_cycle_exact(0x200);
    }
}

// step_cycle_exact steps the blitter at every colour clock it spends: an A-only blit (A, bus)
// started at colour clock 0x20 has used 0x21 and 0x22 after step_cycle_exact (0x400).
TEST_F(BlitterCycleExact, StepCycleExactStepsTheBlitterEachColourClock)
{
    current_prefs.cpu_cycle_exact = pending_prefs.cpu_cycle_exact = 1;
    beam_to(0x20);
    clear_slots(false);
    start(0x08F0, 4, 4);
    blitter_cycle_step(0x20);
    step_cycle_exact(0);
    EXPECT_EQ(blitter_slots(), std::vector<int>{0x20});
    step_cycle_exact(0x400);
    EXPECT_EQ(blitter_slots(), (std::vector<int>{0x20, 0x21, 0x22}));
    EXPECT_EQ(current_hpos(), 0x22);
    while (blt.blitter_state != 0)
        step_cycle_exact(0x200);
}

// Random area and line blits give the memory, pointers and zero flag of the whole-blit
// engine; the exceptions are a blit with no channels, which computes no words (its zero flag stays
// set), and a fill with D alone, which reads its C words from memory.
TEST_F(BlitterCycleExact, SameResultsAsTheWholeBlit)
{
    std::mt19937 rng(2025);
    auto r = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    constexpr uint32_t AREA = 0x8000;
    std::vector<uint8_t> initial(AREA * 4);
    for (int round = 0; round < 300; round++) {
        // Every fourth round a line: random octant, sign, single-dot bit and length.
        const bool line = round % 4 == 3;
        uint16_t con0 = static_cast<uint16_t>(r(16) << 12 | r(16) << 8 | r(256));
        uint16_t con1 = line ? static_cast<uint16_t>(r(16) << 12 | r(2) << 6 | r(8) << 2 | r(2) << 1 | 1)
                             : static_cast<uint16_t>(r(16) << 12 | (r(4) == 0 ? r(4) << 3 : 0) | r(2) << 2 | r(2) << 1);
        int channels = (con0 >> 8) & 15;
        if (!line && (con1 & 0x18) && channels == 1)
            continue;
        int width = line ? 2 : 1 + static_cast<int>(r(6)), height = 1 + static_cast<int>(r(line ? 40 : 6));
        uint16_t mods[4], masks[2] = {static_cast<uint16_t>(r(0x10000)), static_cast<uint16_t>(r(0x10000))};
        for (auto &m : mods)
            m = static_cast<uint16_t>((r(32) - 16) * 2);
        uint16_t dat[3] = {static_cast<uint16_t>(r(0x10000)), static_cast<uint16_t>(r(0x10000)),
                           static_cast<uint16_t>(r(0x10000))};
        for (auto &b : initial)
            b = static_cast<uint8_t>(r(256));
        const bool desc = !line && (con1 & 2);
        const uint32_t base = desc ? 0x1C000 : 0x14000;
        struct result {
            std::vector<uint8_t> memory;
            uint32_t a, b, c, d;
            bool zero;
        } results[2];
        for (int ce = 0; ce < 2; ce++) {
            std::memcpy(mem.chip_ram + 0x10000, initial.data(), initial.size());
            current_prefs.blitter_cycle_exact = pending_prefs.blitter_cycle_exact = ce;
            write(0x040, con0);
            write(0x042, con1);
            write(0x044, masks[0]);
            write(0x046, masks[1]);
            write(0x064, mods[0]);
            write(0x062, mods[1]);
            write(0x060, mods[2]);
            write(0x066, mods[3]);
            write(0x074, dat[0]);
            write(0x072, dat[1]);
            write(0x070, dat[2]);
            pointer(0x050, base);
            pointer(0x04C, base + 0x800);
            pointer(0x048, base + 0x1000);
            pointer(0x054, base + 0x1800);
            run_to_line(static_cast<uint32_t>(beam.vpos + 1));
            write(0x058, static_cast<uint16_t>((height << 6) | width));
            for (int lines = 0; lines < 10 && blt.blitter_state != 0; lines++)
                run_to_line(static_cast<uint32_t>(beam.vpos + 1));
            ASSERT_EQ(blt.blitter_state, 0) << round;
            results[ce] = {std::vector<uint8_t>(mem.chip_ram + 0x10000, mem.chip_ram + 0x10000 + AREA * 4), blt.bltapt,
                           blt.bltbpt, blt.bltcpt, blt.bltdpt, (get_word(0xDFF002) & DMAF_BZERO) != 0};
        }
        const auto &w = results[0], &c = results[1];
        EXPECT_TRUE(w.memory == c.memory) << "round " << round << std::hex << " con0 " << con0 << " con1 " << con1;
        EXPECT_EQ(w.a, c.a) << round;
        EXPECT_EQ(w.b, c.b) << round;
        EXPECT_EQ(w.c, c.c) << round;
        EXPECT_EQ(w.d, c.d) << round;
        if (channels != 0 || line)
            EXPECT_EQ(w.zero, c.zero) << round << std::hex << " con0 " << con0 << " con1 " << con1;
        else
            EXPECT_TRUE(c.zero) << round;
    }
}

} // namespace

namespace {

// The "BLIT" chunk: a running blit (timed or cycle-exact) is finished by the save and saves
// 0; a blit waiting for blitter DMA saves 1 and starts again when restored; a short body
// restores nothing.
TEST_F(BlitterCycleExact, StateChunk)
{
    const struct {
        const char *what;
        bool cycle_exact;
        bool dma;
        uint32_t body;
        bool finishes;
    } cases[] = {
        {"timed blit running", false, true, 0, true},
        {"cycle-exact blit running", true, true, 0, true},
        {"blit waiting for DMA", true, false, 1, false},
    };
    for (const auto &c : cases) {
        run_to_line(static_cast<uint32_t>(beam.vpos + 1));
        for (uint32_t i = 0; i < 64; i++)
            chip_dma_write(SRC + 2 * i, static_cast<uint16_t>(0x6000 + i));
        std::memset(mem.chip_ram + DST, 0, 128);
        current_prefs.blitter_cycle_exact = pending_prefs.blitter_cycle_exact = c.cycle_exact;
        write(0x096, c.dma ? 0x8240 : 0x0040);
        start(0x09F0, 8, 8);
        ASSERT_NE(blt.blitter_state, 0) << c.what;
        uint16_t dmacon_before = irq_dma.dmacon;
        LogCapture log;
        size_t length = 0;
        uint8_t *body = save_blitter_state(&length, nullptr);
        ASSERT_EQ(length, BLITTER_CHUNK_BYTES);
        EXPECT_EQ(get_be32(body), c.body) << c.what;
        EXPECT_EQ(irq_dma.dmacon, dmacon_before) << c.what;
        EXPECT_EQ(chip_dma_read(DST + 126), c.finishes ? 0x6000 + 63 : 0) << c.what;
        EXPECT_EQ(log.text().find("forcing blitter finish") != std::string::npos, c.finishes) << c.what;
        EXPECT_EQ(blt.blitter_state != 0, !c.finishes) << c.what;

        // Restored into an idle blitter: the waiting blit is started again; saving again gives
        // the same body.
        blitter_reset();
        EXPECT_EQ(restore_blitter_state(body, length), body + length) << c.what;
        EXPECT_EQ(blt.blitter_state, static_cast<int32_t>(c.body)) << c.what;
        EXPECT_EQ(log.text().find("blitter was started but DMA was inactive during save\n") != std::string::npos,
                  c.body == 1)
            << c.what;
        uint8_t again[16];
        size_t again_length = 0;
        EXPECT_EQ(save_blitter_state(&again_length, again), again);
        EXPECT_EQ(again_length, length);
        EXPECT_EQ(std::memcmp(again, body, length), 0) << c.what;
        std::free(body);
        blitter_reset();
    }
}

TEST_F(BlitterCycleExact, HostileStateChunks)
{
    LogCapture log;
    const uint8_t short_body[3] = {0, 0, 0};
    EXPECT_EQ(restore_blitter_state(short_body, sizeof short_body), nullptr);
    EXPECT_EQ(restore_blitter_state(nullptr, 4), nullptr);
    EXPECT_EQ(blt.blitter_state, 0);
    EXPECT_NE(log.text().find("State chunk BLIT is 3 bytes, 4 expected: not restored\n"), std::string::npos);
    // Only bit 0 counts.
    const uint8_t other_bits[4] = {0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(restore_blitter_state(other_bits, 4), other_bits + 4);
    EXPECT_EQ(blt.blitter_state, 0);
}

} // namespace

// Every change of the channels in BLTCON0, and of the mode in BLTCON1 (ascending, descending,
// inclusive and exclusive fill, line), written 0 to 7 colour clocks into a blit of 5 x 6
// words (a line of 6 pixels) still ends, its interrupt requested: a D cycle finds no word
// waiting when the write dropped the waiting words or moved the diagram onto D before the
// reads of its word, and a blit left without channels ends by its idle cycles.
TEST_F(BlitterCycleExact, EveryControlChangeDuringABlitEnds)
{
    const uint16_t modes[] = {0x0000, 0x0002, 0x000A, 0x0012, 0x0001};
    for (uint16_t from_mode : modes) {
        for (uint16_t to_mode : modes) {
            for (int from = 0; from < 16; from++) {
                for (int to = 0; to < 16; to++) {
                    if (from_mode != to_mode && from != to)
                        continue;
                    for (int k = 0; k < 8; k++) {
                        run_to_line(static_cast<uint32_t>(beam.vpos + 1));
                        beam_to(10);
                        intreq_write(INTF_BLIT);
                        start(static_cast<uint16_t>(from << 8 | 0xCA), (from_mode & 1) ? 2 : 5, 6, from_mode);
                        blitter_cycle_step(10 + k);
                        write(0x040, static_cast<uint16_t>(to << 8 | 0xCA));
                        write(0x042, to_mode);
                        for (int lines = 0; lines < 4 && blt.blitter_state != 0; lines++)
                            run_to_line(static_cast<uint32_t>(beam.vpos + 1));
                        ASSERT_EQ(blt.blitter_state, 0) << std::hex << "BLTCON1 " << from_mode << " to " << to_mode
                                                        << ", channels " << from << " to " << to << std::dec
                                                        << " after " << k;
                        ASSERT_TRUE(irq_dma.intreq & INTF_BLIT) << std::hex << from << " to " << to << " after " << k;
                    }
                }
            }
        }
    }
}
