// The FPU's number formats, status word, integer rounding and condition predicates, tested on
// the conversion functions themselves.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "fpu.h"
#include "newcpu.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan_value = std::numeric_limits<double>::quiet_NaN();

// The 68881 words of an x86 extended value: the host keeps the 64-bit mantissa in bytes 0-7
// and sign and exponent in bytes 8-9, both little-endian; the 68881 puts sign and exponent in
// the top half of word 0 with a 16-bit pad below.
void long_double_words(long double v, uint32_t w[3])
{
    // Only bytes 0-9 are read below. sizeof(long double) is larger than that because of padding,
    // whose contents are unspecified and must not reach the comparison.
    unsigned char b[sizeof(long double)];
    std::memcpy(b, &v, sizeof b);
    uint64_t mantissa;
    uint16_t sign_exp;
    std::memcpy(&mantissa, b, 8);
    std::memcpy(&sign_exp, b + 8, 2);
    // The shift leaves the 16-bit pad zero, so a test comparing word 0 with this also requires a
    // zero pad from the function under test.
    w[0] = uint32_t{sign_exp} << 16;
    w[1] = static_cast<uint32_t>(mantissa >> 32);
    w[2] = static_cast<uint32_t>(mantissa);
}

// Inverse of long_double_words for the ten meaningful bytes. The array starts zeroed so the
// padding copied into the result is never indeterminate.
long double long_double_of(uint16_t sign_exp, uint64_t mantissa)
{
    unsigned char b[sizeof(long double)] = {};
    std::memcpy(b, &mantissa, 8);
    std::memcpy(b + 8, &sign_exp, 2);
    long double v;
    std::memcpy(&v, b, sizeof v);
    return v;
}

} // namespace

TEST(FpuExtended, DoublesConvertToTheBytesOfTheHostExtendedFormat)
{
    static_assert(std::numeric_limits<long double>::digits == 64, "x86 extended long double");
    // A fixed seed repeats the same bit patterns on each run, so a failure can be reproduced.
    std::mt19937_64 rng(68881);
    int checked = 0;
    while (checked < 20000) {
        double v;
        uint64_t bits = rng();
        std::memcpy(&v, &bits, 8);
        // Skipped draws do not count towards the 20000. Infinities have to be left out because x86
        // sets the integer bit in them while the expected 68881 form has a zero mantissa; zeros
        // are covered by the fixed cases.
        if (!std::isfinite(v) || v == 0.0)
            continue;   // every exponent, subnormals included
        uint32_t ours[3], host[3];
        fpu_to_extended(v, ours);
        // Widening a double to the host's extended type is exact, so the host words are a
        // reference free of rounding.
        long_double_words(static_cast<long double>(v), host);
        ASSERT_EQ(ours[0], host[0]) << v;
        ASSERT_EQ(ours[1], host[1]) << v;
        ASSERT_EQ(ours[2], host[2]) << v;
        checked++;
    }
}

TEST(FpuExtended, ExtendedValuesConvertToTheHostsRoundedDouble)
{
    std::mt19937_64 rng(68040);
    // These are the biased exponents of normal doubles, 2^-1022 to 2^1023. A mantissa near all
    // ones at the top exponent can still round up to infinity, and the host's result decides that
    // case too.
    std::uniform_int_distribution<int> exponent(0x3FFF - 1022, 0x3FFF + 1023);
    for (int i = 0; i < 20000; i++) {
        uint16_t sign_exp = static_cast<uint16_t>(exponent(rng) | ((rng() & 1) ? 0x8000 : 0));
        // Extended format stores the integer bit explicitly, so it is forced on to make a normal
        // number. The lowest 11 of the 64 bits do not fit a double's 53, which is what exercises
        // the rounding.
        uint64_t mantissa = rng() | 0x8000000000000000ull;
        long double host = long_double_of(sign_exp, mantissa);
        uint32_t w[3];
        long_double_words(host, w);
        double ours = fpu_from_extended(w[0], w[1], w[2]);
        // Comparing bit patterns demands the exact same rounding, down to the last place.
        ASSERT_EQ(fpu_to_double_bits(ours), fpu_to_double_bits(static_cast<double>(host)))
            << std::hex << sign_exp << " " << mantissa;
    }
}

TEST(FpuExtended, FixedCasesAndSpecialValues)
{
    // Worked row: 1/3 is 1.333... times 2^-2, so its exponent is 0x3FFF - 2 = 0x3FFD. The 53
    // significant bits sit at the top of the mantissa and leave the low 11 bits zero, hence the
    // ending 0xA800.
    const struct {
        double value;
        uint32_t w[3];
    } cases[] = {
        {1.0, {0x3FFF0000, 0x80000000, 0}},
        {-2.0, {0xC0000000, 0x80000000, 0}},
        {1.0 / 3.0, {0x3FFD0000, 0xAAAAAAAA, 0xAAAAA800}},
        {0.0, {0, 0, 0}},
        {-0.0, {0x80000000, 0, 0}},
        {inf, {0x7FFF0000, 0, 0}},
        {-inf, {0xFFFF0000, 0, 0}},
    };
    for (const auto &c : cases) {
        uint32_t w[3];
        fpu_to_extended(c.value, w);
        EXPECT_EQ(w[0], c.w[0]) << c.value;
        EXPECT_EQ(w[1], c.w[1]) << c.value;
        EXPECT_EQ(w[2], c.w[2]) << c.value;
        double back = fpu_from_extended(c.w[0], c.w[1], c.w[2]);
        EXPECT_EQ(back, c.value);
        // 0.0 == -0.0 holds, so the equality above cannot notice a lost sign on zero.
        EXPECT_EQ(std::signbit(back), std::signbit(c.value)) << c.value;
    }
    // An infinity with the integer bit set (as x86 writes it) is an infinity too; a fraction
    // under the maximum exponent is a NaN, and a NaN goes out as one.
    EXPECT_EQ(fpu_from_extended(0x7FFF0000, 0x80000000, 0), inf);
    // The first NaN has the integer bit plus a fraction bit; the next has only the lowest fraction
    // bit, with the sign set. Both halves of the mantissa must therefore be examined.
    EXPECT_TRUE(std::isnan(fpu_from_extended(0x7FFF0000, 0xC0000000, 0)));
    EXPECT_TRUE(std::isnan(fpu_from_extended(0xFFFF0000, 0, 1)));
    uint32_t w[3];
    fpu_to_extended(nan_value, w);
    EXPECT_TRUE(std::isnan(fpu_from_extended(w[0], w[1], w[2])));
    // A sign alone is a negative zero.
    EXPECT_EQ(fpu_from_extended(0x80000000, 0, 0), 0.0);
    EXPECT_TRUE(std::signbit(fpu_from_extended(0x80000000, 0, 0)));
}

TEST(FpuPacked, DoublesToPackedDecimal)
{
    // Word 0 holds the sign in bit 31, the exponent's sign in bit 30, three BCD exponent digits in
    // bits 27-16 and the integer digit in bits 3-0; the other words hold 16 fraction digits. So
    // 0.001 is 1e-3, giving 0x40030001, and 123456789 is 1.23456789e8, giving exponent 008, digit
    // 1 and fraction 23456789.
    const struct {
        double value;
        uint32_t w[3];
    } cases[] = {
        {1.5, {0x00000001, 0x50000000, 0}},
        {-1.5, {0x80000001, 0x50000000, 0}},
        {0.5, {0x40010005, 0, 0}},
        {0.001, {0x40030001, 0, 0}},
        {123456789.0, {0x00080001, 0x23456789, 0}},
        {3.141592653589793, {0x00000003, 0x14159265, 0x35897931}},
        {1e100, {0x01000001, 0, 0}},
        {0.0, {0, 0, 0}},
        {-0.0, {0x80000000, 0, 0}},
        {inf, {0x7FFF0000, 0, 0}},
        {-inf, {0xFFFF0000, 0, 0}},
        {nan_value, {0x7FFF0000, 0xFFFFFFFF, 0xFFFFFFFF}},
    };
    for (const auto &c : cases) {
        uint32_t w[3];
        fpu_to_packed(c.value, w);
        EXPECT_EQ(w[0], c.w[0]) << c.value;
        EXPECT_EQ(w[1], c.w[1]) << c.value;
        EXPECT_EQ(w[2], c.w[2]) << c.value;
    }
}

TEST(FpuPacked, PackedDecimalToDoubles)
{
    // The exponent digits are decimal, not binary: 0x4307 reads as -307 and 0x0256 as +256.
    // Results are compared exactly, so scaling by the power of ten may not lose even the last bit.
    const struct {
        uint32_t w[3];
        double value;
    } cases[] = {
        {{0x00000001, 0x50000000, 0}, 1.5},
        {{0x80000001, 0x50000000, 0}, -1.5},
        {{0x40030001, 0, 0}, 0.001},
        {{0x43070001, 0, 0}, 1e-307},
        {{0x02560009, 0x99000000, 0}, 9.99e256},
        {{0x00000003, 0x14159265, 0x35897931}, 3.141592653589793},
        {{0, 0, 0}, 0.0},
        {{0x7FFF0000, 0, 0}, inf},
        {{0xFFFF0000, 0, 0}, -inf},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fpu_from_packed(c.w[0], c.w[1], c.w[2]), c.value) << std::hex << c.w[0];
    EXPECT_TRUE(std::isnan(fpu_from_packed(0x7FFF0000, 0, 1)));
    // Nibbles above 9 are not digits: the scan stops there and no host fault follows.
    EXPECT_TRUE(std::isfinite(fpu_from_packed(0x0FFF000F, 0xFFFFFFFF, 0xFFFFFFFF)));
}

TEST(FpuSingle, ConversionsStayInsideTheFloatRange)
{
    // A plain C++ cast of a finite double beyond the float range is undefined, so the limits are
    // pinned here. The spacing at FLT_MAX is 2^104, so the tie lies 2^103 above it: a factor of 1
    // + 2^-30 adds only about 2^98 and falls back to FLT_MAX, while the tie itself goes to
    // infinity.
    const struct {
        double value;
        uint32_t bits;
    } cases[] = {
        {1.0, 0x3F800000},
        {-1.5, 0xBFC00000},
        {0.1, 0x3DCCCCCD},
        {static_cast<double>(FLT_MAX), 0x7F7FFFFF},
        {static_cast<double>(FLT_MAX) * (1 + 0x1p-30), 0x7F7FFFFF},   // below the halfway point
        {0x1.ffffffp127, 0x7F800000},                                 // the halfway point
        {1e39, 0x7F800000},
        {-1e300, 0xFF800000},
        {inf, 0x7F800000},
        {1e-50, 0x00000000},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fpu_to_single(c.value), c.bits) << c.value;
        // Rounding within double must give the same value as going out to single bits and back,
        // including the sign and the overflow to infinity.
        EXPECT_EQ(fpu_to_double_bits(fpu_round_single(c.value)),
                  fpu_to_double_bits(fpu_from_single(c.bits)))
            << c.value;
    }
    EXPECT_TRUE(std::isnan(fpu_from_single(fpu_to_single(nan_value))));
}

TEST(FpuStatus, ConditionBitsComeFromTheLastResult)
{
    // The top byte of fpsr is replaced by bits derived from the last result and the lower 24 bits
    // are kept: 0x12345678 with -inf reads 0x08345678. Infinity and NaN set no bits of their own,
    // and -0.0 sets only the zero bit.
    const struct {
        uint32_t fpsr;
        double last;
        uint32_t word;
    } cases[] = {
        {0xFF00FF12, -3.5, 0x0800FF12}, {0, 0.0, FPSR_Z},        {0, -0.0, FPSR_Z},
        {0, nan_value, 0},              {0, 2.0, 0},             {0x12345678, -inf, 0x08345678},
        {0x0F000000, inf, 0},
    };
    cpu_regs r{};
    for (const auto &c : cases) {
        r.fpsr = c.fpsr;
        r.fpu_last_result = c.last;
        EXPECT_EQ(fpu_status_word(&r), c.word) << std::hex << c.fpsr << " " << c.last;
    }
}

TEST(FpuStatus, AWrittenStatusReadsBackThroughItsSubstitute)
{
    // Since reading derives the condition bits from the last result, a write must also set a
    // result that yields them. Not all combinations survive: zero wins over negative (0x0C reads
    // back as 0x04), and 0x01 reads back as 0.
    const struct {
        uint32_t written;
        uint32_t read;
    } cases[] = {
        {0x04000000, 0x04000000}, {0x01000000, 0},          {0x08000000, 0x08000000},
        {0x0C000000, 0x04000000}, {0x000000F8, 0x000000F8}, {0x0A00FF00, 0x0800FF00},
    };
    // The same registers serve all rows, so a last result left over from the previous row would
    // show up, as in the second row, which must read 0 after a zero.
    cpu_regs r{};
    for (const auto &c : cases) {
        fpu_write_status(&r, c.written);
        EXPECT_EQ(r.fpsr, c.written);
        EXPECT_EQ(fpu_status_word(&r), c.read) << std::hex << c.written;
    }
}

TEST(FpuRounding, FourModes)
{
    // In the nearest column halves go up, not to even: 2.5 gives 3 and -2.5 gives -2.
    // 0.49999999999999994 must give 0, though adding 0.5 to it in double arithmetic rounds to 1.0.
    const struct {
        double value;
        int32_t result[4];   // nearest, toward zero, toward minus, toward plus infinity
    } cases[] = {
        {2.5, {3, 2, 2, 3}},     {-2.5, {-2, -2, -3, -2}}, {-2.7, {-3, -2, -3, -2}},
        {2.7, {3, 2, 2, 3}},     {-0.5, {0, 0, -1, 0}},    {0.49999999999999994, {0, 0, 0, 1}},
        {-1.0, {-1, -1, -1, -1}}, {1e9 + 0.5, {1000000001, 1000000000, 1000000000, 1000000001}},
    };
    for (const auto &c : cases) {
        for (uint32_t mode = 0; mode < 4; mode++) {
            // The mode number is both the value of bits 5-4 and the column index in the table, so
            // the column order must not change.
            uint32_t fpcr = mode << 4;
            EXPECT_EQ(fpu_round_integral(c.value, fpcr), c.result[mode]) << c.value << " mode " << mode;
            EXPECT_EQ(fpu_to_integer(c.value, fpcr, FPF_L), static_cast<uint32_t>(c.result[mode]))
                << c.value << " mode " << mode;
        }
    }
    // Only bits 5-4 select the mode.
    EXPECT_EQ(fpu_round_integral(2.5, 0xFFFFFFCF), 3.0);
    // A negative zero passes through the 64-bit integer and comes out positive.
    EXPECT_FALSE(std::signbit(fpu_round_integral(-0.3, 0x10)));
}

TEST(FpuRounding, ValuesBeyondTheIntegerRangesAreGuarded)
{
    // Infinities saturate at the limit of the chosen format and NaN gives 0, but finite values
    // wrap to their low 32 bits, even past 64 bits: 2^64 + 2^12 gives 0x1000. The -1.0 row shows
    // that a word result is not cut to 16 bits.
    const struct {
        double value;
        int format;
        uint32_t result;
    } cases[] = {
        {nan_value, FPF_L, 0},
        {inf, FPF_L, 0x7FFFFFFF},
        {-inf, FPF_L, 0x80000000},
        {inf, FPF_W, 0x7FFF},
        {-inf, FPF_B, 0x80},
        {0x1p40 + 5, FPF_L, 5},
        {1e20, FPF_L, 0x63100000},             // 0x56BC75E2D63100000
        {0x1p64 + 0x1p12, FPF_L, 0x1000},
        {-0x1p63, FPF_L, 0},
        {-(0x1p33 + 1), FPF_L, 0xFFFFFFFF},
        {-1.0, FPF_W, 0xFFFFFFFF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fpu_to_integer(c.value, 0, c.format), c.result) << c.value;
    // A double this large has no fraction bits, so it must come back unchanged and not pass
    // through a 64-bit integer, which cannot hold it.
    EXPECT_EQ(fpu_round_integral(1e300, 0), 1e300);
    EXPECT_EQ(fpu_round_integral(-inf, 0), -inf);
    EXPECT_TRUE(std::isnan(fpu_round_integral(nan_value, 0)));
}

TEST(FpuConditions, ThirtyTwoPredicatesOverSevenValues)
{
    const double values[7] = {1.0, -1.0, 0.0, -0.0, nan_value, inf, -inf};
    // One row per condition 0-15 (the same for 16-31): 1 where it holds, for the values in
    // the order above. NaN is neither negative nor zero, never unordered.
    const char *const expected[16] = {
        "0000000",   // F
        "0011000",   // EQ
        "1000110",   // OGT
        "1011110",   // OGE
        "0100001",   // OLT
        "0111001",   // OLE
        "1100111",   // OGL
        "1111111",   // OR
        "0000000",   // UN
        "0011000",   // UEQ
        "1000110",   // UGT
        "1011110",   // UGE
        "0100001",   // ULT
        "0111001",   // ULE
        "1100111",   // NE
        "1111111",   // T
    };
    // fpsr stays zero throughout, so the predicates have to work from fpu_last_result and not from
    // stored condition bits.
    cpu_regs r{};
    for (uint32_t cond = 0; cond < 32; cond++) {
        for (int v = 0; v < 7; v++) {
            r.fpu_last_result = values[v];
            EXPECT_EQ(fpu_condition(&r, cond), expected[cond & 15][v] == '1')
                << "condition " << cond << " value " << values[v];
        }
    }
}
