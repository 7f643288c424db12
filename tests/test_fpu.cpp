// FPU instructions run through the handler table of the 68020+68881 and 68040 settings on a
// flat RAM: arithmetic, moves in every format, FMOVECR, FMOVEM, the conditional instructions,
// FSAVE/FRESTORE, the unsupported forms, the handlers' figures and the "FPU " chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "flat_ram.h"
#include "fpu.h"
#include "fpu_test_support.h"
#include "newcpu.h"
#include "options.h"
#include "readcpu.h"
#include "support.h"

namespace {

using namespace fpu_test;

const double inf = std::numeric_limits<double>::infinity();
const double nan_value = std::numeric_limits<double>::quiet_NaN();

void poke_long(uint32_t a, uint32_t v) { put_long(a, v); }

// Runs one instruction; answers its figure in cycles.
uint32_t run(std::initializer_list<uint16_t> words)
{
    code(words);
    // The step answers in clock units, 256 to a CPU cycle: 2048 units read as 8 cycles.
    return flat_cpu_step(&m68k) / 256;
}

} // namespace

// ---- arithmetic ----

TEST(FpuArithmetic, RegisterOperationsAgainstTheMathLibrary)
{
    // dst goes into FP0 and src into FP1, and the result replaces FP0. One-operand functions must
    // ignore dst, which is why FMOVE starts with a 9 there. The 1e12 rows need a quotient of
    // 333333333333, more than a 32-bit integer holds: 1e12 leaves 1 after division by 3, and 1e12
    // + 2 leaves 0.
    const struct {
        int opmode;
        double dst, src;
        double expected;
    } cases[] = {
        {0x00, 9, 2.5, 2.5},                       // FMOVE
        {0x02, 0, 0.7, std::sinh(0.7)},            // FSINH
        {0x04, 0, 2, std::sqrt(2.0)},              // FSQRT
        {0x06, 0, 0.5, std::log(1.5)},             // FLOGNP1
        {0x08, 0, 0.5, std::exp(0.5) - 1},         // FETOXM1
        {0x09, 0, 0.5, std::tanh(0.5)},            // FTANH
        {0x0A, 0, 0.5, std::atan(0.5)},            // FATAN
        {0x0C, 0, 0.5, std::asin(0.5)},            // FASIN
        {0x0D, 0, 0.5, 0.5 * std::log(3.0)},       // FATANH
        {0x0E, 0, 1, std::sin(1.0)},               // FSIN
        {0x0F, 0, 1, std::tan(1.0)},               // FTAN
        {0x10, 0, 2, std::exp(2.0)},               // FETOX
        {0x11, 0, 10, 1024},                       // FTWOTOX
        {0x12, 0, 3, 1000},                        // FTENTOX
        {0x14, 0, 10, std::log(10.0)},             // FLOGN
        {0x15, 0, 1000, 3},                        // FLOG10
        {0x16, 0, 8, std::log(8.0) / std::log(2.0)},   // FLOG2
        {0x18, 0, -4, 4},                          // FABS
        {0x19, 0, 0.5, std::cosh(0.5)},            // FCOSH
        {0x1A, 0, 4, -4},                          // FNEG
        {0x1C, 0, 0.5, std::acos(0.5)},            // FACOS
        {0x1D, 0, 1, std::cos(1.0)},               // FCOS
        {0x1E, 0, 8, 3},                           // FGETEXP
        {0x1E, 0, 0.75, -1},
        {0x1E, 0, 0, 0},                           // a zero's exponent is 0
        {0x1F, 0, 12, 1.5},                        // FGETMAN
        {0x20, 7, 2, 3.5},                         // FDIV
        {0x21, 7, 2, 1},                           // FMOD
        {0x21, -7, 2, -1},
        {0x21, 1e12, 3, 1},                        // a quotient beyond 32 bits
        {0x22, 7, 2, 9},                           // FADD
        {0x23, 7, 2, 14},                          // FMUL
        {0x24, 7, 2, 3.5},                         // FSGLDIV
        {0x25, 7, 2, -1},                          // FREM: quotient 3.5 goes to 4
        {0x25, 5, 2, 1},                           // 2.5 goes to the even 2
        {0x25, -7, 2, 1},
        {0x25, 1e12 + 2, 3, 0},
        {0x26, 3, 2, 12},                          // FSCALE
        {0x26, 1, 4, 16},                          // exact powers of two
        {0x26, 3, 53, 3 * 0x1p53},
        {0x26, 1, -3, 0.125},
        {0x26, 1, 0.5, std::sqrt(2.0)},
        {0x27, 7, 2, 14},                          // FSGLMUL
        {0x28, 7, 2, 5},                           // FSUB
        {0x03, 0, -2.7, -2},                       // FINTRZ
        {0x03, 0, 3e9 + 0.5, 3e9},                 // beyond 32 bits
        {0x03, 0, -1e300, -1e300},
        {0x20, 1, 0, inf},                         // no exception: the host's infinity
    };
    // Setting 3 is the 68020 with the 68881, 4 is the 68040, 6 the 68060, and 2 a 68020 without an
    // FPU; the state tests at the end tie these numbers to models.
    fpu_machine(3);
    for (const auto &c : cases) {
        m68k.fp_regs[0] = c.dst;
        m68k.fp_regs[1] = c.src;
        // No row expects 42, so a handler that forgets to record its result is caught. The
        // condition codes are derived from this value.
        m68k.fpu_last_result = 42;
        EXPECT_EQ(run({0xF200, reg_to_reg(1, 0, c.opmode)}), 8u);
        SCOPED_TRACE(testing::Message() << "opmode " << std::hex << c.opmode << " " << c.dst << ", " << c.src);
        // Allows a few units in the last place, because the table may use another formula than the
        // handler, such as exp(0.5) - 1. The recorded result below must match the register
        // exactly.
        EXPECT_DOUBLE_EQ(m68k.fp_regs[0], c.expected);
        EXPECT_EQ(m68k.fpu_last_result, m68k.fp_regs[0]);
        EXPECT_EQ(m68k.fp_regs[1], c.src);
        EXPECT_EQ(guest_pc(&m68k), CODE + 4);
    }
}

TEST(FpuArithmetic, FintLeavesTheConditionAndFintrzSetsIt)
{
    fpu_machine(3);
    m68k.fpcr = 0x10;   // toward zero
    m68k.fp_regs[1] = -3.7;
    // FINT must leave this 5.0 alone, so a conditional instruction after it still judges the
    // operation before it.
    m68k.fpu_last_result = 5.0;
    run({0xF200, reg_to_reg(1, 0, 0x01)});
    EXPECT_EQ(m68k.fp_regs[0], -3.0);
    EXPECT_EQ(m68k.fpu_last_result, 5.0);
    m68k.fpcr = 0;   // FINTRZ ignores the mode
    run({0xF200, reg_to_reg(1, 2, 0x03)});
    // Mode 0 rounds to nearest and would turn -3.7 into -4; getting -3 proves that FINTRZ
    // truncates by itself.
    EXPECT_EQ(m68k.fp_regs[2], -3.0);
    EXPECT_EQ(m68k.fpu_last_result, -3.0);
}

TEST(FpuArithmetic, FsincosWritesSineAndCosine)
{
    fpu_machine(4);
    m68k.fp_regs[1] = 0.5;
    // The low three bits of the opmode name the cosine register, here FP5, while the usual
    // destination field names the sine register FP0. The condition follows the sine.
    run({0xF200, reg_to_reg(1, 0, 0x30 | 5)});
    EXPECT_EQ(m68k.fp_regs[0], std::sin(0.5));
    EXPECT_EQ(m68k.fp_regs[5], std::cos(0.5));
    EXPECT_EQ(m68k.fpu_last_result, std::sin(0.5));
}

TEST(FpuArithmetic, SingleFormsRoundAndDoubleFormsDoNot)
{
    // Opmodes with 0x40 set are the rounding forms; adding 0x04 to those selects double. So 0x62
    // is the single add, 0x66 the double add and 0x22 the plain one.
    const struct {
        int opmode;
        bool single;
    } cases[] = {{0x62, true}, {0x66, false}, {0x22, false}, {0x40, true}, {0x44, false},
                 {0x68, true}, {0x63, true},  {0x60, true},  {0x58, true}, {0x5A, true},
                 {0x41, true}, {0x45, false}};
    fpu_machine(4);
    for (const auto &c : cases) {
        m68k.fp_regs[0] = 1.0;
        // Singles near 1 are about 1e-7 apart, so the 1e-10 is lost when a result is rounded to
        // single but survives in a double.
        m68k.fp_regs[1] = 1.0 + 1e-10;
        run({0xF200, reg_to_reg(1, 0, c.opmode)});
        double v = m68k.fp_regs[0];
        // A value that comes back unchanged from a trip through float has no bits beyond single
        // precision.
        EXPECT_EQ(v == static_cast<double>(static_cast<float>(v)), c.single) << std::hex << c.opmode;
        EXPECT_EQ(m68k.fpu_last_result, v);
    }
}

TEST(FpuArithmetic, CompareAndTestSetOnlyTheConditionAndClearTheStatus)
{
    // The row with two equal infinities rules out a plain subtraction, which would give NaN there
    // instead of zero. Rows where the destination is greater, and the NaN rows, expect no
    // condition bit.
    const struct {
        int opmode;
        double dst, src;
        uint32_t status;
    } cases[] = {
        {0x38, 2, 2, FPSR_Z},   {0x38, 1, 2, FPSR_N}, {0x38, 3, 2, 0},
        {0x38, inf, inf, FPSR_Z},   // equal infinities compare equal
        {0x38, -inf, inf, FPSR_N},  {0x38, nan_value, 1, 0},
        {0x3A, 0, -0.0, FPSR_Z},    {0x3A, 0, -5, FPSR_N},  {0x3A, 0, nan_value, 0},
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        m68k.fp_regs[0] = c.dst;
        m68k.fp_regs[1] = c.src;
        // Old status bits that the compare has to wipe.
        m68k.fpsr = 0x0000FFF8;
        run({0xF200, reg_to_reg(1, 0, c.opmode)});
        EXPECT_EQ(m68k.fpsr, 0u);
        // The condition bits are not kept in fpsr, which is 0 here; fpu_status_word adds them from
        // the last result when the status is read.
        EXPECT_EQ(fpu_status_word(&m68k), c.status) << c.dst << " " << c.src;
        if (std::isnan(c.dst)) {
            EXPECT_TRUE(std::isnan(m68k.fp_regs[0]));
        } else {
            EXPECT_EQ(m68k.fp_regs[0], c.dst);
        }
    }
}

TEST(FpuArithmetic, FmovecrLoadsTheRomConstantsAndKeepsTheCondition)
{
    const struct {
        int offset;
        double value;
    } cases[] = {
        {0x00, std::numbers::pi},   {0x0B, std::log10(2.0)},  {0x0C, std::exp(1.0)},
        {0x0D, std::log2(std::exp(1.0))}, {0x0E, std::log10(std::exp(1.0))},
        {0x0F, 0.0},                {0x30, std::log(2.0)},    {0x31, std::log(10.0)},
        {0x32, 1.0},                {0x33, 10.0},             {0x34, 100.0},
        {0x35, 1e4},                {0x36, 1e8},              {0x37, 1e16},
        {0x38, 1e32},               {0x39, 1e64},             {0x3A, 1e128},
        {0x3B, 1e256},
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        m68k.fp_regs[3] = -99;
        // A value that must still be there afterwards: loading a constant leaves the condition
        // alone, unlike FMOVE.
        m68k.fpu_last_result = -7;
        // The extension word holds the destination register in bits 9-7 and the constant's offset
        // in the low bits: FP3 with offset 0x0B gives 0x5D8B.
        run({0xF200, static_cast<uint16_t>(0x5C00 | (3 << 7) | c.offset)});
        EXPECT_DOUBLE_EQ(m68k.fp_regs[3], c.value) << std::hex << c.offset;
        EXPECT_EQ(m68k.fpu_last_result, -7.0);
        EXPECT_EQ(guest_pc(&m68k), CODE + 4);
    }
    // Offset 0x3C has no constant and is treated as an unimplemented instruction. The stacked PC
    // is that of the instruction itself, so an exception handler can look at the opcode.
    run({0xF200, static_cast<uint16_t>(0x5C00 | (3 << 7) | 0x3C)});
    EXPECT_EQ(guest_pc(&m68k), handler_of(11));
    EXPECT_EQ(stacked_pc(), CODE);
}

// ---- moves in ----

TEST(FpuMoveIn, EveryFormatFromMemory)
{
    // Operands are big-endian. The byte -2 is the high half of its word. Extended has a biased
    // exponent (0x3FFF for 2^0), an unused word and a mantissa whose top bit is the explicit
    // leading 1. Packed 1.5 keeps its integer digit at the end of the first long and the 5 as the
    // first fraction digit.
    const struct {
        int format;
        std::vector<uint16_t> data;
        double value;
    } cases[] = {
        {FPF_L, {0xFFFF, 0xFFFE}, -2},
        {FPF_S, {0x3FC0, 0x0000}, 1.5},
        {FPF_X, {0x3FFF, 0x0000, 0x8000, 0x0000, 0x0000, 0x0000}, 1},
        {FPF_P, {0x0000, 0x0001, 0x5000, 0x0000, 0x0000, 0x0000}, 1.5},
        {FPF_W, {0xFFFE}, -2},
        {FPF_D, {0x3FF8, 0x0000, 0x0000, 0x0000}, 1.5},
        {FPF_B, {0xFE00}, -2},
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        uint32_t a = DATA;
        for (uint16_t w : c.data) {
            flat_ram_put_word(a, w);
            a += 2;
        }
        areg(&m68k, 0) = DATA;
        // Cleared so that a value left by the previous format cannot pass for a fresh load;
        // several rows share the same number.
        m68k.fp_regs[2] = 0;
        run({fpp(2, 0), to_reg(c.format, 2, 0x00)});   // FMOVE.<fmt> (A0),FP2
        EXPECT_EQ(m68k.fp_regs[2], c.value) << "format " << c.format;
        EXPECT_EQ(m68k.fpu_last_result, c.value);
        EXPECT_EQ(areg(&m68k, 0), DATA);
    }
}

TEST(FpuMoveIn, DataRegistersAndImmediates)
{
    // From a data register the word and byte formats take the low end: 0x12348000 gives 0x8000,
    // which is -32768, and 0x123456FF gives 0xFF, which is -1. The upper bits must not matter.
    const struct {
        int format;
        std::vector<uint16_t> imm;
        uint32_t dreg_value;
        double value;
    } cases[] = {
        {FPF_L, {0x8000, 0x0000}, 0x80000000, -2147483648.0},
        {FPF_S, {0xBF80, 0x0000}, 0xBF800000, -1},
        {FPF_W, {0x8000}, 0x12348000, -32768},
        {FPF_B, {0x00FF}, 0x123456FF, -1},   // the low half of the word
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        dreg(&m68k, 3) = c.dreg_value;
        run({fpp(0, 3), to_reg(c.format, 1, 0x00)});
        EXPECT_EQ(m68k.fp_regs[1], c.value) << "format " << c.format;
        std::vector<uint16_t> words = {fpp(7, 4), to_reg(c.format, 1, 0x00)};
        words.insert(words.end(), c.imm.begin(), c.imm.end());
        // A NOP, so a valid instruction stands at the address where the PC has to end.
        words.push_back(0x4E71);
        uint32_t a = CODE;
        for (uint16_t w : words) {
            flat_ram_put_word(a, w);
            a += 2;
        }
        flat_cpu_set_pc(&m68k, CODE);
        // The register form has just put the same value here, so it must go before the immediate
        // form is checked.
        m68k.fp_regs[1] = 0;
        flat_cpu_step(&m68k);
        EXPECT_EQ(m68k.fp_regs[1], c.value) << "immediate format " << c.format;
        // Two instruction words plus the operand. A byte immediate still takes a whole word, so
        // its length is 6 like that of the word format.
        EXPECT_EQ(guest_pc(&m68k), CODE + 4 + 2 * c.imm.size());
    }
    // The long immediate formats.
    code({fpp(7, 4), to_reg(FPF_D, 1, 0x00), 0x4009, 0x21FB, 0x5444, 0x2D18});
    flat_cpu_step(&m68k);
    EXPECT_EQ(m68k.fp_regs[1], std::numbers::pi);
    EXPECT_EQ(guest_pc(&m68k), CODE + 12);
    code({fpp(7, 4), to_reg(FPF_X, 1, 0x00), 0xC000, 0x0000, 0x8000, 0x0000, 0x0000, 0x0000});
    flat_cpu_step(&m68k);
    // 0xC000 is the sign bit with exponent 0x4000, one above the bias of 0x3FFF, and the mantissa
    // is 1.0, hence -2.
    EXPECT_EQ(m68k.fp_regs[1], -2.0);
    EXPECT_EQ(guest_pc(&m68k), CODE + 16);
}

TEST(FpuMoveIn, PostincrementAndPredecrementStepByTheFormatSize)
{
    // The two byte rows differ in the register: A7 moves by 2 so that the stack pointer stays
    // even, while A6 moves by 1.
    const struct {
        int format;
        int reg;
        uint32_t step;
    } cases[] = {{FPF_L, 0, 4}, {FPF_S, 1, 4}, {FPF_X, 2, 12}, {FPF_P, 3, 12}, {FPF_W, 4, 2},
                 {FPF_D, 5, 8}, {FPF_B, 6, 1}, {FPF_B, 7, 2}};
    fpu_machine(3);
    for (const auto &c : cases) {
        areg(&m68k, c.reg) = DATA + 0x100;
        run({fpp(3, c.reg), to_reg(c.format, 0, 0x00)});
        EXPECT_EQ(areg(&m68k, c.reg), DATA + 0x100 + c.step) << "format " << c.format;
        run({fpp(4, c.reg), to_reg(c.format, 0, 0x00)});
        EXPECT_EQ(areg(&m68k, c.reg), DATA + 0x100) << "format " << c.format;
    }
    // The predecremented operand is read at the lowered address.
    poke_long(DATA + 0x1FC, 0x40400000);   // 3.0f
    // The 3.0 lies four bytes below this address, so a read before the decrement would miss it.
    areg(&m68k, 1) = DATA + 0x200;
    run({fpp(4, 1), to_reg(FPF_S, 0, 0x00)});
    EXPECT_EQ(m68k.fp_regs[0], 3.0);
}

TEST(FpuMoveIn, AddressedModes)
{
    fpu_machine(3);
    poke_long(DATA + 0x40, 0x00000007);
    poke_long(CODE + 0x40, 0x00000007);   // for the PC-relative forms
    areg(&m68k, 0) = DATA;
    dreg(&m68k, 1) = 0x10;
    // Each form must reach one of the two sevens. With D1 = 0x10 the scaled index gives 0x10 * 4 =
    // 0x40. PC-relative addresses count from the word after the extension word, CODE + 4: adding
    // 0x3C, or 0x2C plus the 0x10 in D1, reaches CODE + 0x40.
    const struct {
        std::vector<uint16_t> words;
        uint32_t length;
    } cases[] = {
        {{fpp(5, 0), to_reg(FPF_L, 0, 0), 0x0040}, 6},           // (d16,A0)
        {{fpp(6, 0), to_reg(FPF_L, 0, 0), 0x1400}, 6},           // (0,A0,D1.W*4)
        {{fpp(6, 0), to_reg(FPF_L, 0, 0), 0x0160, 0x0040}, 8},   // (bd.W,A0), index suppressed
        {{fpp(7, 0), to_reg(FPF_L, 0, 0), static_cast<uint16_t>(DATA + 0x40)}, 6},   // abs.W
        {{fpp(7, 1), to_reg(FPF_L, 0, 0), 0x0000, static_cast<uint16_t>(DATA + 0x40)}, 8},
        {{fpp(7, 2), to_reg(FPF_L, 0, 0), 0x003C}, 6},           // (d16,PC) from CODE + 4
        {{fpp(7, 3), to_reg(FPF_L, 0, 0), 0x102C}, 6},           // (d8,PC,D1.W)
    };
    for (const auto &c : cases) {
        uint32_t a = CODE;
        for (uint16_t w : c.words) {
            flat_ram_put_word(a, w);
            a += 2;
        }
        flat_cpu_set_pc(&m68k, CODE);
        m68k.fp_regs[0] = 0;
        flat_cpu_step(&m68k);
        EXPECT_EQ(m68k.fp_regs[0], 7.0) << std::hex << c.words[0] << " " << c.words[2];
        // The length covers the opcode, the FPU extension word and the address words, so a form
        // that consumes too few or too many of these fails here.
        EXPECT_EQ(guest_pc(&m68k), CODE + c.length);
    }
}

// ---- moves out ----

TEST(FpuMoveOut, ToLongFollowsTheRoundingModeAndNarrowFormatsKeepTheRest)
{
    // Modes are 0 nearest, 1 toward zero, 2 down and 3 up. In mode 0 the halves expected here go
    // upwards: 2.5 gives 3 and -2.5 gives -2, while -2.7 gives -3. Narrow formats keep the low
    // bits of the integer: 70000 is 0x11170, stored as 0x1170, and 300 is 0x12C, stored as 0x2C.
    // Infinity is clamped to the largest long and NaN becomes 0.
    const struct {
        double value;
        uint32_t mode;
        int format;
        uint32_t d0;
    } cases[] = {
        {2.5, 0, FPF_L, 3},          {2.5, 1, FPF_L, 2},          {2.5, 2, FPF_L, 2},
        {2.5, 3, FPF_L, 3},          {-2.5, 0, FPF_L, 0xFFFFFFFE}, {-2.5, 1, FPF_L, 0xFFFFFFFE},
        {-2.5, 2, FPF_L, 0xFFFFFFFD}, {-2.5, 3, FPF_L, 0xFFFFFFFE}, {-2.7, 0, FPF_L, 0xFFFFFFFD},
        {-2.7, 1, FPF_L, 0xFFFFFFFE}, {-2.7, 2, FPF_L, 0xFFFFFFFD}, {-2.7, 3, FPF_L, 0xFFFFFFFE},
        {70000, 0, FPF_W, 0xAAAA1170}, {300, 0, FPF_B, 0xAAAAAA2C}, {-1, 0, FPF_W, 0xAAAAFFFF},
        {1.5, 0, FPF_S, 0x3FC00000},  {inf, 0, FPF_L, 0x7FFFFFFF}, {nan_value, 0, FPF_L, 0},
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        m68k.fp_regs[0] = c.value;
        // The rounding mode sits in bits 5-4 of FPCR.
        m68k.fpcr = c.mode << 4;
        // Storing a register must disturb neither the condition nor the status, so both get values
        // that are checked afterwards.
        m68k.fpu_last_result = 9;
        m68k.fpsr = 0x12;
        // The pattern shows which part of D0 a word or byte store leaves alone.
        dreg(&m68k, 0) = 0xAAAAAAAA;
        run({0xF200, from_reg(c.format, 0)});
        EXPECT_EQ(dreg(&m68k, 0), c.d0) << c.value << " mode " << c.mode << " format " << c.format;
        EXPECT_EQ(m68k.fpu_last_result, 9.0);
        EXPECT_EQ(m68k.fpsr, 0x12u);
    }
}

TEST(FpuMoveOut, EveryFormatToMemory)
{
    const struct {
        int format;
        double value;
        std::vector<uint16_t> data;
    } cases[] = {
        {FPF_L, -2, {0xFFFF, 0xFFFE}},
        {FPF_S, 1.5, {0x3FC0, 0x0000}},
        {FPF_X, 1, {0x3FFF, 0x0000, 0x8000, 0x0000, 0x0000, 0x0000}},
        {FPF_P, 1.5, {0x0000, 0x0001, 0x5000, 0x0000, 0x0000, 0x0000}},
        {FPF_W, -2, {0xFFFE, 0xAAAA}},
        {FPF_D, 1.5, {0x3FF8, 0x0000, 0x0000, 0x0000}},
        {FPF_B, -2, {0xFEAA}},
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        // The fill makes a store that is too wide visible: after the byte store the word must read
        // 0xFEAA, and after the word store its neighbour must still be 0xAAAA.
        for (uint32_t a = DATA; a < DATA + 16; a += 2)
            flat_ram_put_word(a, 0xAAAA);
        m68k.fp_regs[4] = c.value;
        areg(&m68k, 0) = DATA;
        run({fpp(2, 0), from_reg(c.format, 4)});
        uint32_t a = DATA;
        for (uint16_t w : c.data) {
            EXPECT_EQ(flat_ram_get_word(a), w) << "format " << c.format << " at " << std::hex << a;
            a += 2;
        }
    }
}

TEST(FpuMoveOut, PackedIgnoresTheKFactorAndStepsFollowTheFormat)
{
    fpu_machine(3);
    m68k.fp_regs[0] = 1.5;
    // The k-factor is the low seven bits of the extension word and would choose the number of
    // digits. These three values must give the same packed 1.5.
    for (int k : {0, 0x11, 0x7F}) {
        areg(&m68k, 0) = DATA;
        run({fpp(2, 0), from_reg(FPF_P, 0, k)});
        EXPECT_EQ(get_long_at(DATA), 0x00000001u);
        EXPECT_EQ(get_long_at(DATA + 4), 0x50000000u);
        EXPECT_EQ(get_long_at(DATA + 8), 0u);
    }
    areg(&m68k, 7) = DATA + 0x20;
    run({fpp(3, 7), from_reg(FPF_B, 0)});   // FMOVE.B FP0,(A7)+
    EXPECT_EQ(areg(&m68k, 7), DATA + 0x22);
    areg(&m68k, 1) = DATA + 0x40;
    run({fpp(4, 1), from_reg(FPF_D, 0)});   // FMOVE.D FP0,-(A1)
    EXPECT_EQ(areg(&m68k, 1), DATA + 0x38);
    // The first long of a double 1.5, at the lowered address: 0x40 less 8 is 0x38.
    EXPECT_EQ(get_long_at(DATA + 0x38), 0x3FF80000u);
}

// ---- FMOVEM ----

TEST(FpuMovem, DataRegisterAddressesForEveryModeAndCount)
{
    // ext bits 12-11: 0 static decrementing, 1 dynamic decrementing, 2 static incrementing,
    // 3 dynamic incrementing.
    fpu_machine(3);
    for (int mode = 0; mode < 4; mode++) {
        bool decrementing = mode < 2;
        for (int count = 0; count <= 8; count++) {
            for (int ea : {2, 3, 4, 5}) {   // (A0), (A0)+, -(A0), (d16,A0)
                SCOPED_TRACE(testing::Message() << "mode " << mode << " count " << count << " ea " << ea);
                // The lowest count list bits: FP0.. when decrementing, FP7.. when incrementing.
                uint32_t list = (1u << count) - 1;
                // Decrementing lists map bit n to FPn and go from the highest register down;
                // incrementing lists map bit n to FP(7-n) and go up. With count 3 the list is 7 in
                // both cases, but the order is FP2, FP1, FP0 in the first and FP5, FP6, FP7 in the
                // second.
                std::vector<int> order;   // registers in transfer order
                if (decrementing)
                    for (int n = count - 1; n >= 0; n--)
                        order.push_back(n);
                else
                    for (int n = count - 1; n >= 0; n--)
                        order.push_back(7 - n);
                for (int i = 0; i < 8; i++)
                    m68k.fp_regs[i] = 100 + i;
                for (uint32_t a = DATA; a < DATA + 0x200; a += 2)
                    flat_ram_put_word(a, 0);
                uint32_t an = DATA + 0x100;
                areg(&m68k, 0) = an;
                // A dynamic list is taken from the low byte of D5; the ones above it must be
                // ignored.
                dreg(&m68k, 5) = 0xFFFFFF00 | list;
                // Bit 13 means registers to memory and the mode goes into bits 12-11. A dynamic
                // list puts its data register number in bits 6-4 in place of the mask, so mode 1
                // with D5 gives 0xE850.
                uint16_t ext = static_cast<uint16_t>(0xE000 | (mode << 11) |
                                                     ((mode & 1) ? (5 << 4) : list));
                uint32_t start = ea == 5 ? an + 0x10 : an;
                if (ea == 5)
                    run({fpp(5, 0), ext, 0x0010});
                else
                    run({fpp(ea, 0), ext});
                uint32_t addr = start;
                for (int fp : order) {
                    // The direction comes from the mode bits in the extension word, not from the
                    // addressing mode: a decrementing list through (A0) fills the memory below A0.
                    // The step is taken before the access going down and after it going up.
                    if (decrementing)
                        addr -= 12;
                    uint32_t w[3];
                    fpu_to_extended(100 + fp, w);
                    EXPECT_EQ(get_long_at(addr), w[0]) << "FP" << fp;
                    EXPECT_EQ(get_long_at(addr + 4), w[1]) << "FP" << fp;
                    if (!decrementing)
                        addr += 12;
                }
                // The two updating modes leave A0 where the walk ended; the other two leave it
                // alone. With count 0 the walk has no steps, so A0 keeps its value in all four.
                uint32_t an_after = (ea == 3 || ea == 4) ? addr : an;
                EXPECT_EQ(areg(&m68k, 0), an_after);

                // And back: memory to registers over the same block.
                for (int i = 0; i < 8; i++)
                    m68k.fp_regs[i] = -1;
                areg(&m68k, 0) = an;
                // Clearing bit 13 turns the same word into a load with the same list, mode and
                // order, so the block just written is read back from the same start.
                ext = static_cast<uint16_t>(ext & ~0x2000);
                if (ea == 5)
                    run({fpp(5, 0), ext, 0x0010});
                else
                    run({fpp(ea, 0), ext});
                for (int i = 0; i < 8; i++) {
                    // Registers outside the list must keep the -1 set above, which shows that no
                    // extra register was loaded.
                    bool moved = std::find(order.begin(), order.end(), i) != order.end();
                    EXPECT_EQ(m68k.fp_regs[i], moved ? 100 + i : -1) << "FP" << i;
                }
                EXPECT_EQ(areg(&m68k, 0), an_after);
            }
        }
    }
}

TEST(FpuMovem, PredecrementWritesTheHighestRegisterFirst)
{
    fpu_machine(3);
    m68k.fp_regs[0] = 1.0;
    m68k.fp_regs[7] = -2.0;
    areg(&m68k, 7) = SSP;
    flat_ram_track_writes(true);
    flat_ram_writes.clear();
    // In this decrementing list bit 7 is FP7 and bit 0 is FP0. FP7 goes to SSP - 12 first and FP0
    // below it, so the lower register ends at the lower address.
    run({fpp(4, 7), 0xE081});   // FMOVEM.X FP0/FP7,-(A7)
    flat_ram_track_writes(false);
    EXPECT_EQ(areg(&m68k, 7), SSP - 24);
    EXPECT_EQ(get_long_at(SSP - 12), 0xC0000000u);
    EXPECT_EQ(get_long_at(SSP - 24), 0x3FFF0000u);
    ASSERT_FALSE(flat_ram_writes.empty());
    // Final memory alone would not show the order of the transfers, so the first recorded write is
    // checked as well.
    EXPECT_EQ(flat_ram_writes.front(), SSP - 12);
    // The whole 64-bit mantissa comes back.
    poke_long(DATA, 0x3FFF0000);
    poke_long(DATA + 4, 0x80000000);
    poke_long(DATA + 8, 0x00000001);
    areg(&m68k, 0) = DATA;
    // An incrementing list reads the mask the other way round, so bit 7 is FP0 here where it was
    // FP7 in the store above.
    run({fpp(3, 0), 0xD080});   // FMOVEM.X (A0)+,FP0
    EXPECT_EQ(m68k.fp_regs[0], 1.0 + 0x1p-63);
    EXPECT_EQ(areg(&m68k, 0), DATA + 12);
}

TEST(FpuMovem, ControlRegistersInEveryListAndMode)
{
    fpu_machine(3);
    // Bit 2 of the list selects FPCR, bit 1 FPSR and bit 0 FPIAR. An empty list is left out, and n
    // counts the selected registers.
    for (uint32_t list = 1; list < 8; list++) {
        uint32_t n = ((list >> 2) & 1) + ((list >> 1) & 1) + (list & 1);
        SCOPED_TRACE(testing::Message() << "list " << list);
        // Registers to memory through (A0), (A0)+ and -(A0): ascending FPCR, FPSR, FPIAR.
        for (int ea : {2, 3, 4}) {
            m68k.fpcr = 0x30;
            m68k.fpsr = 0x0000FF00;
            m68k.fpu_last_result = -1;   // N
            m68k.fpiar = 0x12345678;
            areg(&m68k, 0) = DATA + 0x40;
            run({fpp(ea, 0), static_cast<uint16_t>(0xA000 | (list << 10))});
            // For -(A0) the whole block lies n longs below A0 and is still laid out upwards,
            // unlike the data registers, which are stored from the top down.
            uint32_t start = ea == 4 ? DATA + 0x40 - 4 * n : DATA + 0x40;
            uint32_t expect_an = ea == 2 ? DATA + 0x40 : ea == 3 ? DATA + 0x40 + 4 * n : start;
            EXPECT_EQ(areg(&m68k, 0), expect_an) << "ea " << ea;
            uint32_t a = start;
            if (list & 4) {
                EXPECT_EQ(get_long_at(a), 0x30u);
                a += 4;
            }
            if (list & 2) {
                // The stored status joins the 0xFF00 held in fpsr with the N bit, 0x08000000, that
                // comes from the negative last result.
                EXPECT_EQ(get_long_at(a), 0x0800FF00u);
                a += 4;
            }
            if (list & 1) {
                EXPECT_EQ(get_long_at(a), 0x12345678u);
            }

            // Memory to registers from the same block, the same way.
            m68k.fpcr = m68k.fpsr = m68k.fpiar = 0;
            // A positive last result has no condition bits, so an N seen after the load can only
            // have come from memory.
            m68k.fpu_last_result = 1;
            areg(&m68k, 0) = DATA + 0x40;
            run({fpp(ea, 0), static_cast<uint16_t>(0x8000 | (list << 10))});
            EXPECT_EQ(areg(&m68k, 0), expect_an) << "ea " << ea;
            EXPECT_EQ(m68k.fpcr, (list & 4) ? 0x30u : 0u);
            EXPECT_EQ(m68k.fpsr, (list & 2) ? 0x0800FF00u : 0u);
            EXPECT_EQ(fpu_status_word(&m68k), (list & 2) ? 0x0800FF00u : 0u);
            EXPECT_EQ(m68k.fpiar, (list & 1) ? 0x12345678u : 0u);
        }
        // Immediates, one long per selected register.
        m68k.fpcr = m68k.fpsr = m68k.fpiar = 0;
        // Three longs follow in each case, but the instruction must take just as many as the list
        // selects. With list 5, FPCR gets the first and FPIAR the second, 0x04000000.
        run({fpp(7, 4), static_cast<uint16_t>(0x8000 | (list << 10)), 0x0000, 0x0010, 0x0400,
             0x0000, 0x0000, 0x0020});
        uint32_t values[3] = {0x10, 0x04000000, 0x20};
        uint32_t k = 0;
        uint32_t got[3] = {m68k.fpcr, m68k.fpsr, m68k.fpiar};
        for (int i = 0; i < 3; i++) {
            if (list & (4u >> i)) {
                // k moves on for selected registers alone, matching the way the longs are
                // consumed.
                EXPECT_EQ(got[i], values[k++]) << "register " << i;
            } else {
                EXPECT_EQ(got[i], 0u) << "register " << i;
            }
        }
        EXPECT_EQ(guest_pc(&m68k), CODE + 4 + 4 * n);
    }
}

TEST(FpuMovem, ControlRegistersThroughDataAndAddressRegisters)
{
    fpu_machine(3);
    m68k.fpcr = 0x20;
    m68k.fpiar = 0x00ABCDEF;
    run({fpp(0, 2), 0xB000});   // FMOVE.L FPCR,D2
    EXPECT_EQ(dreg(&m68k, 2), 0x20u);
    // Both registers are written to the same D2 in list order, so FPCR is overwritten by FPIAR.
    run({fpp(0, 2), 0xB400});   // FPCR and FPIAR into D2: the last one wins
    EXPECT_EQ(dreg(&m68k, 2), 0x00ABCDEFu);
    areg(&m68k, 3) = 0x08000000;   // N
    run({fpp(1, 3), 0x8800});   // FMOVE.L A3,FPSR
    EXPECT_EQ(fpu_status_word(&m68k), 0x08000000u);
    // Loading the status has to produce a last result with the same sign, because later conditions
    // are judged from that value.
    EXPECT_EQ(m68k.fpu_last_result, -1.0);
}

TEST(FpuMovem, ControlRegistersToThePredecrementedStack)
{
    fpu_machine(3);
    m68k.fpcr = 0x10;
    areg(&m68k, 7) = SSP;
    run({fpp(4, 7), 0xB800});   // FMOVEM.L FPCR/FPSR,-(A7)
    EXPECT_EQ(areg(&m68k, 7), SSP - 8);
    // FPCR is at the lowest address although the stack grows downwards, so a later (A7)+ load
    // finds the registers in list order.
    EXPECT_EQ(get_long_at(SSP - 8), 0x10u);
}

// ---- conditional instructions ----

TEST(FpuBranch, ConditionsAfterCompareAndNan)
{
    // A compare with NaN leaves no condition bits, as the compare test above shows, so condition
    // 0x02 is taken and 0x08 is not. In the other rows 0x01 asks for equal and 0x04 for less.
    const struct {
        double dst, src;
        int cond;
        bool taken;
    } cases[] = {
        {2, 2, 0x01, true},        {2, 2, 0x03, true},  {2, 2, 0x02, false},
        {nan_value, 1, 0x08, false}, {nan_value, 1, 0x02, true},
        {1, 2, 0x04, true},        {1, 2, 0x12, false}, {1, 2, 0x14, true},
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        m68k.fp_regs[0] = c.dst;
        m68k.fp_regs[1] = c.src;
        run({0xF200, reg_to_reg(1, 0, 0x38)});
        // FBcc.W with displacement 0x20 from the word after the opcode.
        uint32_t figure = run({static_cast<uint16_t>(0xF280 | c.cond), 0x0020});
        EXPECT_EQ(figure, 8u);
        // The displacement counts from the word after the opcode, so a taken branch lands at CODE
        // + 0x22 and not at CODE + 0x24.
        EXPECT_EQ(guest_pc(&m68k), c.taken ? CODE + 2 + 0x20 : CODE + 4) << c.dst << " cond " << c.cond;
    }
    m68k.fpu_last_result = 0;
    // Bit 6 of the opcode selects the 32-bit displacement, whose two words make 0x00010000. The
    // zero last result set above keeps the equal condition true for both branches here.
    EXPECT_EQ(run({0xF2C1, 0x0001, 0x0000}), 12u);   // FBEQ.L
    EXPECT_EQ(guest_pc(&m68k), CODE + 2 + 0x10000);
    EXPECT_EQ(run({0xF281, 0xFFF0}), 8u);   // backwards
    EXPECT_EQ(guest_pc(&m68k), CODE + 2 - 0x10);
}

TEST(FpuBranch, FnopAdvancesByFourAndChangesNothing)
{
    fpu_machine(4);
    m68k.fp_regs[0] = 3;
    // A copy of the whole register state from before the step. FNOP is a branch that is never
    // taken, with displacement 0, so nothing but the PC may move.
    cpu_regs before = m68k;
    EXPECT_EQ(run({0xF280, 0x0000}), 8u);
    EXPECT_EQ(guest_pc(&m68k), CODE + 4);
    EXPECT_EQ(m68k.fp_regs[0], before.fp_regs[0]);
    EXPECT_EQ(m68k.fpsr, before.fpsr);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(m68k.regs[i], before.regs[i]);
}

TEST(FpuDbcc, DecrementsTheLowWordAndBranchesUntilMinusOne)
{
    // Just the low word counts: 0x12340000 becomes 0x1234FFFF with no borrow into the upper half,
    // and reaching -1 ends the loop. Condition 0x00 is false and keeps the loop going; 0x0F is
    // true and leaves before the decrement.
    const struct {
        uint32_t d0;
        int cond;
        uint32_t d0_after;
        bool branches;
    } cases[] = {
        {0x12340000, 0x00, 0x1234FFFF, false},
        {0x12340005, 0x00, 0x12340004, true},
        {0x00000005, 0x0F, 0x00000005, false},   // condition true: no decrement
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        dreg(&m68k, 0) = c.d0;
        EXPECT_EQ(run({0xF248, static_cast<uint16_t>(c.cond), 0xFFF0}), 8u);
        EXPECT_EQ(dreg(&m68k, 0), c.d0_after);
        // The displacement word stands after the condition word, so the branch counts from CODE +
        // 4, two bytes further on than in FBcc.
        EXPECT_EQ(guest_pc(&m68k), c.branches ? CODE + 4 - 0x10 : CODE + 6);
    }
}

TEST(FpuScc, SetsTheByteAndLeavesAddressRegistersAlone)
{
    fpu_machine(3);
    m68k.fpu_last_result = 0;
    dreg(&m68k, 1) = 0x12345678;
    run({0xF241, 0x0001});   // FSEQ D1
    // Just the low byte of a data register is written: 0xFF for true here, 0x00 for false below.
    EXPECT_EQ(dreg(&m68k, 1), 0x123456FFu);
    run({0xF241, 0x000E});   // FSNE D1
    EXPECT_EQ(dreg(&m68k, 1), 0x12345600u);
    for (int mode : {2, 3, 4}) {
        flat_ram_put_word(DATA, 0x1111);
        areg(&m68k, 0) = DATA;
        run({static_cast<uint16_t>(0xF240 | (mode << 3)), 0x000F});
        // The byte at DATA is the high half of the word, so 0x1111 becomes 0xFF11. The absolute
        // form further down writes DATA + 1 and fills the low half.
        EXPECT_EQ(flat_ram_get_word(DATA), 0xFF11u) << "mode " << mode;
        EXPECT_EQ(areg(&m68k, 0), DATA);
    }
    run({0xF278, 0x000F, static_cast<uint16_t>(DATA + 1)});   // FST abs.W
    EXPECT_EQ(flat_ram_get_word(DATA), 0xFFFFu);
    EXPECT_EQ(guest_pc(&m68k), CODE + 6);
}

TEST(FpuTrapcc, OperandsAreSkippedAndTheTrapNamesTheInstruction)
{
    // The three opcodes carry one operand word, two and none, which gives lengths of 6, 8 and 4
    // with the condition word. The operand is skipped whether or not the trap is taken.
    const struct {
        uint16_t opcode;
        uint32_t length;
        uint32_t figure;
    } cases[] = {{0xF27A, 6, 8}, {0xF27B, 8, 12}, {0xF27C, 4, 4}};
    fpu_machine(3);
    for (const auto &c : cases) {
        EXPECT_EQ(run({c.opcode, 0x0000, 0x1234, 0x5678}), c.figure);   // FTRAPF
        EXPECT_EQ(guest_pc(&m68k), CODE + c.length);
        // Puts the stack pointer back, so the frame written by the trap starts from SSP in each
        // case.
        flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
        EXPECT_EQ(run({c.opcode, 0x000F, 0x1234, 0x5678}), c.figure);   // FTRAPT
        EXPECT_EQ(guest_pc(&m68k), handler_of(7));
        // The trap returns behind the operands, while the extra long at offset 8 of the frame,
        // after the status word, PC and format word, gives the address of the instruction itself.
        EXPECT_EQ(stacked_pc(), CODE + c.length);
        EXPECT_EQ(get_long_at(areg(&m68k, 7) + 8), CODE);
    }
}

TEST(FpuConditions, ConditionsAbove31AreIllegalInAllFour)
{
    // The condition field has room for six bits but only 0 to 31 are defined, so 0x20 is the first
    // value to be refused.
    const std::vector<uint16_t> forms[] = {
        {0xF2A0, 0x0010},           // FBcc.W condition 0x20
        {0xF248, 0x0020, 0x0010},   // FDBcc
        {0xF241, 0x0020},           // FScc D1
        {0xF27C, 0x0020},           // FTRAPcc
    };
    fpu_machine(3);
    for (const auto &words : forms) {
        flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
        // D0 is the FDBcc counter and D1 the FScc target. Both must keep their values, so the
        // condition has to be checked before a register is touched.
        dreg(&m68k, 0) = 7;
        dreg(&m68k, 1) = 0x12345678;
        uint32_t a = CODE;
        for (uint16_t w : words) {
            flat_ram_put_word(a, w);
            a += 2;
        }
        flat_cpu_set_pc(&m68k, CODE);
        {
            LogCapture quiet;
            flat_cpu_step(&m68k);
        }
        EXPECT_EQ(guest_pc(&m68k), handler_of(11)) << std::hex << words[0];
        EXPECT_EQ(stacked_pc(), CODE) << std::hex << words[0];
        EXPECT_EQ(dreg(&m68k, 0), 7u);
        EXPECT_EQ(dreg(&m68k, 1), 0x12345678u);
    }
}

// ---- FSAVE and FRESTORE ----

TEST(FpuSave, IdleFramesPerCpu)
{
    // The second byte of the 68881 head is the size of what follows: 0x18 is 24 bytes, so with the
    // head the frame has 28 bytes, or seven longs. The size in the other two heads is 0, and the
    // head is the whole frame.
    const struct {
        int cpu;
        std::vector<uint32_t> frame;
    } cases[] = {
        {3, {0x1F180000, 0, 0, 0, 0, 0, 0x70000000}},
        {4, {0x41000000}},
        {6, {0x41000000}},
    };
    for (const auto &c : cases) {
        fpu_machine(c.cpu);
        uint32_t len = 4 * static_cast<uint32_t>(c.frame.size());
        for (uint32_t a = DATA; a < DATA + 0x100; a += 2)
            flat_ram_put_word(a, 0xEEEE);
        areg(&m68k, 7) = SSP;
        EXPECT_EQ(run({0xF327}), 4u);   // FSAVE -(A7)
        EXPECT_EQ(areg(&m68k, 7), SSP - len);
        areg(&m68k, 0) = DATA;
        run({0xF310});   // FSAVE (A0)
        for (uint32_t i = 0; i < c.frame.size(); i++) {
            EXPECT_EQ(get_long_at(SSP - len + 4 * i), c.frame[i]) << "cpu " << c.cpu;
            EXPECT_EQ(get_long_at(DATA + 4 * i), c.frame[i]) << "cpu " << c.cpu;
        }
        // The fill directly after the frame must survive, so FSAVE has written no more than the
        // frame's length.
        EXPECT_EQ(get_long_at(DATA + len), 0xEEEEEEEEu);
        EXPECT_EQ(areg(&m68k, 0), DATA);
        EXPECT_EQ(guest_pc(&m68k), CODE + 2);
    }
}

TEST(FpuSave, RestoreFrameLengthsPerCpu)
{
    // On setting 3 a known size byte gives the length after adding the 4-byte head: 0x38 + 4 = 60
    // and 0xB4 + 4 = 184. A size the model does not know, such as 0x30 there, steps over the head
    // alone, and so does a head whose version byte is zero, as in 0x00600000.
    const struct {
        int cpu;
        uint32_t head;
        uint32_t length;
    } cases[] = {
        {3, 0x1F180000, 28}, {3, 0x1F380000, 60}, {3, 0x1FB40000, 184}, {3, 0x00000000, 4},
        {3, 0x1F300000, 4},  {4, 0x41300000, 48}, {4, 0x41600000, 96},  {4, 0x41000000, 4},
        {4, 0x41180000, 4},  {6, 0x41600000, 96}, {6, 0x00600000, 4},
    };
    for (const auto &c : cases) {
        fpu_machine(c.cpu);
        m68k.fp_regs[2] = 5;
        poke_long(DATA, c.head);
        areg(&m68k, 0) = DATA;
        EXPECT_EQ(run({0xF358}), 4u);   // FRESTORE (A0)+
        EXPECT_EQ(areg(&m68k, 0), DATA + c.length) << "cpu " << c.cpu << " " << std::hex << c.head;
        // The frame contents are skipped, not loaded, so a data register keeps its value.
        EXPECT_EQ(m68k.fp_regs[2], 5.0);
        // -(An): the head long at An - 4, An lowered by the length.
        poke_long(DATA + 0x200 - 4, c.head);
        flat_cpu_set_pc(&m68k, CODE);
        areg(&m68k, 1) = DATA + 0x200;
        // Called directly because the handler table has no FRESTORE group for the predecrement
        // mode; the group list in the table test goes from 0xF358 to 0xF368.
        fpu_frestore(0xF361, &m68k);
        EXPECT_EQ(areg(&m68k, 1), DATA + 0x200 - c.length);
    }
}

TEST(FpuSave, PrivilegedInUserMode)
{
    for (uint16_t op : {uint16_t{0xF320}, uint16_t{0xF358}}) {
        fpu_machine(3);
        flat_cpu_set_state(&m68k, 0x0000, USP, SSP);
        areg(&m68k, 0) = DATA;
        EXPECT_EQ(run({op}), 4u);
        EXPECT_EQ(guest_pc(&m68k), handler_of(8));
        EXPECT_EQ(stacked_pc(), CODE);
        EXPECT_EQ(areg(&m68k, 0), DATA);
        // Together with the unchanged A0, this shows that the privilege check comes before FSAVE
        // stores a frame below A0.
        EXPECT_EQ(get_long_at(DATA - 4), 0u);
    }
}

TEST(FpuSave, RegisterOperandsAreIllegal)
{
    fpu_machine(3);
    // A data register, an address register and an immediate as operand. Setting bit 6 turns each
    // FSAVE opcode into the matching FRESTORE.
    for (uint16_t op : {uint16_t{0xF300}, uint16_t{0xF308}, uint16_t{0xF33C}}) {
        for (bool restore : {false, true}) {
            flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
            uint16_t opcode = static_cast<uint16_t>(restore ? op | 0x40 : op);
            code({opcode});
            // Stands in for the dispatcher, which has already read the opcode when a handler
            // starts. The stacked PC must still point back at CODE.
            m68k.pc_host += 2;
            LogCapture quiet;
            if (restore)
                fpu_frestore(opcode, &m68k);
            else
                fpu_fsave(opcode, &m68k);
            EXPECT_EQ(guest_pc(&m68k), handler_of(11)) << std::hex << opcode;
            EXPECT_EQ(stacked_pc(), CODE);
        }
    }
}

// ---- unsupported forms ----

TEST(FpuGeneral, UnsupportedFormsAreIllegalAndChangeNothing)
{
    // The rows combine valid and invalid fields so that each refusal has its own cause. In the
    // (A0)+ row the opmode must be refused before the operand is fetched, as A0 would otherwise
    // have moved.
    const struct {
        uint16_t opcode, ext;
    } cases[] = {
        {0xF200, 0x2000},                  // opclass 1
        {0xF200, reg_to_reg(1, 0, 0x05)},  // unknown opmode
        {0xF218, to_reg(FPF_L, 0, 0x3B)},  // unknown opmode with (A0)+: A0 unchanged
        {0xF200, to_reg(FPF_X, 0, 0x00)},  // extended from a data register
        {0xF200, to_reg(FPF_D, 0, 0x00)},
        {0xF208, to_reg(FPF_L, 0, 0x00)},  // address register source
        {0xF23D, to_reg(FPF_L, 0, 0x00)},  // mode 7, register 5
        {0xF210, 0x7C00},                  // FMOVE out in format 7
        {0xF200, from_reg(FPF_X, 0)},      // extended to a data register
        {0xF208, from_reg(FPF_L, 0)},      // to an address register
        {0xF200, 0xE0FF},                  // FMOVEM.X to a data register
        {0xF23C, 0xE0FF},                  // FMOVEM.X to an immediate
        {0xF23D, 0xA000},                  // FMOVEM.L with mode 7, register 5
    };
    fpu_machine(3);
    for (const auto &c : cases) {
        set_line_f_witnesses(0x11);
        code({c.opcode, c.ext, 0x0000, 0x0000});
        {
            LogCapture quiet;
            // Not every opcode here has a handler: the FPU function is called as one would.
            m68k.pc_host += 4;
            fpu_general(c.opcode, &m68k, c.ext);
        }
        SCOPED_TRACE(testing::Message() << std::hex << c.opcode << " " << c.ext);
        expect_line_f_and_nothing_changed(0x11);
    }
}

// ---- tables and figures ----

TEST(FpuTables, LineFWithoutAnFpuRaisesVector11)
{
    // Setting 2 has no FPU, so even a plain FMOVE between registers goes to the line-F vector with
    // its own address stacked.
    fpu_machine(2);
    {
        LogCapture quiet;
        run({0xF200, 0x0000});
    }
    EXPECT_EQ(guest_pc(&m68k), handler_of(11));
    EXPECT_EQ(stacked_pc(), CODE);
}

TEST(FpuTables, TheFortyGroupsHaveHandlersWithTheirFiguresInBothFpuTables)
{
    // A leader is the opcode under which a group is listed in the manifest. The second number is
    // its figure in cycles; the third is 1 for the FSAVE and FRESTORE groups.
    const struct {
        uint32_t leader;
        int figure;
        int privileged;
    } groups[] = {
        {0xF200, 8, 0}, {0xF208, 8, 0}, {0xF210, 8, 0}, {0xF218, 8, 0}, {0xF220, 8, 0},
        {0xF228, 8, 0}, {0xF230, 8, 0}, {0xF238, 8, 0}, {0xF239, 8, 0}, {0xF23A, 8, 0},
        {0xF23B, 8, 0}, {0xF23C, 8, 0}, {0xF240, 8, 0}, {0xF250, 8, 0}, {0xF258, 8, 0},
        {0xF260, 8, 0}, {0xF268, 8, 0}, {0xF270, 8, 0}, {0xF278, 8, 0}, {0xF279, 8, 0},
        {0xF248, 8, 0}, {0xF27A, 8, 0}, {0xF27B, 12, 0}, {0xF27C, 4, 0}, {0xF280, 8, 0},
        {0xF2C0, 12, 0}, {0xF310, 4, 1}, {0xF320, 4, 1}, {0xF328, 4, 1}, {0xF330, 4, 1},
        {0xF338, 4, 1}, {0xF339, 4, 1}, {0xF350, 4, 1}, {0xF358, 4, 1}, {0xF368, 4, 1},
        {0xF370, 4, 1}, {0xF378, 4, 1}, {0xF379, 4, 1}, {0xF37A, 4, 1}, {0xF37B, 4, 1},
    };
    size_t fpu_groups = 0;
    for (const auto &[key, entry] : manifest())
        if (key.first == "op_table_020_fpu" && key.second >= 0xF200 && key.second < 0xF400)
            fpu_groups++;
    // The loop below finds the listed groups; the equal count then shows that the table has no
    // further group between 0xF200 and 0xF3FF.
    EXPECT_EQ(fpu_groups, std::size(groups));
    for (const auto &g : groups) {
        SCOPED_TRACE(testing::Message() << std::hex << g.leader);
        const manifest_entry *with_881 = manifest_find("op_table_020_fpu", g.leader);
        const manifest_entry *on_040 = manifest_find("op_table_040", g.leader);
        ASSERT_NE(with_881, nullptr);
        ASSERT_NE(on_040, nullptr);
        // The plain 68020 table must have no entry here, or these opcodes would not reach the
        // line-F exception.
        EXPECT_EQ(manifest_find("op_table_020", g.leader), nullptr);
        EXPECT_NE(with_881->handler, "insn_placeholder");
        EXPECT_EQ(on_040->handler, with_881->handler);
        EXPECT_EQ(with_881->figure, g.figure);
        EXPECT_EQ(with_881->privileged, g.privileged);
    }
}

// ---- the "FPU " chunk ----

TEST(FpuState, SaveAndRestoreKeepOnlyTheLowHalfOfWordTwo)
{
    fpu_machine(3);
    current_prefs.cpu_type = 3;
    for (int i = 0; i < 8; i++)
        m68k.fp_regs[i] = i - 3.5;
    // One third fills the whole mantissa of a double, 0xAAAAAAAAAAAAA800 in extended form, so bits
    // dropped by the save show. The other registers hold short values such as -2.5 that survive
    // exactly.
    m68k.fp_regs[0] = 1.0 / 3.0;
    m68k.fpcr = 0x30;
    m68k.fpsr = 0xFF00FF12;
    m68k.fpiar = 0x00C0FFEE;
    size_t len = 0;
    // With no buffer given, the function allocates the chunk and the caller has to free it, as the
    // end of this test does.
    uint8_t *body = fpu_state_save(&len, nullptr);
    ASSERT_NE(body, nullptr);
    // Two longs of header, eight registers of 10 bytes each from offset 8, and three control longs
    // from offset 88 make 100 bytes.
    ASSERT_EQ(len, 100u);
    EXPECT_EQ(get_be32(body), 68881u);
    EXPECT_EQ(get_be32(body + 4), 0u);
    EXPECT_EQ(get_be32(body + 8), 0x3FFD0000u);
    EXPECT_EQ(get_be32(body + 12), 0xAAAAAAAAu);
    // Of the last mantissa long, 0xAAAAA800, just the low half is saved. The restore puts zeros in
    // place of the upper half, so FP0 comes back slightly different from one third.
    EXPECT_EQ(get_be16(body + 16), 0xA800u);
    EXPECT_EQ(get_be32(body + 88), 0x30u);
    EXPECT_EQ(get_be32(body + 92), 0xFF00FF12u);
    EXPECT_EQ(get_be32(body + 96), 0x00C0FFEEu);

    for (double &f : m68k.fp_regs)
        f = 99;
    m68k.fpcr = m68k.fpsr = m68k.fpiar = 0;
    m68k.fpu_last_result = 7;
    EXPECT_EQ(fpu_state_restore(body, len), body + 100);
    EXPECT_EQ(m68k.fp_regs[0], fpu_from_extended(0x3FFD0000, 0xAAAAAAAA, 0x0000A800));
    EXPECT_NE(m68k.fp_regs[0], 1.0 / 3.0);
    for (int i = 1; i < 8; i++)
        EXPECT_EQ(m68k.fp_regs[i], i - 3.5);
    EXPECT_EQ(m68k.fpcr, 0x30u);
    EXPECT_EQ(m68k.fpsr, 0xFF00FF12u);
    EXPECT_EQ(m68k.fpiar, 0x00C0FFEEu);
    // The last result is not part of the chunk, so the restore leaves the 7 set above.
    EXPECT_EQ(m68k.fpu_last_result, 7.0);
    std::free(body);
}

TEST(FpuState, ModelNumbersAndTheSettingsWithoutAnFpu)
{
    const struct {
        int cpu;
        uint32_t model;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 68881}, {4, 68040}, {6, 68060}};
    for (const auto &c : cases) {
        current_prefs.cpu_type = c.cpu;
        uint8_t buf[FPU_STATE_SIZE];
        // A junk length shows that the function writes 0 when the setting has no FPU, instead of
        // leaving the variable alone.
        size_t len = 77;
        uint8_t *body = fpu_state_save(&len, buf);
        if (c.model == 0) {
            EXPECT_EQ(body, nullptr);
            EXPECT_EQ(len, 0u);
        } else {
            // When the caller supplies a buffer it is filled in place and returned, so there is
            // nothing to free.
            EXPECT_EQ(body, buf);
            EXPECT_EQ(len, FPU_STATE_SIZE);
            EXPECT_EQ(get_be32(buf), c.model);
        }
    }
}

TEST(FpuState, RestoringInto68020WithoutFpuSwitchesTo68881)
{
    fpu_machine(2);
    uint8_t body[FPU_STATE_SIZE] = {};
    put_be32(body, 68881);
    put_be32(body + 8, 0x3FFF0000);
    put_be32(body + 12, 0x80000000);
    // Differs from both the current setting and the expected one, so the 3 checked below must have
    // been written by the restore. Both preference records have to agree after the switch.
    pending_prefs.cpu_type = 0;
    {
        LogCapture quiet;
        EXPECT_EQ(fpu_state_restore(body, sizeof body), body + sizeof body);
    }
    EXPECT_EQ(current_prefs.cpu_type, 3);
    EXPECT_EQ(pending_prefs.cpu_type, 3);
    EXPECT_EQ(m68k.fp_regs[0], 1.0);
    // The handler table now runs FPU code.
    m68k.fp_regs[1] = 0;
    // Adds FP0 to FP1, giving 0 + 1. If the old handler table were still in use, this would raise
    // the line-F exception and leave FP1 at 0.
    run({0xF200, reg_to_reg(0, 1, 0x22)});
    EXPECT_EQ(m68k.fp_regs[1], 1.0);
}

TEST(FpuState, AShortChunkIsRefusedAndChangesNothing)
{
    fpu_machine(3);
    // Set to the model without an FPU so that a premature switch to the 68881 would show; the
    // length has to be checked before the settings or registers are changed.
    current_prefs.cpu_type = 2;
    m68k.fp_regs[0] = 5;
    uint8_t body[FPU_STATE_SIZE] = {};
    LogCapture log;
    EXPECT_EQ(fpu_state_restore(body, FPU_STATE_SIZE - 1), nullptr);
    EXPECT_NE(log.text().find("FPU state chunk too short"), std::string::npos);
    EXPECT_EQ(current_prefs.cpu_type, 2);
    EXPECT_EQ(m68k.fp_regs[0], 5.0);
}

TEST(FpuState, ResetClearsTheControlRegistersAndKeepsTheDataRegisters)
{
    fpu_machine(3);
    m68k.fp_regs[4] = 2.5;
    m68k.fpcr = m68k.fpsr = m68k.fpiar = 0xFF;
    // Zero would read as the Z condition. The reset has to replace it with 1.0, which has no
    // condition bits and so agrees with the cleared FPSR.
    m68k.fpu_last_result = 0;
    // These two longs have the layout of a 68000 reset vector: the stack pointer first, then the
    // start address.
    poke_long(0xF80000, SSP);
    poke_long(0xF80004, CODE);
    cpu_reset();
    EXPECT_EQ(m68k.fpcr, 0u);
    EXPECT_EQ(m68k.fpsr, 0u);
    EXPECT_EQ(m68k.fpiar, 0u);
    EXPECT_EQ(m68k.fpu_last_result, 1.0);
    EXPECT_EQ(m68k.fp_regs[4], 2.5);
}
