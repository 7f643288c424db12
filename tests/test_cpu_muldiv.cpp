// Long multiply and divide against a 128-bit reference, 68000 divide timing, MOVEC and the
// MMU stubs.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cpu_muldiv.h"
#include "cpu_test_support.h"
#include "exceptions.h"
#include "support.h"

namespace {

// Compares the long multiply and divide helpers with the compiler's 128-bit arithmetic, then pins
// 68000 divide cycle counts, MOVEC access per CPU model and the MMU stub's log output. The tests
// load the global m68k state, call one helper directly and read back registers and condition
// codes, so no guest program is run. check_mul and check_div set just the registers and flags they
// need and rely on the rest of the state as it stands. Tests that depend on the CPU type, stack or
// exception vectors call reset_test_cpu first, because state is shared from one call to the next.
struct flags_result {
    bool n, z, v, c;
};

// Takes a snapshot of N, Z, V and C from cc_flags. X lives in a separate field, x_flag, so callers
// that care about it check it themselves.
flags_result flags()
{
    return {(m68k.cc_flags & FLAG_N) != 0, (m68k.cc_flags & FLAG_Z) != 0, (m68k.cc_flags & FLAG_V) != 0,
            (m68k.cc_flags & FLAG_C) != 0};
}

// Builds the extension word: Dl in bits 12 to 14, 0x800 for signed, 0x400 for the 64-bit form, Dh
// in the low bits. For example, mul_ext(2, 3, true, true) gives 0x2C03. Register numbers are not
// masked, so they must be 0 to 7.
uint16_t mul_ext(int dl, int dh, bool is_signed, bool wide)
{
    return static_cast<uint16_t>((dl << 12) | (is_signed ? 0x800 : 0) | (wide ? 0x400 : 0) | dh);
}

// Checks mul_long against __int128 arithmetic for one operand pair and form.
void check_mul(uint32_t a, uint32_t b, bool is_signed, bool wide)
{
    dreg(&m68k, 2) = a;
    // A recognisable filler: the 32-bit form must leave Dh alone, and the check further down looks
    // for this exact value.
    dreg(&m68k, 3) = 0xCCCCCCCC;
    // C and V start set so that a multiply which forgets to clear them is caught; X starts set
    // because it has to survive.
    m68k.cc_flags = FLAG_C | FLAG_V;
    m68k.x_flag = FLAG_X;
    mul_long(0x4C00, b, mul_ext(2, 3, is_signed, wide));
    // The signed case narrows to int32_t before widening, so 0xFFFFFFFF counts as -1; the unsigned
    // case widens the raw value, so it counts as 4294967295.
    __int128 product = is_signed ? static_cast<__int128>(static_cast<int32_t>(a)) * static_cast<int32_t>(b)
                                 : static_cast<__int128>(static_cast<unsigned __int128>(a) * b);
    uint64_t p64 = static_cast<uint64_t>(product);
    flags_result f = flags();
    SCOPED_TRACE(std::to_string(a) + " * " + std::to_string(b) + (is_signed ? " signed" : " unsigned") +
                 (wide ? " 64" : " 32"));
    EXPECT_EQ(dreg(&m68k, 2), static_cast<uint32_t>(p64));
    // N and Z describe the whole 64-bit product even in the 32-bit form, which is why bit 63 is
    // tested and not bit 31.
    EXPECT_EQ(f.n, (p64 >> 63) != 0);
    EXPECT_EQ(f.z, p64 == 0);
    EXPECT_FALSE(f.c);
    EXPECT_EQ(m68k.x_flag, FLAG_X);
    if (wide) {
        EXPECT_EQ(dreg(&m68k, 3), static_cast<uint32_t>(p64 >> 32));
        EXPECT_FALSE(f.v);
    } else {
        EXPECT_EQ(dreg(&m68k, 3), 0xCCCCCCCCu);
        // Signed overflow means the low half, sign-extended, no longer equals the product.
        // 0x7FFFFFFF * 2 has the low half 0xFFFFFFFE, which reads as -2 and not 4294967294, so V
        // is expected.
        bool fits = is_signed ? product == static_cast<int32_t>(p64) : (p64 >> 32) == 0;
        EXPECT_EQ(f.v, !fits);
    }
}

// Checks div_long against __int128 arithmetic for one operand set and form.
void check_div(uint32_t dq_value, uint32_t dr_value, uint32_t divisor, bool is_signed, bool wide)
{
    dreg(&m68k, 1) = dq_value;
    dreg(&m68k, 4) = dr_value;
    // C starts set to show that it gets cleared. Z starts set so the overflow branch can tell that
    // it was left alone.
    m68k.cc_flags = FLAG_C | FLAG_Z;
    div_long(0x4C40, divisor, static_cast<uint16_t>((1 << 12) | (is_signed ? 0x800 : 0) | (wide ? 0x400 : 0) | 4),
             0x1000);
    SCOPED_TRACE(std::to_string(dr_value) + ":" + std::to_string(dq_value) + " / " + std::to_string(divisor) +
                 (is_signed ? " signed" : " unsigned") + (wide ? " 64" : " 32"));
    __int128 dividend, d, q, rem;
    if (is_signed) {
        // The 64-bit form joins Dr:Dq into the dividend. The 32-bit form ignores the incoming Dr
        // and sign-extends Dq, although Dr still receives the remainder.
        int64_t a = wide ? static_cast<int64_t>((static_cast<uint64_t>(dr_value) << 32) | dq_value)
                         : static_cast<int32_t>(dq_value);
        dividend = a;
        d = static_cast<int32_t>(divisor);
    } else {
        uint64_t a = wide ? (static_cast<uint64_t>(dr_value) << 32) | dq_value : dq_value;
        dividend = a;
        d = divisor;
    }
    q = dividend / d;   // truncates toward zero; no overflow in 128 bits
    rem = dividend % d;
    // The quotient must fit 32 bits in the chosen signedness. The limits are not symmetric for
    // signed: -2^31 fits, +2^31 does not.
    bool fits = is_signed ? q >= INT32_MIN && q <= INT32_MAX : q >= 0 && q <= UINT32_MAX;
    flags_result f = flags();
    if (!fits) {
        EXPECT_EQ(dreg(&m68k, 1), dq_value);
        EXPECT_EQ(dreg(&m68k, 4), dr_value);
        EXPECT_TRUE(f.n);
        EXPECT_TRUE(f.v);
        EXPECT_FALSE(f.c);
        EXPECT_TRUE(f.z);   // unchanged
        return;
    }
    // Going through unsigned keeps the two's complement low half. For -7 / 2 the quotient -3
    // becomes 0xFFFFFFFD and the remainder -1 becomes 0xFFFFFFFF, taking the dividend's sign.
    uint32_t q32 = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<unsigned __int128>(q)));
    EXPECT_EQ(dreg(&m68k, 1), q32);
    EXPECT_EQ(dreg(&m68k, 4), static_cast<uint32_t>(static_cast<uint64_t>(static_cast<unsigned __int128>(rem))));
    EXPECT_EQ(f.n, (q32 >> 31) != 0);
    EXPECT_EQ(f.z, q32 == 0);
    EXPECT_FALSE(f.v);
    EXPECT_FALSE(f.c);
}

// Values around the sign bit, the 16-bit boundary and zero, where carries, sign extension and
// overflow change behaviour.
const uint32_t edge_values[] = {0, 1, 2, 3, 7, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFF, 0xFFFFFFFE,
                                0x10000, 0xFFFF, 0x12345678};

TEST(MulLong, AgreesWithReference)
{
    for (uint32_t a : edge_values)
        for (uint32_t b : edge_values)
            for (bool s : {false, true})
                for (bool w : {false, true})
                    check_mul(a, b, s, w);
    // The fixed seed makes failures repeatable. Bits 0 and 1 of the counter pick signedness and
    // width, so four consecutive rounds cover the four forms.
    std::mt19937 rng(1234);
    for (int i = 0; i < 2000; i++)
        check_mul(rng(), rng(), i & 1, i & 2);
}

TEST(MulLong, DocumentedCases)
{
    // MULU.L #0x10000,D0 with D0 = 0x10000: zero low half, overflow, N and Z of the whole product.
    reset_test_cpu(2);
    dreg(&m68k, 0) = 0x10000;
    mul_long(0x4C3C, 0x10000, mul_ext(0, 0, false, false));
    EXPECT_EQ(dreg(&m68k, 0), 0u);
    flags_result f = flags();
    EXPECT_TRUE(f.v);
    EXPECT_FALSE(f.z);
    EXPECT_FALSE(f.n);
    // MULS.L to a 64-bit -1.
    reset_test_cpu(2);
    dreg(&m68k, 0) = 1;
    mul_long(0x4C3C, 0xFFFFFFFF, mul_ext(0, 1, true, true));
    EXPECT_EQ(dreg(&m68k, 0), 0xFFFFFFFFu);
    EXPECT_EQ(dreg(&m68k, 1), 0xFFFFFFFFu);
    EXPECT_TRUE(flags().n);
    EXPECT_FALSE(flags().z);
    // Unsigned 32-bit result with bit 31 set and no overflow: N clear.
    reset_test_cpu(2);
    dreg(&m68k, 0) = 0x40000000;
    mul_long(0x4C3C, 2, mul_ext(0, 0, false, false));
    EXPECT_EQ(dreg(&m68k, 0), 0x80000000u);
    EXPECT_FALSE(flags().n);
    EXPECT_FALSE(flags().v);
    // Dh equal to Dl ends with the low half.
    reset_test_cpu(2);
    dreg(&m68k, 5) = 0x80000000;
    // The product is 0x200000000, high half 2 and low half 0. D5 would hold 2 if the high half
    // were written last.
    mul_long(0x4C3C, 4, mul_ext(5, 5, false, true));
    EXPECT_EQ(dreg(&m68k, 5), 0u);
}

TEST(DivLong, AgreesWithReference)
{
    const uint32_t divisors[] = {1, 2, 3, 7, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x10000};
    for (uint32_t lo : edge_values)
        for (uint32_t hi : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
            for (uint32_t d : divisors)
                for (bool s : {false, true})
                    for (bool w : {false, true})
                        check_div(lo, hi, d, s, w);
    std::mt19937 rng(99);
    for (int i = 0; i < 2000; i++) {
        // The random shift spreads divisors over all magnitudes; plain 32-bit draws would nearly
        // all be large. A shift can produce zero, which is replaced by 1 to keep the reference
        // division defined.
        uint32_t d = rng() >> (rng() % 32);
        if (d == 0)
            d = 1;
        // Half of the rounds shrink the high word too. An unsigned 64-bit divide fits only when
        // the high word is below the divisor, so this varies how often the quotient fits.
        uint32_t hi = (i & 4) ? rng() >> (rng() % 32) : rng();
        check_div(rng(), hi, d, i & 1, i & 2);
    }
}

TEST(DivLong, HostTrapCases)
{
    // 0x8000000000000000 / -1 and 0x80000000 / -1: overflow, registers unchanged, no host trap.
    check_div(0, 0x80000000, 0xFFFFFFFF, true, true);
    check_div(0x80000000, 0, 0xFFFFFFFF, true, false);
    reset_test_cpu(2);
    dreg(&m68k, 1) = 0x80000000;
    // Dq and Dr are both D1 here, so overflow must suppress both writes to the one register.
    div_long(0x4C40, 0xFFFFFFFF, (1 << 12) | 0x800 | 1, 0x1000);
    EXPECT_EQ(dreg(&m68k, 1), 0x80000000u);
    EXPECT_TRUE(flags().n);
    EXPECT_TRUE(flags().v);
    // -2^31 as a quotient still fits.
    check_div(0, 0xFFFFFFFF, 2, true, true);   // -2^32 / 2
}

TEST(DivLong, SameRegisterEndsWithQuotient)
{
    reset_test_cpu(2);
    dreg(&m68k, 3) = 100;
    // 100 / 7 is 14 remainder 2, so D3 would read 2 if the remainder were stored after the
    // quotient.
    div_long(0x4C40, 7, (3 << 12) | 3, 0x1000);
    EXPECT_EQ(dreg(&m68k, 3), 14u);
}

TEST(DivLong, ZeroDivisorRaisesException5)
{
    reset_test_cpu(2);
    // Exception 5 fetches its handler from address 0x14.
    poke32(4 * 5, 0x3000);
    areg(&m68k, 7) = 0x8000;
    dreg(&m68k, 1) = 55;
    div_long(0x4C40, 0, (1 << 12) | 4, 0x0FFC);
    EXPECT_EQ(guest_pc(&m68k), 0x3000u);
    EXPECT_EQ(dreg(&m68k, 1), 55u);
    // The frame's format word: format 2 in the top four bits and vector offset 0x14, which is 5 *
    // 4. The long above it holds the instruction address passed as the last argument.
    EXPECT_EQ(peek16(0x8000 - 6), 0x2014u);
    EXPECT_EQ(peek32(0x8000 - 4), 0x0FFCu);
}

// 68000 divide timing.

TEST(DivideCycles, Values)
{
    // The quotient is 0x8000, with a single 1 bit, and costs 2 less than the zero quotient's 132.
    // 100 / 7 gives 14, three 1 bits, and costs 6 less.
    EXPECT_EQ(divu_cycles_000(0x00010000, 2), 130);
    EXPECT_EQ(divu_cycles_000(100, 7), 126);
    // The quotient 0x10000 needs 17 bits, so the short overflow count applies.
    EXPECT_EQ(divu_cycles_000(0x00020000, 2), 6);
    EXPECT_EQ(divu_cycles_000(0xFFFFFFFF, 0xFFFF), 6);
    EXPECT_EQ(divu_cycles_000(0xFFFEFFFF, 0xFFFF), 72);   // every step takes the carry path
    EXPECT_EQ(divu_cycles_000(0, 1), 132);
    EXPECT_EQ(divu_cycles_000(12345, 0), -4);
    // Signs add to the count: 100 / 7 takes 140, a negative divisor makes it 142, and both
    // operands negative 144.
    EXPECT_EQ(divs_cycles_000(-10, 3), 150);
    EXPECT_EQ(divs_cycles_000(100, 7), 140);
    EXPECT_EQ(divs_cycles_000(-100, -7), 144);
    EXPECT_EQ(divs_cycles_000(100, -7), 142);
    EXPECT_EQ(divs_cycles_000(0x10000, 1), 12);
    EXPECT_EQ(divs_cycles_000(INT32_MIN, 1), 14);   // |INT32_MIN| without host overflow
    EXPECT_EQ(divs_cycles_000(INT32_MIN, -32768), 14);
    EXPECT_EQ(divs_cycles_000(12345, 0), -4);
    EXPECT_EQ(divs_cycles_000(0, 0), -4);
}

// MOVEC.

struct movec_case {
    uint32_t regno;
    bool on[7];   // by cpu_type 0..6 (5 unused)
};

// A 1 means the model accepts the register for both reading and writing. 0x802, for instance,
// exists on types 2 and 3 only.
const movec_case movec_cases[] = {
    {0x000, {0, 1, 1, 1, 1, 0, 1}}, {0x001, {0, 1, 1, 1, 1, 0, 1}}, {0x002, {0, 0, 1, 1, 1, 0, 1}},
    {0x003, {0, 0, 0, 0, 1, 0, 1}}, {0x004, {0, 0, 0, 0, 1, 0, 1}}, {0x007, {0, 0, 0, 0, 1, 0, 1}},
    {0x008, {0, 0, 0, 0, 0, 0, 1}}, {0x009, {0, 0, 0, 0, 0, 0, 0}}, {0x800, {0, 1, 1, 1, 1, 0, 1}},
    {0x801, {0, 1, 1, 1, 1, 0, 1}}, {0x802, {0, 0, 1, 1, 0, 0, 0}}, {0x803, {0, 0, 1, 1, 1, 0, 1}},
    {0x804, {0, 0, 1, 1, 1, 0, 1}}, {0x805, {0, 0, 0, 0, 1, 0, 1}}, {0x807, {0, 0, 0, 0, 1, 0, 1}},
    {0x808, {0, 0, 0, 0, 0, 0, 1}}, {0x809, {0, 0, 0, 0, 0, 0, 0}}, {0x400, {0, 0, 0, 0, 0, 0, 0}},
    {0xFFF, {0, 0, 0, 0, 0, 0, 0}},
};

TEST(Movec, RegistersPerModel)
{
    for (const movec_case &c : movec_cases) {
        for (int type : {0, 1, 2, 3, 4, 6}) {
            reset_test_cpu(type);
            // Vector 4, illegal instruction, gets a known handler address so that a refused access
            // can be recognised by the PC.
            poke32(0x10, 0x3000);
            areg(&m68k, 7) = 0x8000;
            exceptions.illegal_message_count = ILLEGAL_MESSAGE_LIMIT;   // keep the log quiet
            uint32_t v = 0;
            int from = movec_from_control(c.regno, &v);
            EXPECT_EQ(from, c.on[type] ? 1 : 0) << std::hex << c.regno << " type " << type;
            if (!c.on[type]) {
                EXPECT_EQ(guest_pc(&m68k), 0x3000u);   // illegal instruction taken
                // Type 0 pushes a 6-byte frame, SR and PC; the later types add a 2-byte format
                // word, making 8.
                EXPECT_EQ(areg(&m68k, 7), 0x8000u - 6 - (type ? 2 : 0));
            }
            // A refused read has already moved the PC and stack, so the write test starts from a
            // fresh state.
            reset_test_cpu(type);
            poke32(0x10, 0x3000);
            areg(&m68k, 7) = 0x8000;
            uint32_t w = 0;
            EXPECT_EQ(movec_to_control(c.regno, &w), c.on[type] ? 1 : 0) << std::hex << c.regno << " type " << type;
        }
    }
}

TEST(Movec, WrittenValueMasks)
{
    // Writing all ones reveals which bits each register keeps on a given model: CACR keeps just
    // the low two on type 2 but 0x80008000 on type 4.
    const struct {
        int type;
        uint32_t regno;
        uint32_t *global;
        uint32_t kept;
    } cases[] = {
        {2, 0x002, &cpu_core.cacr, 0x00000003}, {4, 0x002, &cpu_core.cacr, 0x80008000}, {6, 0x002, &cpu_core.cacr, 0xF8800E00},
        {4, 0x003, &cpu_core.tc, 0xC000},       {4, 0x004, &cpu_core.itt0, 0xFFFFE364}, {6, 0x005, &cpu_core.itt1, 0xFFFFE364},
        {4, 0x006, &cpu_core.dtt0, 0xFFFFE364}, {4, 0x007, &cpu_core.dtt1, 0xFFFFE364}, {6, 0x008, &cpu_core.buscr, 0xF0000000},
        {2, 0x802, &cpu_core.caar, 0xFC},       {4, 0x805, &cpu_core.mmusr, 0xFFFFFFFF}, {4, 0x806, &cpu_core.urp, 0xFFFFFFFF},
        {6, 0x807, &cpu_core.srp, 0xFFFFFFFF},  {6, 0x808, &cpu_core.pcr, 0x43},
    };
    for (const auto &c : cases) {
        reset_test_cpu(c.type);
        uint32_t all = 0xFFFFFFFF;
        ASSERT_EQ(movec_to_control(c.regno, &all), 1);
        EXPECT_EQ(*c.global, c.kept) << std::hex << c.regno << " type " << c.type;
    }
    // SFC, DFC and VBR live in m68k and not in cpu_core, so they are checked apart from the table.
    // The two function codes keep three bits, hence 7.
    reset_test_cpu(1);
    uint32_t all = 0xFFFFFFFF;
    movec_to_control(0x000, &all);
    movec_to_control(0x001, &all);
    movec_to_control(0x801, &all);
    EXPECT_EQ(m68k.sfc, 7u);
    EXPECT_EQ(m68k.dfc, 7u);
    EXPECT_EQ(m68k.vbr, 0xFFFFFFFFu);
}

TEST(Movec, PcrReadsWithRevisionBits)
{
    reset_test_cpu(6);
    // With the stored value zero, the expected result consists entirely of bits added on reading.
    cpu_core.pcr = 0;
    uint32_t v = 0;
    ASSERT_EQ(movec_from_control(0x808, &v), 1);
    EXPECT_EQ(v, 0x04300100u);
}

TEST(Movec, StackPointersGoThroughA7WhenActive)
{
    // M selects the active supervisor stack: 0 for ISP, 1 for MSP. The active one's current value
    // is in A7, while its own field may be stale, so each location gets a different number to show
    // which was read.
    for (uint8_t m : {0, 1}) {
        reset_test_cpu(2);
        m68k.m = m;
        areg(&m68k, 7) = 0x7777;
        m68k.isp = 0x1111;
        m68k.msp = 0x2222;
        m68k.usp = 0x3333;
        uint32_t v;
        movec_from_control(0x803, &v);
        EXPECT_EQ(v, m ? 0x7777u : 0x2222u);
        movec_from_control(0x804, &v);
        EXPECT_EQ(v, m ? 0x1111u : 0x7777u);
        movec_from_control(0x800, &v);
        EXPECT_EQ(v, 0x3333u);
        uint32_t w = 0xAAAA;
        movec_to_control(0x803, &w);
        EXPECT_EQ(m68k.msp, 0xAAAAu);
        // Writing the active pointer must update A7 as well as the field; writing the inactive one
        // must leave A7 alone.
        EXPECT_EQ(areg(&m68k, 7), m ? 0xAAAAu : 0x7777u);
        w = 0xBBBB;
        movec_to_control(0x804, &w);
        EXPECT_EQ(m68k.isp, 0xBBBBu);
        EXPECT_EQ(areg(&m68k, 7), m ? 0xAAAAu : 0xBBBBu);
        w = 0xCCCC;
        movec_to_control(0x800, &w);
        EXPECT_EQ(m68k.usp, 0xCCCCu);
    }
}

TEST(MmuStub, LogsPflushAndPtest)
{
    reset_test_cpu(4);
    cpu_core.mmusr = 0x1234;
    {
        // Each instruction has its own capture, so the second comparison does not see the first
        // message.
        LogCapture log;
        mmu_instruction_stub(0xF518, &m68k);   // PFLUSHA
        EXPECT_EQ(log.text(), "PFLUSH @ 00001000\n");
        EXPECT_EQ(cpu_core.mmusr, 0u);
    }
    {
        LogCapture log;
        mmu_instruction_stub(0xF548, &m68k);   // PTESTW (A0)
        EXPECT_EQ(log.text(), "PTEST @ 00001000\n");
    }
    // An opcode the stub does not recognise goes to vector 11, the F-line exception, which needs a
    // handler address and a usable stack.
    poke32(4 * 11, 0x3000);
    areg(&m68k, 7) = 0x8000;
    exceptions.illegal_message_count = ILLEGAL_MESSAGE_LIMIT;
    mmu_instruction_stub(0xF5A0, &m68k);
    EXPECT_EQ(guest_pc(&m68k), 0x3000u);
}

}   // namespace
