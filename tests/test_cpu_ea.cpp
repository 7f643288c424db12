// Indexed effective addresses in both extension formats and the 68000 prefetch words.
#include <gtest/gtest.h>

#include "cpu_ea.h"
#include "cpu_test_support.h"

namespace {

TEST(EaBrief, IndexAndDisplacement)
{
    reset_test_cpu(0);
    areg(&m68k, 7) = 0x0001FFF0;   // low word sign-extends to -16
    dreg(&m68k, 2) = 0x00010003;
    const struct {
        uint16_t ext;
        uint32_t base, expect;
    } cases[] = {
        {0xF080, 0x1000, 0x1000 - 128 - 16},    // A7.W, displacement 0x80
        {0xF87F, 0x1000, 0x1000 + 127 + 0x0001FFF0},   // A7.L
        {0x2200, 0x1000, 0x1000 + 3},           // scale bits ignored on the brief decoder
        {0x2300, 0x1000, 0x1000 + 3},           // and so is the full-format bit
        {0x2FFF, 0xFFFFFFFF, 0xFFFFFFFF - 1 + 0x00010003},   // wraps
    };
    for (const auto &c : cases)
        EXPECT_EQ(ea_brief_extension(m68k.regs, c.base, c.ext), c.expect) << std::hex << c.ext;
}

TEST(EaFull, BriefFormatOn68020Scales)
{
    reset_test_cpu(2);
    dreg(&m68k, 2) = 0x1234FFFE;   // low word -2
    uint8_t *before = m68k.pc_host;
    EXPECT_EQ(ea_full_extension(&m68k, 0x1000, 0x2400), 0x1000u - 8);   // D2.W*4
    EXPECT_EQ(ea_full_extension(&m68k, 0x1000, 0x2E10), 0x1000u + 0x10 + 0x1234FFFEu * 8);   // D2.L*8
    EXPECT_EQ(m68k.pc_host, before);
}

TEST(EaFull, SuppressedBaseAndIndexWithLongDisplacement)
{
    reset_test_cpu(2);
    poke32(0x1000, 0x00ABCDEF);
    dreg(&m68k, 0) = 0x100;
    uint8_t *before = m68k.pc_host;
    EXPECT_EQ(ea_full_extension(&m68k, 0x5000, 0x01F0), 0x00ABCDEFu);
    EXPECT_EQ(m68k.pc_host, before + 4);
}

TEST(EaFull, MemoryIndirectForms)
{
    const struct {
        const char *what;
        uint16_t ext;
        uint32_t expect;
        int consumed;
    } cases[] = {
        // base 0x2000, A1 index 0x10 (*2 = 0x20), word base displacement 0x100, outer word 0x8.
        {"post-indexed", 0x9326, 0x00400000 + 0x20 + 0x8, 4},   // ([0x2100],A1*2,8)
        {"pre-indexed", 0x9322, 0x00500000 + 0x8, 4},           // ([0x2120],8)
        {"pre-indexed, no outer", 0x9321, 0x00500000, 2},
        {"post-indexed, long outer", 0x9327, 0x00400000 + 0x20 + 0x00010008, 6},
        {"no indirection, word base disp", 0x9320, 0x2000 + 0x100 + 0x20, 2},
        {"no base displacement", 0x9310, 0x2000 + 0x20, 0},
        {"reserved: index suppressed with post-index", 0x9366, 0x00400000 + 0x8, 4},
    };
    for (const auto &c : cases) {
        reset_test_cpu(2);
        areg(&m68k, 1) = 0x10;
        poke32(0x2100, 0x00400000);
        poke32(0x2120, 0x00500000);
        poke16(0x1000, 0x0100);   // base displacement word
        if (c.ext == 0x9327)
            poke32(0x1002, 0x00010008);
        else
            poke16(0x1002, 0x0008);   // outer displacement word
        uint8_t *before = m68k.pc_host;
        EXPECT_EQ(ea_full_extension(&m68k, 0x2000, c.ext), c.expect) << c.what;
        EXPECT_EQ(m68k.pc_host - before, c.consumed) << c.what;
    }
}

TEST(EaFull, NegativeDisplacementsSignExtend)
{
    reset_test_cpu(2);
    poke16(0x1000, 0xFFF0);
    EXPECT_EQ(ea_full_extension(&m68k, 0x2000, 0x0160), 0x2000u - 16);   // index suppressed, word disp
}

TEST(PrefetchWords, PlainAndCycleExact)
{
    const struct {
        uint32_t pc;
        bool ce;
        uint32_t time;
    } cases[] = {
        {0x001000, false, 0},
        {0x001000, true, 2 * 0x400},      // chip RAM: two granted chip-bus reads
        {0xF80000, true, 2 * 0x400},      // Kickstart ROM: 4 cycles per word
        {0xC00000, true, 2 * 0x400},      // slow RAM range: the chip bus too
        {0xBFE000, true, 0},              // CIAs: plain bank reads
        {0xE00000, true, 2 * 0x400},
        {0xF80000, false, 0},
    };
    for (const auto &c : cases) {
        reset_test_cpu(0, c.pc, true, c.ce);
        poke16(c.pc, 0x1111);
        poke16(c.pc + 2, 0x2222);
        load_prefetch_words(&m68k);
        EXPECT_EQ(m68k.prefetch_op, 0x1111) << std::hex << c.pc;
        EXPECT_EQ(m68k.prefetch_ext, 0x2222) << std::hex << c.pc;
        EXPECT_EQ(cycle_clock, c.time) << std::hex << c.pc;
    }
}

}   // namespace
