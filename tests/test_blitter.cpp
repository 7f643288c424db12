// The blitter through its registers: how BLTSIZE and the ECS size registers start blits, how
// long a blit lasts, BBUSY, BZERO and the BLIT interrupt, register writes during a blit, the
// CPU's idle cycles under BLTPRI, the bitplane slowdown, area fills and masks, and line mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitplanes.h"
#include "blitter.h"
#include "chipset_calls_fixture.h"
#include "chipset_fixture.h"
#include "custom.h"
#include "events.h"
#include "line_handler.h"
#include "newcpu.h"
#include "options.h"
#include "support.h"

namespace {

constexpr uint32_t SRC = 0x10000, DST = 0x20000, LINEBUF = 0x30000;
constexpr uint64_t CCK = 512;

struct reg {
    uint32_t offset;
    uint16_t value;
};

class Blitter : public ChipsetMachine {
protected:
    void SetUp() override
    {
        ChipsetMachine::SetUp();
        current_prefs.chipset = pending_prefs.chipset = CHIPSET_ECS_AGNUS;
        chipset_reset();
        build_blit_tables();
        std::memset(mem.chip_ram, 0, 0x80000);
        intreq_write(0x7FFF);
        write(0x096, 0x8240);   // DMAEN and BLTEN
    }
    static void write(uint32_t offset, uint16_t v) { put_word(0xDFF000 + offset, v); }
    static void write_all(const std::vector<reg> &list)
    {
        for (const auto &r : list)
            write(r.offset, r.value);
    }
    static void pointer(uint32_t offset, uint32_t addr)
    {
        write(offset, static_cast<uint16_t>(addr >> 16));
        write(offset + 2, static_cast<uint16_t>(addr));
    }
    static uint16_t dmaconr() { return static_cast<uint16_t>(get_word(0xDFF002)); }
    static uint16_t word(uint32_t addr) { return chip_dma_read(addr); }
    // Runs the clock colour clock by colour clock until the blitter is idle; answers the
    // colour clocks that passed (or -1 when it never became idle within the bound).
    static int finish(int bound = 100000)
    {
        for (int n = 0; n <= bound; n++) {
            if (blt.blitter_state == 0)
                return n;
            advance_event_clock(512);
        }
        return -1;
    }
    // An A-to-D copy of width x height words from SRC to DST with the masks given.
    static void copy_blit(int width, int height, uint16_t afwm = 0xFFFF, uint16_t alwm = 0xFFFF)
    {
        write_all({{0x040, 0x09F0}, {0x042, 0}, {0x044, afwm}, {0x046, alwm}, {0x064, 0}, {0x066, 0}});
        pointer(0x050, SRC);
        pointer(0x054, DST);
        write(0x058, static_cast<uint16_t>((height << 6) | (width & 0x3F)));
    }
};

TEST_F(Blitter, FillModesOfOneWord)
{
    const struct {
        uint16_t bltcon1;
        uint16_t source;
        uint16_t expect;
    } cases[] = {
        {0x0012, 0x0810, 0x07F0},   // exclusive
        {0x000A, 0x0810, 0x0FF0},   // inclusive
        {0x001A, 0x0810, 0x07F0},   // both bits: exclusive wins
        {0x0016, 0x0810, 0xF80F},   // exclusive, carry in
        {0x000E, 0x0810, 0xF81F},   // inclusive, carry in
        {0x0012, 0x0000, 0x0000},
        {0x0012, 0x8001, 0x7FFF},
    };
    for (const auto &c : cases) {
        chip_dma_write(SRC, c.source);
        write_all({{0x040, 0x09F0}, {0x042, c.bltcon1}, {0x044, 0xFFFF}, {0x046, 0xFFFF}});
        pointer(0x050, SRC);
        pointer(0x054, DST);
        write(0x058, (1 << 6) | 1);
        ASSERT_GE(finish(), 0);
        EXPECT_EQ(word(DST), c.expect) << std::hex << c.bltcon1 << " " << c.source;
    }
}

TEST_F(Blitter, FirstAndLastWordMasks)
{
    const struct {
        int width;
        std::vector<uint16_t> expect;
    } cases[] = {
        {1, {0x0F0F}},                   // the only word takes AFWM & ALWM
        {2, {0xFF0F, 0x0FFF}},
        {3, {0xFF0F, 0xFFFF, 0x0FFF}},
    };
    for (const auto &c : cases) {
        for (int i = 0; i < 4; i++)
            chip_dma_write(SRC + 2 * i, 0xFFFF);
        copy_blit(c.width, 1, 0xFF0F, 0x0FFF);
        ASSERT_GE(finish(), 0);
        for (size_t i = 0; i < c.expect.size(); i++)
            EXPECT_EQ(word(DST + 2 * static_cast<uint32_t>(i)), c.expect[i]) << c.width << " word " << i;
        for (int i = 0; i < BLIT_MAX_WIDTH; i++)
            ASSERT_EQ(blit_mask_table[i], 0xFFFFu) << "mask entry " << i << " restored";
    }
}

TEST_F(Blitter, SizeRegisters)
{
    const struct {
        std::vector<reg> writes;
        bool starts;
        int vsize, hsize;
    } cases[] = {
        {{{0x058, 0}}, true, 1024, 64},
        {{{0x058, (3 << 6) | 5}}, true, 3, 5},
        {{{0x05C, 7}}, false, 7, -1},               // BLTSIZV alone starts nothing
        {{{0x05C, 7}, {0x05E, 0}}, true, 7, 2048},
        {{{0x05C, 0}, {0x05E, 3}}, true, 0x8000, 3},
        {{{0x05C, 0x8005}, {0x05E, 0x0800}}, true, 5, 2048},
    };
    for (const auto &c : cases) {
        blit_info.hblitsize = -1;
        write_all({{0x040, 0x0100}, {0x042, 0}});
        write_all(c.writes);
        EXPECT_EQ(blt.blitter_state != 0, c.starts);
        EXPECT_EQ(blit_info.vblitsize, c.vsize);
        EXPECT_EQ(blit_info.hblitsize, c.hsize);
        blitter_reset();
    }
}

TEST_F(Blitter, RegisterWritesWhileIdle)
{
    // Pointers drop bit 0 of their low half; modulos drop bit 0 and are sign-extended.
    pointer(0x050, 0x0012345F);
    EXPECT_EQ(blt.bltapt, 0x0012345Eu);
    write(0x054, 0x0007);
    EXPECT_EQ(blt.bltdpt >> 16, 0x0007u);
    const struct {
        uint32_t offset;
        int blit_params::*field;
    } mods[] = {{0x060, &blit_params::cmod}, {0x062, &blit_params::bmod}, {0x064, &blit_params::amod},
                {0x066, &blit_params::dmod}};
    for (const auto &m : mods) {
        write(m.offset, 0xFFFB);
        EXPECT_EQ(blit_info.*m.field, -6) << std::hex << m.offset;
        write(m.offset, 0x0051);
        EXPECT_EQ(blit_info.*m.field, 0x50) << std::hex << m.offset;
    }
    // BLTBDAT's hold value follows the current BLTCON1 shift and direction.
    const struct {
        uint16_t bltcon1, bdat, bhold;
    } holds[] = {{0x0000, 0x8421, 0x8421}, {0x3000, 0x8421, 0x1084}, {0x3002, 0x8421, 0x2108}, {0xF002, 0xFFFF, 0x8000}};
    for (const auto &h : holds) {
        write(0x042, h.bltcon1);
        write(0x072, h.bdat);
        EXPECT_EQ(blit_info.bdat, h.bdat);
        EXPECT_EQ(blit_info.bhold, h.bhold) << std::hex << h.bltcon1;
    }
    // BLTCON0 sets the line position, BLTCON0L only the low byte.
    write(0x040, 0xB123);
    EXPECT_EQ(blt.line_bit, 11);
    write(0x05A, 0x45CA);
    EXPECT_EQ(blt.bltcon0, 0xB1CA);
    EXPECT_EQ(blt.line_bit, 11);
}

TEST_F(Blitter, EcsSizeRegistersNeedEcsAgnus)
{
    current_prefs.chipset = 0;
    write_all({{0x05C, 7}, {0x05E, 3}});
    EXPECT_EQ(blt.blitter_state, 0);
}

TEST_F(Blitter, Durations)
{
    const struct {
        const char *what;
        uint16_t bltcon0, bltcon1, size;
        int immediate;
        int expect;
    } cases[] = {
        {"A-D 10x4", 0x09F0, 0, (4 << 6) | 10, 0, 80},
        {"A-D 10x4 immediate", 0x09F0, 0, (4 << 6) | 10, 1, 2},
        {"ABCD 10x4", 0x0FCA, 0, (4 << 6) | 10, 0, 160},
        {"D 3x2", 0x0100, 0, (2 << 6) | 3, 0, 12},
        {"A-D fill 10x4", 0x09F0, 0x0012, (4 << 6) | 10, 0, 120},
        {"line of 20", 0x0BCA, 0x0001, (20 << 6) | 2, 0, 80},
        {"line of 20 immediate", 0x0BCA, 0x0001, (20 << 6) | 2, 1, 4},
    };
    for (const auto &c : cases) {
        current_prefs.immediate_blits = c.immediate;
        write_all({{0x040, c.bltcon0}, {0x042, c.bltcon1}, {0x060, 40}});
        pointer(0x048, LINEBUF);
        pointer(0x054, LINEBUF);
        write(0x058, c.size);
        EXPECT_EQ(blitter_time_to_finish(), static_cast<uint64_t>(c.expect) * CCK) << c.what;
        EXPECT_EQ(finish(), c.expect) << c.what;
    }
}

TEST_F(Blitter, TheLargestBlitKeepsItsWholeDuration)
{
    // 0x8000 rows of 2048 words of A, B, C and D: 4 cycles a word, far beyond the clock's range.
    write_all({{0x040, 0x0F00}, {0x042, 0}, {0x05C, 0}, {0x05E, 0}});
    const uint64_t total = 0x8000ull * 2048 * 4 * CCK;
    EXPECT_EQ(blitter_time_to_finish(), total);
    uint64_t passed = 0;
    while (blt.blitter_state != 0 && passed <= total) {
        uint64_t step = event_table[EV_BLITTER].due - cycle_clock;
        // Jump straight to the blit's next due time (the line events are left out).
        cycle_clock = event_table[EV_BLITTER].due;
        passed += step;
        blitter_event_handler();
        if (blt.blitter_state != 0) {
            EXPECT_EQ(blitter_time_to_finish(), total - passed);
        }
    }
    EXPECT_EQ(blt.blitter_state, 0);
    EXPECT_EQ(passed, total);
}

TEST_F(Blitter, BusyZeroAndInterrupt)
{
    const struct {
        uint16_t source;
        bool zero;
    } cases[] = {{0x0000, true}, {0x1234, false}};
    for (const auto &c : cases) {
        intreq_write(0x7FFF);
        chip_dma_write(SRC, c.source);
        copy_blit(1, 1);
        EXPECT_TRUE(dmaconr() & DMAF_BBUSY);
        EXPECT_FALSE(irq_dma.intreq & INTF_BLIT);
        ASSERT_GE(finish(), 0);
        EXPECT_FALSE(dmaconr() & DMAF_BBUSY);
        EXPECT_EQ((dmaconr() & DMAF_BZERO) != 0, c.zero) << std::hex << c.source;
        EXPECT_TRUE(irq_dma.intreq & INTF_BLIT);
        EXPECT_EQ(word(DST), c.source);
    }
}

TEST_F(Blitter, PointersHoldTheirFinalValues)
{
    const struct {
        uint16_t bltcon1;
        int16_t amod, dmod;
        uint32_t a_end, d_end;
    } cases[] = {
        {0, 4, -2, SRC + (2 * 3 + 4) * 2, DST + (2 * 3 - 2) * 2},
        {2, 4, -2, SRC - (2 * 3 + 4) * 2, DST - (2 * 3 - 2) * 2},
    };
    for (const auto &c : cases) {
        write_all({{0x040, 0x09F0}, {0x042, c.bltcon1}, {0x064, static_cast<uint16_t>(c.amod)},
                   {0x066, static_cast<uint16_t>(c.dmod)}});
        pointer(0x050, SRC);
        pointer(0x054, DST);
        pointer(0x04C, 0x5554);   // B unused: unchanged
        write(0x058, (2 << 6) | 3);
        ASSERT_GE(finish(), 0);
        EXPECT_EQ(blt.bltapt, c.a_end);
        EXPECT_EQ(blt.bltdpt, c.d_end);
        EXPECT_EQ(blt.bltbpt, 0x5554u);
    }
}

TEST_F(Blitter, WritesDuringABlit)
{
    // A BLTCON0 write completes the blit first: the interrupt is there before the value lands.
    chip_dma_write(SRC, 0x00FF);
    copy_blit(1, 1);
    write(0x040, 0x0900);
    EXPECT_EQ(blt.blitter_state, 0);
    EXPECT_TRUE(irq_dma.intreq & INTF_BLIT);
    EXPECT_EQ(word(DST), 0x00FF) << "done with the old minterm";

    // A modulo write within the first row leaves the blit alone, and the blit uses it.
    for (int i = 0; i < 8; i++)
        chip_dma_write(SRC + 2 * i, static_cast<uint16_t>(i + 1));
    std::memset(mem.chip_ram + DST, 0, 16);
    copy_blit(1, 2);
    write(0x064, 2);
    EXPECT_NE(blt.blitter_state, 0);
    ASSERT_GE(finish(), 0);
    EXPECT_EQ(word(DST), 1);
    EXPECT_EQ(word(DST + 2), 3) << "the second row's A skipped a word";

    // Without blitter DMA the event re-arms every 10 colour clocks and BBUSY stays.
    write(0x096, 0x0040);
    copy_blit(1, 1);
    EXPECT_EQ(blt.blitter_state, 1);
    advance_event_clock(2 * 512);
    EXPECT_EQ(blitter_time_to_finish(), 10 * CCK);
    advance_event_clock(25 * 512);
    EXPECT_TRUE(dmaconr() & DMAF_BBUSY);
    write(0x096, 0x8040);
    EXPECT_NE(blt.blitter_state, 1);
    EXPECT_GE(finish(), 0);
}

TEST_F(Blitter, EveryRegisterWriteMeetsARunningBlitByItsKind)
{
    // Within the first row of a timed blit, a modulo write leaves it running; every other
    // register completes it first (its interrupt comes before the value lands); an offset in
    // the range that is no register (or an odd one) does nothing at all.
    const struct {
        uint32_t offset;
        bool completes;
    } cases[] = {
        {BLTCON0, true},  {BLTCON1, true},  {BLTAFWM, true},  {BLTALWM, true},  {BLTCPTH, true},
        {BLTCPTL, true},  {BLTBPTH, true},  {BLTBPTL, true},  {BLTAPTH, true},  {BLTAPTL, true},
        {BLTDPTH, true},  {BLTDPTL, true},  {BLTSIZE, true},  {BLTCON0L, true}, {BLTSIZV, true},
        {BLTSIZH, true},  {BLTCMOD, false}, {BLTBMOD, false}, {BLTAMOD, false}, {BLTDMOD, false},
        {0x068, false},   {0x06A, false},   {0x06C, false},   {0x06E, false},   {BLTCDAT, true},
        {BLTBDAT, true},  {BLTADAT, true},  {0x041, false},   {0x076, false},   {0x03E, false},
    };
    for (const auto &c : cases) {
        copy_blit(4, 4);
        intreq_write(INTF_BLIT);
        const uint16_t value = c.offset == BLTSIZE ? (1 << 6) | 1 : c.offset == BLTSIZH ? 1 : 0;
        write_blitter_register(current_hpos(), c.offset, value);
        EXPECT_EQ((irq_dma.intreq & INTF_BLIT) != 0, c.completes) << std::hex << c.offset;
        ASSERT_GE(finish(), 0) << std::hex << c.offset;
    }
}

TEST_F(Blitter, NewStartFinishesTheRunningBlitFirst)
{
    chip_dma_write(SRC, 0xBEEF);
    copy_blit(1, 1);
    write(0x058, (1 << 6) | 1);   // the same blit again, at once
    EXPECT_TRUE(irq_dma.intreq & INTF_BLIT) << "the first blit ended with its interrupt";
    EXPECT_EQ(word(DST), 0xBEEF);
    EXPECT_NE(blt.blitter_state, 0) << "the second one runs";
    EXPECT_EQ(blt.bltapt, SRC + 2) << "and starts where the first left the pointers";
    intreq_write(INTF_BLIT);
    ASSERT_GE(finish(), 0);
    EXPECT_EQ(word(DST + 2), chip_dma_read(SRC + 2));
    EXPECT_TRUE(irq_dma.intreq & INTF_BLIT);
}

TEST_F(Blitter, ChipsetResetDropsTheBlit)
{
    write(0x096, 0x8400);
    copy_blit(10, 10);
    ASSERT_NE(blt.blitter_state, 0);
    chipset_reset();
    EXPECT_EQ(blt.blitter_state, 0);
    EXPECT_FALSE(m68k.special_flags & CPU_WAITS_FOR_BLITTER);
    EXPECT_FALSE(event_table[EV_BLITTER].active);
    advance_event_clock(1000 * 512);
    EXPECT_FALSE(irq_dma.intreq & INTF_BLIT) << "no interrupt from the dropped blit";
    EXPECT_EQ(word(DST), 0);
}

TEST_F(Blitter, NoWaitWarningOutsideRomSpace)
{
    const struct {
        uint32_t pc;
        bool warned;
    } cases[] = {{0x00F00000 >> 4, true}, {0x000C0000, true}, {0x00F80100, false}, {0x00E00000, false},
                 {0x10000000, true}};
    for (const auto &c : cases) {
        LogCapture log;
        blt.blit_wait_warned = 0;
        m68k.pc = c.pc;
        m68k.pc_host = m68k.pc_host_base = nullptr;
        copy_blit(4, 4);
        copy_blit(4, 4);   // written while the first runs
        set_pc(&m68k, 0x1000);
        finish();
        EXPECT_EQ(log.text().find("Program does not wait for blitter") != std::string::npos, c.warned)
            << std::hex << c.pc;
        // The warning comes once per run only.
        LogCapture again;
        copy_blit(4, 4);
        copy_blit(4, 4);
        finish();
        EXPECT_EQ(again.text().find("Program does not wait"), std::string::npos);
    }
}

TEST_F(Blitter, IdleCyclesForTheCpuUnderBltpri)
{
    const struct {
        uint16_t bltcon0;
        int after;   // colour clocks since the start
        int idle;
    } cases[] = {
        {0x0100, 10, 5},   // D: idle, D
        {0x0900, 10, 1},   // A D: only the start-up's idle cycle
        {0x0F00, 12, 1},   // A B C D
        {0x0200, 9, 6},    // C: idle, C, idle
    };
    write(0x096, 0x8400);
    for (const auto &c : cases) {
        write_all({{0x040, c.bltcon0}, {0x042, 0}});
        write(0x058, (10 << 6) | 10);
        EXPECT_TRUE(m68k.special_flags & CPU_WAITS_FOR_BLITTER);
        cycle_clock += static_cast<uint32_t>(c.after) * 512;
        EXPECT_EQ(blitter_nasty_wait(), c.idle) << std::hex << c.bltcon0;
        EXPECT_EQ(blitter_nasty_wait(), 0) << "counted once";
        blitter_reset();
        EXPECT_FALSE(m68k.special_flags & CPU_WAITS_FOR_BLITTER);
    }
    write(0x096, 0x0400);
    write(0x058, (1 << 6) | 1);
    EXPECT_FALSE(m68k.special_flags & CPU_WAITS_FOR_BLITTER);
}

TEST_F(Blitter, BitplaneSlowdown)
{
    const struct {
        int start, end, unit, free_per_unit;
        int late;
    } cases[] = {
        {0x38, 0x38 + 32, 8, 0, 32},   // 4 units of 8, the A-D pattern busy throughout
        {0x38, 0x38 + 32, 8, 4, 16},
        {0x38, 0x38 + 24, 8, 0, 24},   // 3 units
        {0x38, 0x38 + 32, 8, 8, 0},
        {0x38, 0x30, 8, 0, 0},         // the fetch ends before it starts: no units
        {0x38, 0x38 + 24, 0, 0, 0},
        {-1, 0x38, 8, 0, 0},
    };
    for (const auto &c : cases) {
        copy_blit(10, 4);
        blit_slowdown(c.start, c.end, c.unit, c.free_per_unit);
        EXPECT_EQ(finish(), 80 + c.late) << c.start << " " << c.end << " " << c.unit;
    }
}

// The line end hands the slowdown the line's last fetch position less 16 << fetchmode, the
// fetch mode being 0, 1, 1, 2 for FMODE 0-3. An A-D copy of 150 words (300 colour clocks)
// started at a line start beside eight lores planes meets one line end before it is due and
// is late by what that line's fetch costs it.
TEST_F(Blitter, TheLineEndsSlowdownTakesTheFetchModesWordWidth)
{
    const struct {
        uint16_t fmode;
        int fetchmode;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}};
    chip_start_up_once();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fmode);
        fresh_display(CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE | CHIPSET_AGA);
        write(0x1FC, c.fmode);
        write(0x100, 0x0210);   // eight lores planes
        write(0x096, 0x8340);   // DMAEN, BPLEN and BLTEN
        run_to_line(0x40);
        copy_blit(50, 3);
        ASSERT_EQ(current_hpos(), 0);
        // The line's fetch, as the line end sees it.
        beam_to(static_cast<int>(beam.cck_per_line) - 1);
        int first, last, unit, free_per_unit;
        bitplane_line_fetch_info(&first, &last, &unit, &free_per_unit);
        ASSERT_GT(unit, 0);
        const int end = last - (16 << c.fetchmode);
        const int units = unit + end - first - 1 > 0 ? (unit + end - first - 1) / unit : 0;
        // The A-D pattern is busy in both of its 2 cycles.
        const int need = unit * units * 2 / 2, have = units * free_per_unit;
        const int late = have < need ? need - have : 0;
        EXPECT_GT(units, 0);
        EXPECT_EQ(finish() + static_cast<int>(beam.cck_per_line) - 1, 300 + late);
        write(0x096, 0x0100);
    }
}

TEST_F(Blitter, LineBlitWithOddWidthEndsAtOnce)
{
    LogCapture log;
    write_all({{0x040, 0x0BCA}, {0x042, 0x0001}});
    write(0x058, (20 << 6) | 3);
    EXPECT_EQ(blt.blitter_state, 0);
    EXPECT_FALSE(event_table[EV_BLITTER].active);
    EXPECT_TRUE(irq_dma.intreq & INTF_BLIT);
    EXPECT_NE(log.text().find("weird hblitsize in linemode: 3 vsize=20"), std::string::npos);
}

TEST_F(Blitter, OutOfRangeSizesAreClamped)
{
    const struct {
        int h, v;
        int h_used, v_used;
    } cases[] = {{5000, 3, 2048, 3}, {2, -4, 2, 0}, {-7, 2, 0, 2}, {1, 0x40000, 1, 0x8000}};
    for (const auto &c : cases) {
        blt.bltcon0 = 0x0100;
        blt.bltcon1 = 0;
        blt.blitter_state = 3;
        blit_setup(3);
        blit_info.hblitsize = c.h;
        blit_info.vblitsize = c.v;
        blt.bltdpt = 0;
        blit_whole();
        EXPECT_EQ(blit_info.hblitsize, c.h_used);
        EXPECT_EQ(blit_info.vblitsize, c.v_used);
        EXPECT_EQ(blt.blitter_state, 0);
        for (int i = 0; i < BLIT_MAX_WIDTH; i++)
            ASSERT_EQ(blit_mask_table[i], 0xFFFFu);
    }
}

// ---- Line mode ---------------------------------------------------------------------------

constexpr int ROW_BYTES = 40, ROWS = 100;

struct line_request {
    int x1, y1, x2, y2;
    uint16_t minterm = 0xCA;
    uint16_t channels = 0x0B00;   // A, C and D
    uint16_t extra_con1 = 0;      // SING
    uint16_t texture = 0xFFFF;
    int b_shift = 0;
};

// The pixels of a line, plotted one at a time with the same error rule the blitter uses:
// with the error term at 0 or above a pixel takes a minor step too. single keeps only the
// first pixel of each row; texture_bit tells which pixels the texture draws.
std::vector<uint8_t> reference_line(const line_request &l, bool single)
{
    std::vector<uint8_t> bitmap(ROW_BYTES * ROWS);
    int dx = std::abs(l.x2 - l.x1), dy = std::abs(l.y2 - l.y1);
    int sx = l.x2 < l.x1 ? -1 : 1, sy = l.y2 < l.y1 ? -1 : 1;
    bool xmajor = dx >= dy;
    int lmaj = xmajor ? dx : dy, smin = xmajor ? dy : dx;
    int err = 4 * smin - 2 * lmaj;
    int x = l.x1, y = l.y1;
    bool row_has_dot = false;
    uint16_t texture = static_cast<uint16_t>((l.texture >> l.b_shift) | (l.texture << ((16 - l.b_shift) & 15)));
    for (int i = 0; i <= lmaj; i++) {
        bool draw = texture & 1;
        if (!(single && row_has_dot) && draw)
            bitmap[y * ROW_BYTES + x / 8] ^= static_cast<uint8_t>(0x80 >> (x & 7));
        row_has_dot = true;
        texture = static_cast<uint16_t>((texture << 1) | (texture >> 15));
        if (err >= 0) {
            if (xmajor)
                y += sy;
            else
                x += sx;
            err += 4 * (smin - lmaj);
            if (xmajor)
                row_has_dot = false;
        } else {
            err += 4 * smin;
        }
        if (xmajor) {
            x += sx;
        } else {
            y += sy;
            row_has_dot = false;
        }
    }
    return bitmap;
}

class BlitterLine : public Blitter {
protected:
    // Starts the line blit of l into the bitmap at LINEBUF and runs it to its end.
    static void draw(const line_request &l)
    {
        int dx = std::abs(l.x2 - l.x1), dy = std::abs(l.y2 - l.y1);
        bool xmajor = dx >= dy;
        int lmaj = xmajor ? dx : dy, smin = xmajor ? dy : dx;
        uint16_t octant;
        if (xmajor)
            octant = static_cast<uint16_t>(0x10 | (l.y2 < l.y1 ? 0x08 : 0) | (l.x2 < l.x1 ? 0x04 : 0));
        else
            octant = static_cast<uint16_t>((l.x2 < l.x1 ? 0x08 : 0) | (l.y2 < l.y1 ? 0x04 : 0));
        int err = 4 * smin - 2 * lmaj;
        uint32_t start = LINEBUF + static_cast<uint32_t>(l.y1 * ROW_BYTES + (l.x1 / 16) * 2);
        write_all({{0x040, static_cast<uint16_t>(((l.x1 & 15) << 12) | l.channels | l.minterm)},
                   {0x042, static_cast<uint16_t>((l.b_shift << 12) | octant | l.extra_con1 | (err < 0 ? 0x40 : 0) | 1)},
                   {0x044, 0xFFFF}, {0x046, 0xFFFF}, {0x060, ROW_BYTES}, {0x066, ROW_BYTES},
                   {0x062, static_cast<uint16_t>(4 * smin)}, {0x064, static_cast<uint16_t>(4 * (smin - lmaj))},
                   {0x074, 0x8000}, {0x072, l.texture}});
        pointer(0x050, static_cast<uint32_t>(err));
        pointer(0x048, start);
        pointer(0x054, start);
        write(0x058, static_cast<uint16_t>(((lmaj + 1) << 6) | 2));
        ASSERT_GE(finish(), 0);
    }
    static std::vector<uint8_t> bitmap() { return std::vector<uint8_t>(mem.chip_ram + LINEBUF, mem.chip_ram + LINEBUF + ROW_BYTES * ROWS); }
    static void clear() { std::memset(mem.chip_ram + LINEBUF, 0, ROW_BYTES * ROWS); }
};

std::string picture(const std::vector<uint8_t> &b)
{
    std::string s;
    for (int y = 0; y < ROWS; y++) {
        bool any = false;
        for (int x = 0; x < ROW_BYTES; x++)
            any |= b[y * ROW_BYTES + x] != 0;
        if (!any)
            continue;
        s += std::to_string(y) + ": ";
        for (int x = 0; x < ROW_BYTES * 8; x++)
            s += (b[y * ROW_BYTES + x / 8] & (0x80 >> (x & 7))) ? '#' : '.';
        s += "\n";
    }
    return s;
}

TEST_F(BlitterLine, EightOctants)
{
    const struct {
        int dx, dy;
    } ends[] = {{30, 10}, {10, 30}, {-10, 30}, {-30, 10}, {-30, -10}, {-10, -30}, {10, -30}, {30, -10},
                {25, 25}, {-25, 25}, {17, 0}, {0, -17}, {1, 0}, {-33, -1}};
    for (const auto &e : ends) {
        clear();
        line_request l{150, 50, 150 + e.dx, 50 + e.dy};
        draw(l);
        EXPECT_EQ(picture(bitmap()), picture(reference_line(l, false))) << e.dx << "," << e.dy;
        EXPECT_FALSE(dmaconr() & DMAF_BZERO);
        EXPECT_TRUE(irq_dma.intreq & INTF_BLIT);
    }
}

TEST_F(BlitterLine, SingleDotPerRowForFills)
{
    const struct {
        int dx, dy;
    } ends[] = {{30, 10}, {-30, -10}, {10, 30}, {-40, 3}};
    for (const auto &e : ends) {
        clear();
        line_request l{150, 50, 150 + e.dx, 50 + e.dy};
        l.minterm = 0x4A;   // A XOR C with a solid texture
        l.extra_con1 = 0x02;
        draw(l);
        EXPECT_EQ(picture(bitmap()), picture(reference_line(l, true))) << e.dx << "," << e.dy;
    }
}

TEST_F(BlitterLine, Textures)
{
    const struct {
        uint16_t texture;
        int b_shift;
    } cases[] = {{0xAAAA, 0}, {0xAAAA, 1}, {0xF0F0, 3}, {0xFFFF, 7}, {0x0001, 0}};
    for (const auto &c : cases) {
        clear();
        line_request l{20, 10, 60, 22};
        l.texture = c.texture;
        l.b_shift = c.b_shift;
        draw(l);
        EXPECT_EQ(picture(bitmap()), picture(reference_line(l, false))) << std::hex << c.texture << " " << c.b_shift;
    }
    // 0xAAAA unshifted: pixel 0 off, pixel 1 on, and so on along the line.
    clear();
    line_request l{0, 0, 7, 0};
    l.texture = 0xAAAA;
    draw(l);
    EXPECT_EQ(mem.chip_ram[LINEBUF], 0x55);
}

TEST_F(BlitterLine, WithoutTheCEnableNothingIsReadOrWritten)
{
    line_request with_c{40, 40, 70, 52};
    clear();
    draw(with_c);
    const uint32_t c_after = blt.bltcpt, a_after = blt.bltapt;
    const int bit_after = blt.line_bit;

    std::memset(mem.chip_ram + LINEBUF, 0x5A, ROW_BYTES * ROWS);
    const auto before = bitmap();
    write(0x070, 0x0000);   // BLTCDAT: the minterm sees this C for every pixel
    line_request no_c = with_c;
    no_c.channels = 0x0900;   // A and D only
    draw(no_c);
    EXPECT_EQ(bitmap(), before);
    EXPECT_EQ(blit_info.cdat, 0) << "C was never read";
    EXPECT_EQ(blt.bltcpt, c_after);
    EXPECT_EQ(blt.bltapt, a_after);
    EXPECT_EQ(blt.line_bit, bit_after);
    EXPECT_FALSE(dmaconr() & DMAF_BZERO) << "the pixels still count";
    // A line that produces only zero words leaves BZERO set.
    no_c.texture = 0;
    draw(no_c);
    EXPECT_TRUE(dmaconr() & DMAF_BZERO);
}

TEST_F(BlitterLine, DEndsAtTheAdvancedC)
{
    const struct {
        int x2;
        uint32_t c_end;   // bytes from the start word
        int bit_end;
        uint8_t byte1, byte2;
    } cases[] = {
        {15, ROW_BYTES + 2, 0, 0x01, 0x00},   // one pixel; its step goes down (error 0) and right
        {16, 2, 1, 0x01, 0x80},               // two pixels, the second in the next word
    };
    for (const auto &c : cases) {
        clear();
        line_request l{15, 5, c.x2, 5};
        draw(l);
        const uint32_t row = LINEBUF + 5 * ROW_BYTES;
        EXPECT_EQ(mem.chip_ram[row + 1], c.byte1);
        EXPECT_EQ(mem.chip_ram[row + 2], c.byte2);
        EXPECT_EQ(blt.bltcpt, row + c.c_end);
        EXPECT_EQ(blt.bltdpt, blt.bltcpt);
        EXPECT_EQ(blt.line_bit, c.bit_end);
    }
}

} // namespace

// ==== On the whole chipset, its host display calls recorded (chipset_calls_fixture.h) ====

namespace {

using BlitterSlowdown = ChipsetCalls;

TEST_F(BlitterSlowdown, OnBusyDisplayLines)
{
    // The bitplanes fetch from DDFSTRT 0x38 to 0xD8 (DDFSTOP 0xD0) in units of 8 colour
    // clocks. Less 16 at the end, that is 18 units; an A-to-D blit is busy in both of its 2
    // cycles, so it needs 144 of them and has 18 x the free colour clocks per unit: four
    // lores planes leave 4 free of 8, one plane 7; in hires a unit holds the 4-clock pattern
    // twice, so two hires planes leave 2 x 2 free, four none.
    const struct {
        uint16_t bplcon0;
        int free_per_unit;
        uint32_t delay;
    } cases[] = {{0x4200, 4, 72}, {0x1200, 7, 18}, {0xA200, 4, 72}, {0xC200, 0, 144}};
    current_prefs.blitter_cycle_exact = 0;
    drawing.frame_skip_count = 0;
    bpl.fmode = 0;
    const uint64_t line = static_cast<uint64_t>(beam.cck_per_line) * 512;
    // At a line's start: the display's registers, then 3 rows of 50 words from 0x3000 to
    // 0x4000: 300 colour clocks, past the line's end.
    auto start_blit = [](uint16_t con0) {
        run_to_line_end();
        lores_display(0);
        custom_reg_bank.wput(0xDFF100, con0);
        blt.bltapt = 0x3000;
        blt.bltdpt = 0x4000;
        custom_reg_bank.wput(0xDFF040, 0x09F0);
        custom_reg_bank.wput(0xDFF058, (3 << 6) | 50);
        ASSERT_EQ(blt.blitter_state, 3);
        ASSERT_EQ(blitter_time_to_finish(), 300u * 512);
    };
    irq_dma.dmacon = DMAF_DMAEN | DMAF_BPLEN | DMAF_BLTEN;
    for (const auto &c : cases) {
        for (int open = 1; open >= 0; open--) {
            start_blit(c.bplcon0);
            bpl.display_window_open = open;
            irq_dma.intreq = 0;
            run_to_line_end();
            if (open) {
                int first, last, unit, free_per_unit;
                bitplane_line_fetch_info(&first, &last, &unit, &free_per_unit);
                EXPECT_EQ(first, 0x38) << std::hex << c.bplcon0;
                EXPECT_EQ(last, 0xD8) << std::hex << c.bplcon0;
                EXPECT_EQ(unit, 8) << std::hex << c.bplcon0;
                EXPECT_EQ(free_per_unit, c.free_per_unit) << std::hex << c.bplcon0;
            }
            // The line's end keeps the due time; the delay is added when it comes.
            ASSERT_EQ(blitter_time_to_finish(), 300u * 512 - line) << open;
            advance_event_clock(static_cast<uint32_t>(300u * 512 - line));
            if (open) {
                EXPECT_NE(blt.blitter_state, 0) << std::hex << c.bplcon0;
                EXPECT_EQ(blitter_time_to_finish(), c.delay * 512) << std::hex << c.bplcon0;
                EXPECT_EQ(irq_dma.intreq & INTF_BLIT, 0);
                advance_event_clock(c.delay * 512);
            }
            EXPECT_EQ(blt.blitter_state, 0) << std::hex << c.bplcon0 << " " << open;
            EXPECT_EQ(irq_dma.intreq & INTF_BLIT, INTF_BLIT) << open;
            EXPECT_EQ(blitter_time_to_finish(), 0u) << open;
        }
    }
    // The line without bitplane DMA adds no delay either.
    irq_dma.dmacon = DMAF_DMAEN | DMAF_BLTEN;
    start_blit(0x4200);
    bpl.display_window_open = 1;
    irq_dma.intreq = 0;
    run_to_line_end();
    advance_event_clock(static_cast<uint32_t>(300u * 512 - line));
    EXPECT_EQ(blt.blitter_state, 0);
    EXPECT_EQ(irq_dma.intreq & INTF_BLIT, INTF_BLIT);
    bpl.display_window_open = 0;
}

}   // namespace
