// Case tables for the other 68020-and-up integer handlers: MULL and DIVL with 32- and 64-bit
// operands, TRAPcc, PACK and UNPK, LINK.L, EXTB.L, the extra forms of TST and CMPI, and the
// 68040's cache and MMU groups.
#include <gtest/gtest.h>

#include "handler_test_support.h"

using namespace handler_test;

namespace {

// The X flag sits apart from the other condition codes, at bit 21 of `m68k.x_flag`. Tests plant it
// there and read it back through `x_bit()` as 0 or 1, to show that an instruction which must leave
// X alone does so.
constexpr uint32_t X_SET = 1u << 21;
using accesses_t = std::vector<bank_access>;

// ---- long multiply and divide ----

struct muldiv_case {
    const char *what;
    std::vector<uint16_t> words;
    uint32_t d1, d2, d3;        // D1 the source, D2 Dl/Dq, D3 Dh/Dr
    uint32_t flags_before;
    uint32_t want_d2, want_d3, want_flags;
    // `figure` is what `step()` must return divided by 256. `length` is the instruction's size in
    // bytes, extension words included, so a handler that fetches too few or too many words fails
    // on the final PC.
    uint32_t figure, length;
};

// Runs each case with `at_4000` as the long at 0x4000 (and at A0 - 4 for the -(A0) forms), 7
// as the long that (0x10,PC) names, and X set.
template <size_t N> void run_muldiv_cases(const muldiv_case (&cases)[N], uint32_t at_4000)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        machine(2);
        code(c.words);
        put_long(0x4000, at_4000);
        // PC-relative operands of these instructions count from the word after the second
        // instruction word, hence CODE + 4. A base of CODE + 2 would miss the 7.
        put_long(CODE + 4 + 0x10, 7);
        areg(&m68k, 0) = 0x4004;
        dreg(&m68k, 1) = c.d1;
        dreg(&m68k, 2) = c.d2;
        dreg(&m68k, 3) = c.d3;
        // Each case picks its starting flags so that a flag that should be cleared starts set
        // where that matters, and one that should survive can be told from one that is computed.
        m68k.cc_flags = c.flags_before;
        m68k.x_flag = X_SET;
        EXPECT_EQ(step(), c.figure * 256);
        EXPECT_EQ(dreg(&m68k, 2), c.want_d2);
        EXPECT_EQ(dreg(&m68k, 3), c.want_d3);
        EXPECT_EQ(flags(), c.want_flags);
        EXPECT_EQ(x_bit(), 1u);
        EXPECT_EQ(guest_pc(&m68k), CODE + c.length);
    }
}

// N and Z follow the whole 64-bit product even when only 32 bits are stored. 0x10000 x 0x10000
// leaves 0 in D2 but sets V without Z, and 2 x 0x40000000 leaves bit 31 set with N clear. V
// belongs to the 32-bit form: it is set when the product does not fit, which for the signed form
// includes +0x80000000. The low half is stored even on overflow.
TEST(LongMulDiv, MultiplyIn32And64Bits)
{
    // MULU.L D1,D2 is 0x4C01 0x2000; bit 11 signed, bit 10 the 64-bit form with Dh = D3.
    const muldiv_case cases[] = {
        {"MULU.L #0x10000,D2 overflows 32 bits", {0x4C3C, 0x2000, 0x0001, 0x0000}, 0, 0x10000, 0x33, 0, 0, 0x33, V,
         16, 8},
        {"MULS.L D1,D3:D2 gives -1", {0x4C01, 0x2C03}, 1, 0xFFFFFFFF, 0x33, 0, 0xFFFFFFFF, 0xFFFFFFFF, N, 8, 4},
        {"MULU.L D1,D3:D2 of 0xFFFFFFFF squared", {0x4C01, 0x2403}, 0xFFFFFFFF, 0xFFFFFFFF, 0x33, 0, 1, 0xFFFFFFFE, N,
         8, 4},
        {"MULU.L 32 bits with bit 31 set and no overflow: N clear", {0x4C01, 0x2000}, 2, 0x40000000, 0x33, N | Z | V | C,
         0x80000000, 0x33, 0, 8, 4},
        {"MULS.L 32 bits: 0x40000000 x 2 overflows", {0x4C01, 0x2800}, 2, 0x40000000, 0x33, 0, 0x80000000, 0x33, V, 8, 4},
        {"MULS.L 64 bits with Dh = Dl keeps the low half", {0x4C01, 0x2C02}, 3, 0xFFFFFFFE, 0x33, 0, 0xFFFFFFFA, 0x33, N,
         8, 4},
        {"MULU.L 64 bits, zero product", {0x4C01, 0x2403}, 5, 0, 0x33, 0, 0, 0, Z, 8, 4},
        {"MULS.L (0x4000).L,D2", {0x4C39, 0x2800, 0x0000, 0x4000}, 0, 3, 0x33, 0, 0xFFFFFFFA, 0x33, N, 24, 8},
        {"MULU.L (0x10,PC),D2: base after the second word", {0x4C3A, 0x2000, 0x0010}, 0, 3, 0x33, 0, 0x15, 0x33, 0,
         20, 6},
        {"MULS.L -(A0),D3:D2", {0x4C20, 0x2C03}, 0, 3, 0x33, 0, 0xFFFFFFFA, 0xFFFFFFFF, N, 18, 4},
    };
    // The long at 0x4000 is -2 here, so the signed memory cases multiply 3 by it and get -6,
    // 0xFFFFFFFA, with 0xFFFFFFFF as the high half in the 64-bit form.
    run_muldiv_cases(cases, 0xFFFFFFFE);
}

// A quotient that does not fit leaves both registers as they were, sets N and V, clears C and
// keeps the old Z. The signed limits are uneven: -2^32 / 2 = -2^31 fits, while -2^32 / -2 = 2^31
// does not. Remainders take the dividend's sign, so -7 / 2 gives -3 and -1. When Dq and Dr name
// the same register, the quotient is what remains: 7 / 2 leaves 3, not 1.
TEST(LongMulDiv, DivideIn32And64Bits)
{
    // DIVU.L D1,D2 is 0x4C41 0x2002 (Dq = Dr = D2); Dr = D3 is 0x2003.
    const muldiv_case cases[] = {
        {"DIVU.L D1,D3:D2 of 2^32 by 2", {0x4C41, 0x2403}, 2, 0, 1, 0, 0x80000000, 0, N, 8, 4},
        {"DIVU.L 64 bits, quotient 2^32 overflows", {0x4C41, 0x2403}, 2, 0, 2, Z | C, 0, 2, N | Z | V, 8, 4},
        {"DIVSL.L D1,D3:D2 of -7 by 2", {0x4C41, 0x2803}, 2, 0xFFFFFFF9, 0x33, 0, 0xFFFFFFFD, 0xFFFFFFFF, N, 8, 4},
        {"DIVS.L #-1,D2 of 0x80000000 overflows", {0x4C7C, 0x2802, 0xFFFF, 0xFFFF}, 0, 0x80000000, 0x33, 0,
         0x80000000, 0x33, N | V, 16, 8},
        {"DIVS.L 64 bits of -7 by 2", {0x4C41, 0x2C03}, 2, 0xFFFFFFF9, 0xFFFFFFFF, 0, 0xFFFFFFFD, 0xFFFFFFFF, N, 8, 4},
        {"DIVS.L 64 bits of -2^32 by 2", {0x4C41, 0x2C03}, 2, 0, 0xFFFFFFFF, 0, 0x80000000, 0, N, 8, 4},
        {"DIVS.L 64 bits, quotient 2^31 overflows", {0x4C41, 0x2C03}, 0xFFFFFFFE, 0, 0xFFFFFFFF, Z, 0, 0xFFFFFFFF,
         N | V | Z, 8, 4},
        {"DIVU.L with Dq = Dr keeps the quotient", {0x4C41, 0x2002}, 2, 7, 0x33, 0, 3, 0x33, 0, 8, 4},
        {"DIVUL.L D1,D3:D2 of 100 by 7", {0x4C41, 0x2003}, 7, 100, 0x33, 0, 14, 2, 0, 8, 4},
        {"DIVU.L with a zero quotient", {0x4C41, 0x2003}, 7, 3, 0x33, N | V, 0, 3, Z, 8, 4},
        {"DIVU.L (0x4000).L,D2", {0x4C79, 0x2003, 0x0000, 0x4000}, 0, 0xFFFFFFFF, 0x33, 0, 0x7FFFFFFF, 1, 0, 24, 8},
    };
    // The divisor at 0x4000 is 2, so the memory case splits 0xFFFFFFFF into quotient 0x7FFFFFFF
    // and remainder 1.
    run_muldiv_cases(cases, 2);
}

// The stacked PC must already lie past every extension word when the zero is found, or RTE would
// resume inside the instruction. The cases therefore vary the length from 4 to 8 bytes, with
// addressing modes that fetch extra words of their own. The destination registers and the
// condition codes must come through untouched.
TEST(LongMulDiv, DivisionByZeroStacksTheNextPcAndTheInstructionsAddress)
{
    const struct {
        const char *what;
        std::vector<uint16_t> words;
        uint32_t figure, length;
    } cases[] = {
        {"DIVU.L D1,D2", {0x4C41, 0x2003}, 8, 4},
        {"DIVS.L #0,D3:D2", {0x4C7C, 0x2C03, 0x0000, 0x0000}, 16, 8},
        // ([0x10,A0],D4.W): the pointer at A0 + 0x10, plus D4.
        {"DIVS.L ([0x10,A0],D4.W),D2 full format", {0x4C70, 0x2802, 0x4125, 0x0010}, 22, 8},
        {"DIVU.L (2,PC,D4.W),D2 brief", {0x4C7B, 0x2002, 0x4002}, 22, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        machine(2);
        code(c.words);
        areg(&m68k, 0) = 0x4000;
        // The full-format case reads its pointer at 0x4000 + 0x10, gets 0x5000 and adds the 0x10
        // in D4. The divisor is thus the long at 0x5010, which is zero.
        put_long(0x4010, 0x5000);
        dreg(&m68k, 1) = 0;
        dreg(&m68k, 2) = 0x1234;
        dreg(&m68k, 3) = 0x5678;
        dreg(&m68k, 4) = 0x10;   // (2,PC,D4.W) reads at CODE + 4 + 2 + 0x10, which is 0
        m68k.cc_flags = N | C;
        m68k.x_flag = X_SET;
        EXPECT_EQ(step(), c.figure * 256);
        ASSERT_EQ(guest_pc(&m68k), handler_of(5));
        frame f = stacked();
        EXPECT_EQ(f.pc, CODE + c.length);
        // Format 2 in the top four bits, and the vector's byte offset, 5 x 4 = 0x14, in the low
        // twelve. This format adds a long after the format word, read here as `third`.
        EXPECT_EQ(f.format, 0x2000u + 5 * 4);
        EXPECT_EQ(f.third, CODE);
        EXPECT_EQ(f.sr & 0x1F, 0x10u | 0x08u | 0x01u);   // X, N and C as they were
        EXPECT_EQ(dreg(&m68k, 2), 0x1234u);
        EXPECT_EQ(dreg(&m68k, 3), 0x5678u);
    }
}

// ---- TRAPcc ----

TEST(Trapcc, TrapsOnATrueConditionWithTheNextInstructionsAddress)
{
    // The condition is bits 11-8 of the opcode, and the low three bits choose a word operand (2),
    // a long operand (3) or none (4). The operand is never used as data, but it must be skipped
    // whether or not the trap is taken, and the figure is the same in both outcomes.
    const struct {
        const char *what;
        std::vector<uint16_t> words;
        uint32_t ccr;   // X N Z V C in the SR's low byte
        bool traps;
        uint32_t figure;
    } cases[] = {
        {"TRAPT", {0x50FC}, 0x00, true, 4},
        {"TRAPF", {0x51FC}, 0x1F, false, 4},
        {"TRAPT.W", {0x50FA, 0x1234}, 0x00, true, 8},
        {"TRAPF.W", {0x51FA, 0x1234}, 0x00, false, 8},
        {"TRAPEQ.L, Z set", {0x57FB, 0x1234, 0x5678}, 0x04, true, 12},
        {"TRAPEQ.L, Z clear", {0x57FB, 0x1234, 0x5678}, 0x00, false, 12},
        {"TRAPHI, C set", {0x52FC}, 0x01, false, 4},
        {"TRAPHI, C and Z clear", {0x52FC}, 0x10, true, 4},
        {"TRAPCS.W", {0x55FA, 0x0000}, 0x01, true, 8},
        {"TRAPLT, N without V", {0x5DFC}, 0x08, true, 4},
        {"TRAPGE, N and V", {0x5CFC}, 0x0A, true, 4},
        {"TRAPGT, Z set", {0x5EFC}, 0x04, false, 4},
        {"TRAPLE, Z set", {0x5FFC}, 0x04, true, 4},
        {"TRAPVS.L", {0x59FB, 0x0000, 0x0000}, 0x02, true, 12},
        {"TRAPPL, N set", {0x5AFC}, 0x08, false, 4},
    };
    for (int cpu : {2, 4})
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "cpu " << cpu << ", " << c.what);
            machine(cpu, 0x2700 | c.ccr);
            code(c.words);
            // Every word in the case belongs to the instruction, so the word count gives the
            // address that follows it: three words for the .L form make CODE + 6.
            uint32_t next = CODE + 2 * static_cast<uint32_t>(c.words.size());
            EXPECT_EQ(step(), c.figure * 256);
            if (!c.traps) {
                EXPECT_EQ(guest_pc(&m68k), next);
                // An untaken trap must push nothing, so A7 is still at its starting value.
                EXPECT_EQ(areg(&m68k, 7), SSP);
                continue;
            }
            ASSERT_EQ(guest_pc(&m68k), handler_of(7));
            frame f = stacked();
            EXPECT_EQ(f.pc, next);
            EXPECT_EQ(f.format, 0x2000u + 7 * 4);
            EXPECT_EQ(f.third, next);
            EXPECT_EQ(f.sr, 0x2700u | c.ccr);
        }
}

// The first step takes the trap and the second runs the RTE placed at the handler. A format 2
// frame is 12 bytes, so RTE has to look at the format word to drop the extra long. Removing just
// the 8 bytes of a format 0 frame would leave A7 at SSP - 4.
TEST(Trapcc, ReturningWithRteContinuesAfterTheTrapcc)
{
    machine(2);
    code({0x50FB, 0x0000, 0x0000, 0x4E71});   // TRAPT.L, NOP
    flat_ram_put_word(handler_of(7), 0x4E73);
    step();
    step();
    EXPECT_EQ(guest_pc(&m68k), CODE + 6);
    EXPECT_EQ(areg(&m68k, 7), SSP);
}

// ---- PACK and UNPK ----

struct pack_case {
    const char *what;
    std::vector<uint16_t> words;
    std::vector<std::pair<uint32_t, uint8_t>> memory;
    // The address registers are compared for the memory forms alone. In the register rows these
    // values are just the starting ones.
    uint32_t want_d1, want_d2, want_a0, want_a1, want_a7;
    accesses_t want;
};

TEST(PackUnpk, RegisterAndMemoryFormsLeaveTheFlags)
{
    // D0 = 0xFFFF3132, D1 = 0xAABBCC12, D2 = 0x55556666; A0 = 0x4002, A1 = 0x5000.
    constexpr uint32_t B = 0x5000;
    // PACK adds the adjustment to a 16-bit value, then joins bits 11-8 and 3-0: 0x3132 + 0xFFFF
    // wraps to 0x3131 and packs to 0x11. UNPK spreads the digits first and adds afterwards: 0x12
    // becomes 0x0102, and + 0x3030 gives 0x3132. The register forms replace just the low byte
    // (PACK) or low word (UNPK) of the destination. Byte steps through A7 move it by 2 to keep it
    // even, so two of them take 4.
    const pack_case cases[] = {
        {"PACK D0,D1,#0", {0x8340, 0x0000}, {}, 0xAABBCC12, 0x55556666, 0x4002, B, SSP, {}},
        {"PACK D0,D1,#0xFFFF carries into the digits", {0x8340, 0xFFFF}, {}, 0xAABBCC11, 0x55556666, 0x4002, B, SSP, {}},
        {"UNPK D1,D2,#0x3030", {0x8581, 0x3030}, {}, 0xAABBCC12, 0x55553132, 0x4002, B, SSP, {}},
        {"UNPK D1,D2,#0xFEFE wraps at 16 bits", {0x8581, 0xFEFE}, {}, 0xAABBCC12, 0x55550000, 0x4002, B, SSP, {}},
        {"PACK -(A0),-(A1),#0: low byte first", {0x8348, 0x0000}, {{0x4000, 0x34}, {0x4001, 0x35}}, 0xAABBCC12,
         0x55556666, 0x4000, B - 1, SSP,
         {{'r', 1, 0x4001, 0x35}, {'r', 1, 0x4000, 0x34}, {'w', 1, B - 1, 0x45}}},
        {"UNPK -(A0),-(A1),#0x3030: low byte written first", {0x8388, 0x3030}, {{0x4001, 0x12}}, 0xAABBCC12,
         0x55556666, 0x4001, B - 2, SSP,
         {{'r', 1, 0x4001, 0x12}, {'w', 1, B - 1, 0x32}, {'w', 1, B - 2, 0x31}}},
        {"PACK -(A7),-(A1): A7 steps 2 twice", {0x834F, 0x0000}, {{SSP - 4, 0x01}, {SSP - 2, 0x02}}, 0xAABBCC12,
         0x55556666, 0x4002, B - 1, SSP - 4,
         {{'r', 1, SSP - 2, 0x02}, {'r', 1, SSP - 4, 0x01}, {'w', 1, B - 1, 0x12}}},
        {"UNPK -(A0),-(A7): A7 steps 2 twice", {0x8F88, 0x0000}, {{0x4001, 0x47}}, 0xAABBCC12, 0x55556666, 0x4001, B,
         SSP - 4, {{'r', 1, 0x4001, 0x47}, {'w', 1, SSP - 2, 0x07}, {'w', 1, SSP - 4, 0x04}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // N, Z, V, C and X all start set, so an instruction that clears or recomputes one of them
        // is caught.
        machine(2, 0x271F);
        code(c.words);
        for (const auto &[addr, byte] : c.memory)
            put_byte(addr, byte);
        dreg(&m68k, 0) = 0xFFFF3132;
        dreg(&m68k, 1) = 0xAABBCC12;
        dreg(&m68k, 2) = 0x55556666;
        areg(&m68k, 0) = 0x4002;
        areg(&m68k, 1) = B;
        uint32_t x_before = m68k.x_flag;
        // Logging starts once the operands are in place. The order of entries matters in the
        // comparison, and the register forms must produce none at all.
        log_accesses();
        EXPECT_EQ(step(), 8u * 256);
        EXPECT_EQ(accesses, c.want);
        EXPECT_EQ(dreg(&m68k, 1), c.want_d1);
        EXPECT_EQ(dreg(&m68k, 2), c.want_d2);
        // Bit 3 of the opcode marks the -(An),-(An) form.
        if ((c.words[0] & 0x0008) != 0) {
            EXPECT_EQ(areg(&m68k, 0), c.want_a0);
            EXPECT_EQ(areg(&m68k, 1), c.want_a1);
            EXPECT_EQ(areg(&m68k, 7), c.want_a7);
        }
        EXPECT_EQ(flags(), NZVC);
        EXPECT_EQ(m68k.x_flag, x_before);
        EXPECT_EQ(guest_pc(&m68k), CODE + 4);
    }
}

// ---- LINK.L and EXTB.L ----

TEST(LinkLong, PushesAnAndAddsTheLongDisplacement)
{
    // The first two displacements do not fit in 16 bits, so a handler that read a single word
    // would give a wrong A7. 0x106000 and 0x100000 are what A6 and A0 hold after `machine(2)`.
    // With A7 as the linked register the decrement comes before the push: SSP - 4 is stored, and
    // A7 ends at SSP - 4 + 8 = SSP + 4.
    const struct {
        const char *what;
        uint16_t opcode;
        uint32_t displacement;
        uint32_t pushed, want_an, want_a7;
    } cases[] = {
        {"LINK.L A6,#-0x10000", 0x480E, 0xFFFF0000, 0x106000, SSP - 4, SSP - 4 - 0x10000},
        {"LINK.L A0,#0x12344", 0x4808, 0x00012344, 0x100000, SSP - 4, SSP - 4 + 0x12344},
        {"LINK.L A7,#8 pushes the decreased A7", 0x480F, 8, SSP - 4, SSP + 4, SSP + 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        machine(2);
        code({c.opcode, static_cast<uint16_t>(c.displacement >> 16), static_cast<uint16_t>(c.displacement)});
        EXPECT_EQ(step(), 20u * 256);
        EXPECT_EQ(get_long_at(SSP - 4), c.pushed);
        EXPECT_EQ(areg(&m68k, c.opcode & 7), c.want_an);
        EXPECT_EQ(areg(&m68k, 7), c.want_a7);
        EXPECT_EQ(guest_pc(&m68k), CODE + 6);
    }
}

TEST(ExtbLong, SignExtendsTheLowByteOnEveryTable)
{
    // The upper three bytes of D0 disagree with the expected extension in each row, so they must
    // be replaced and must not affect N or Z.
    const struct {
        uint32_t d0, want, flags;
    } cases[] = {
        {0x12345681, 0xFFFFFF81, N},
        {0xFFFFFF7F, 0x0000007F, 0},
        {0xFFFFFF00, 0x00000000, Z},
    };
    for (int cpu : {0, 2, 3, 4})
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "cpu " << cpu << " " << std::hex << c.d0);
            machine(cpu);
            code({0x49C0});
            dreg(&m68k, 0) = c.d0;
            // V and C start set because EXTB.L has to clear them.
            m68k.cc_flags = V | C;
            EXPECT_EQ(step(), 4u * 256);
            EXPECT_EQ(dreg(&m68k, 0), c.want);
            EXPECT_EQ(flags(), c.flags);
        }
}

// ---- TST and CMPI forms of the 68020 ----

TEST(TstCmpi020, AddressRegisterPcRelativeAndImmediateForms)
{
    // A PC-relative base is the address of the displacement word itself: CODE + 2 for TST, CODE +
    // 4 after a word immediate, CODE + 6 after a long one. The 0x9999 in the CMPI.W row is a decoy
    // at the wrong base. The TST.L row at CODE + 8 has a zero high word and a low word of 1, so
    // both halves must count towards Z. CMPI.B computes 0x7F - 0x80 = 0xFF, which borrows and
    // overflows as signed, giving N, V and C.
    const struct {
        const char *what;
        std::vector<uint16_t> words;
        uint32_t a0;
        std::vector<std::pair<uint32_t, uint16_t>> memory;   // words
        uint32_t want_flags, figure, length;
    } cases[] = {
        {"TST.W A0 tests the low word", {0x4A48}, 0x00018000, {}, N, 4, 2},
        {"TST.W A0 with a zero low word", {0x4A48}, 0x00010000, {}, Z, 4, 2},
        {"TST.L A0", {0x4A88}, 0x80000000, {}, N, 4, 2},
        {"TST.L A0, non-zero", {0x4A88}, 0x00010000, {}, 0, 4, 2},
        {"TST.B #imm takes the low byte", {0x4A3C, 0xFF00}, 0, {}, Z, 12, 4},
        {"TST.B #0x80", {0x4A3C, 0x0080}, 0, {}, N, 12, 4},
        {"TST.W #0", {0x4A7C, 0x0000}, 0, {}, Z, 8, 4},
        {"TST.L #0x80000000", {0x4ABC, 0x8000, 0x0000}, 0, {}, N, 12, 6},
        {"TST.W (0x10,PC)", {0x4A7A, 0x0010}, 0, {{CODE + 2 + 0x10, 0x8000}}, N, 12, 4},
        {"TST.L (4,PC,D1.W)", {0x4ABB, 0x1004}, 0, {{CODE + 2 + 4 + 2, 0x0000}, {CODE + 2 + 4 + 4, 0x0001}}, 0, 18, 4},
        {"CMPI.W #0x1234,(0x10,PC): base after the immediate", {0x0C7A, 0x1234, 0x0010}, 0,
         {{CODE + 4 + 0x10, 0x1234}, {CODE + 2 + 0x10, 0x9999}}, Z, 16, 6},
        {"CMPI.L #1,(0x10,PC)", {0x0CBA, 0x0000, 0x0001, 0x0010}, 0, {{CODE + 6 + 0x10, 0}, {CODE + 8 + 0x10, 0}},
         N | C, 24, 8},
        {"CMPI.B #0x80,(0x10,PC)", {0x0C3A, 0x0080, 0x0010}, 0, {{CODE + 4 + 0x10, 0x7F00}}, N | V | C, 20, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        machine(2);
        code(c.words);
        for (const auto &[addr, word] : c.memory)
            put_word(addr, word);
        areg(&m68k, 0) = c.a0;
        dreg(&m68k, 1) = 2;
        m68k.cc_flags = V | C;
        m68k.x_flag = X_SET;
        EXPECT_EQ(step(), c.figure * 256);
        EXPECT_EQ(flags(), c.want_flags);
        EXPECT_EQ(x_bit(), 1u);
        EXPECT_EQ(areg(&m68k, 0), c.a0);
        EXPECT_EQ(guest_pc(&m68k), CODE + c.length);
    }
}

// ---- the 68040's cache and MMU groups ----

TEST(Cache040, CinvAndCpushArePrivilegedAndOtherwiseDoNothing)
{
    // Privilege is the sole thing that changes the outcome: the scope, the cache selection and the
    // address register make no difference.
    const struct {
        const char *what;
        uint16_t opcode;
        uint32_t sr;
        bool violation;
    } cases[] = {
        {"CINVA both caches, user mode", 0xF4D8, 0x0000, true},
        {"CPUSHL (A0), user mode", 0xF4E8, 0x0000, true},
        {"CINVL data cache (A0)", 0xF448, 0x2700, false},
        {"CINVP instruction cache (A3)", 0xF493, 0x2700, false},
        {"CPUSHA no cache", 0xF438, 0x2700, false},
        {"CPUSHP both caches (A7)", 0xF4F7, 0x2700, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        machine(4, c.sr);
        code({c.opcode});
        cpu_regs before = m68k;
        log_accesses();
        EXPECT_EQ(step(), 4u * 256);
        if (c.violation) {
            ASSERT_EQ(guest_pc(&m68k), handler_of(8));
            // Unlike the divide and TRAPcc frames, this one holds the address of the offending
            // instruction itself, in a format 0 frame whose last word is just the vector offset, 8
            // x 4.
            EXPECT_EQ(stacked().pc, CODE);
            EXPECT_EQ(stacked().format, 8u * 4);
            // In user mode A7 is the user stack pointer, so entering the exception must save it
            // here before the supervisor stack takes over A7.
            EXPECT_EQ(m68k.usp, USP);
        } else {
            EXPECT_EQ(guest_pc(&m68k), CODE + 2);
            EXPECT_EQ(accesses, accesses_t{});
            EXPECT_EQ(areg(&m68k, 7), SSP);
        }
        // Stops before register 15, which is A7 and legitimately changes when the exception
        // switches stacks.
        for (int i = 0; i < 15; i++)
            EXPECT_EQ(m68k.regs[i], before.regs[i]) << "register " << i;
    }
}

// PFLUSH and PTEST are accepted in user mode too, with no privilege violation. Their visible
// effects are a log line carrying the instruction's address and, for PFLUSH, a zeroed `mmusr`.
// Other opcodes of the group go to vector 11 in either mode.
TEST(Mmu040, PflushAndPtestOnlyReportOthersAreLineF)
{
    const struct {
        const char *what;
        uint16_t opcode;
        uint32_t sr;
        const char *message;   // nullptr: line F
    } cases[] = {
        {"PFLUSHA", 0xF518, 0x2700, "PFLUSH @ 00001000\n"},
        {"PFLUSHN (A2) in user mode", 0xF502, 0x0000, "PFLUSH @ 00001000\n"},
        {"PTESTR (A1)", 0xF569, 0x2700, "PTEST @ 00001000\n"},
        {"PTESTW (A0) in user mode", 0xF548, 0x0000, "PTEST @ 00001000\n"},
        {"not an MMU instruction", 0xF5C0, 0x2700, nullptr},
        {"not an MMU instruction, user mode", 0xF580, 0x0000, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        machine(4, c.sr);
        code({c.opcode});
        // A non-zero start value makes PFLUSH's clearing visible and shows that PTEST leaves the
        // register alone.
        cpu_core.mmusr = 0x12345678;
        uint32_t figure;
        std::string log;
        {
            LogCapture capture;
            figure = flat_cpu_step(&m68k);
            // The text is copied out before the capture object goes out of scope, so the checks
            // below can still use it.
            log = capture.text();
        }
        EXPECT_EQ(figure, 4u * 256);
        if (c.message != nullptr) {
            EXPECT_EQ(guest_pc(&m68k), CODE + 2);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            // The second letter tells the two messages apart: F in PFLUSH, T in PTEST.
            if (c.message[1] == 'F') {
                EXPECT_EQ(cpu_core.mmusr, 0u);
            } else {
                EXPECT_EQ(cpu_core.mmusr, 0x12345678u);
            }
        } else {
            ASSERT_EQ(guest_pc(&m68k), handler_of(11));
            EXPECT_EQ(stacked().pc, CODE);
            EXPECT_EQ(stacked().format, 11u * 4);
        }
    }
}

} // namespace
