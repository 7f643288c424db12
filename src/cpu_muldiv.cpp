// Long multiply and divide, 68000 divide timing, MOVEC, the MMU stubs and RESET.
// Guest arithmetic is done on unsigned magnitudes so that no operand pair can trap or
// overflow on the host (INT64_MIN / -1, |INT32_MIN|).
// Entry points (called by the generated handlers): mul_long and div_long (MULL, DIVL),
// divu_cycles_000 and divs_cycles_000, movec_from_control and movec_to_control (MOVEC),
// mmu_instruction_stub, reset_instruction (RESET).
#include "cpu_muldiv.h"

#include "custom.h"
#include "exceptions.h"
#include "log.h"
#include "newcpu.h"
#include "options.h"

// Computes long products and quotients and moves control registers directly on the global state in
// m68k and cpu_core, while the two timing functions work from their operands alone and change
// nothing. Multiply and divide read their register numbers and the signed and 64-bit flags from
// the extension word, then rebuild N, Z, V and C, leaving the other condition bits as they were.
// Both MOVEC directions first pass one existence test that depends on the configured CPU. They
// return 0 once they have raised the illegal-instruction exception and 1 when the transfer is
// done.
static void set_nz64(uint64_t v)
{
    uint32_t cc = m68k.cc_flags & CC_CLEAR_NZVC;
    if (v >> 63)
        cc |= FLAG_N;
    if (v == 0)
        cc |= FLAG_Z;
    m68k.cc_flags = cc;
}

void mul_long(uint32_t, uint32_t src, uint16_t extra)
{
    int dl = (extra >> 12) & 7, dh = extra & 7;
    bool is_signed = extra & 0x800;
    uint64_t product;
    if (is_signed) {
        int64_t p = static_cast<int64_t>(static_cast<int32_t>(dreg(&m68k, dl))) *
                    static_cast<int64_t>(static_cast<int32_t>(src));
        product = static_cast<uint64_t>(p);
    } else {
        product = static_cast<uint64_t>(dreg(&m68k, dl)) * src;
    }
    // Must come before the overflow test below, because it clears V. The 64-bit form returns with
    // V still clear.
    set_nz64(product);
    uint32_t low = static_cast<uint32_t>(product), high = static_cast<uint32_t>(product >> 32);
    if (extra & 0x400) {
        // The low half is written last, so it wins when both fields name the same register.
        dreg(&m68k, dh) = high;
        dreg(&m68k, dl) = low;
        return;
    }
    dreg(&m68k, dl) = low;
    // A signed product fits when the high half only repeats bit 31 of the low half. 0x10000 *
    // 0x8000 gives high 0 and low 0x80000000, so V is set, though the low half is still stored.
    bool fits = is_signed ? high == ((low & 0x80000000) ? 0xFFFFFFFFu : 0u) : high == 0;
    if (!fits)
        m68k.cc_flags |= FLAG_V;
}

void div_long(uint32_t, uint32_t src, uint16_t extra, uint32_t instr_addr)
{
    int dq = (extra >> 12) & 7, dr = extra & 7;
    bool is_signed = extra & 0x800;
    // Tested before any register or flag is written, so a zero divisor leaves the operands intact
    // when exception 5 is taken.
    if (src == 0) {
        take_exception(5, &m68k, instr_addr);
        return;
    }
    uint64_t dividend;
    if (extra & 0x400)
        dividend = (static_cast<uint64_t>(dreg(&m68k, dr)) << 32) | dreg(&m68k, dq);
    else if (is_signed)
        dividend = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(dreg(&m68k, dq))));
    else
        dividend = dreg(&m68k, dq);

    uint32_t quotient, remainder;
    bool overflow;
    if (is_signed) {
        // Divides magnitudes and puts the signs back afterwards; the remainder takes the
        // dividend's sign. -7 / 2 gives 3 and 1, stored as -3 and -1. 0x80000000 / -1 in the
        // 32-bit form gives 2^31 with a positive sign, which counts as overflow.
        bool neg_a = dividend >> 63, neg_b = src >> 31;
        uint64_t ua = neg_a ? 0 - dividend : dividend;
        uint64_t ub = neg_b ? 0 - static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(src)))
                            : src;
        uint64_t uq = ua / ub, ur = ua % ub;
        bool neg_q = neg_a != neg_b;
        // A negative quotient fits down to -2^31, a positive one up to 2^31 - 1.
        overflow = neg_q ? uq > 0x80000000u : uq > 0x7FFFFFFFu;
        quotient = static_cast<uint32_t>(neg_q ? 0 - uq : uq);
        remainder = static_cast<uint32_t>(neg_a ? 0 - ur : ur);
    } else {
        uint64_t q = dividend / src;
        overflow = (q >> 32) != 0;
        quotient = static_cast<uint32_t>(q);
        remainder = static_cast<uint32_t>(dividend % src);
    }
    // On overflow both registers keep their old values and Z is left as it was.
    if (overflow) {
        m68k.cc_flags = (m68k.cc_flags & ~FLAG_C) | FLAG_N | FLAG_V;
        return;
    }
    // Remainder first: when both fields name one register, the quotient is what remains.
    dreg(&m68k, dr) = remainder;
    dreg(&m68k, dq) = quotient;
    uint32_t cc = m68k.cc_flags & CC_CLEAR_NZVC;
    if (quotient & 0x80000000)
        cc |= FLAG_N;
    if (quotient == 0)
        cc |= FLAG_Z;
    m68k.cc_flags = cc;
}

// Replays the shift-and-subtract division to count its steps, since the time depends on the
// quotient bits. A zero divisor returns -4 and a quotient over 16 bits returns 6; otherwise the
// result runs from 72 to 132. Dividing 0 by 1 adds 2 in all 15 rounds: m = 68, result 132.
int32_t divu_cycles_000(uint32_t dividend, uint16_t divisor)
{
    if (divisor == 0)
        return -4;
    if ((dividend >> 16) >= divisor)
        return 6;
    uint32_t d = static_cast<uint32_t>(divisor) << 16;
    int32_t m = 38;
    for (int i = 0; i < 15; i++) {
        bool carry = dividend & 0x80000000;
        dividend <<= 1;
        if (carry) {
            // The bit shifted out makes the true value larger than d, so the subtraction wraps to
            // the right remainder, which stays below d.
            dividend -= d;
        } else if (d <= dividend) {
            dividend -= d;
            m += 1;
        } else {
            m += 2;
        }
    }
    return 2 * m - 4;
}

// The time depends on the signs and on the zero bits 15 to 1 of the quotient magnitude. 100 / 7
// gives 14, which has 12 zeros there, so m = 72 and the result is 140.
int32_t divs_cycles_000(int32_t dividend, int16_t divisor)
{
    if (divisor == 0)
        return -4;
    uint32_t a = dividend < 0 ? 0u - static_cast<uint32_t>(dividend) : static_cast<uint32_t>(dividend);
    uint32_t b = divisor < 0 ? 0u - static_cast<uint32_t>(divisor) : static_cast<uint32_t>(divisor);
    b &= 0xFFFF;
    // Catches only magnitudes over 16 bits. 40000 / 1 does not fit a signed word but still takes
    // the full count.
    if ((a >> 16) >= b)
        return dividend < 0 ? 14 : 12;
    int32_t m;
    if (divisor < 0)
        m = dividend < 0 ? 62 : 61;
    else
        m = dividend < 0 ? 63 : 60;
    uint32_t q = a / b;
    for (int bit = 15; bit >= 1; bit--) {
        if (!(q & (1u << bit)))
            m++;
    }
    return 2 * m - 4;
}

// Whether control register regno exists on the configured CPU.
static bool movec_register_exists(uint32_t regno)
{
    // Dropping bit 11 lets one range test cover both 0x00x and 0x80x; type 1 thus accepts 0x000,
    // 0x001, 0x800 and 0x801. Callers have already cut regno to 12 bits.
    uint32_t low = regno & 0x7FF;
    switch (current_prefs.cpu_type) {
    case 1: return low <= 1;
    case 2:
    case 3: return regno != 0x003 && (low <= 3 || regno == 0x804);
    case 4: return regno != 0x802 && low <= 7;
    case 6: return regno != 0x802 && (low <= 7 || low == 8);
    default: return false;
    }
}

// Bits outside the mask are dropped on a write, so they read back as zero.
static uint32_t cacr_mask()
{
    switch (current_prefs.cpu_type) {
    case 4: return 0x80008000;
    case 6: return 0xF8800E00;
    default: return 0x00000003;
    }
}

int movec_from_control(uint32_t regno, uint32_t *dst)
{
    regno &= 0xFFF;
    if (!movec_register_exists(regno)) {
        illegal_instruction(0x4E7A, &m68k);
        return 0;
    }
    switch (regno) {
    case 0x000: *dst = m68k.sfc; break;
    case 0x001: *dst = m68k.dfc; break;
    case 0x002: *dst = cpu_core.cacr; break;
    case 0x003: *dst = cpu_core.tc; break;
    case 0x004: *dst = cpu_core.itt0; break;
    case 0x005: *dst = cpu_core.itt1; break;
    case 0x006: *dst = cpu_core.dtt0; break;
    case 0x007: *dst = cpu_core.dtt1; break;
    case 0x008: *dst = cpu_core.buscr; break;
    case 0x800: *dst = m68k.usp; break;
    case 0x801: *dst = m68k.vbr; break;
    case 0x802: *dst = cpu_core.caar; break;
    // The stack pointer in use lives in A7, so the saved copy is read only while the other stack
    // is active.
    case 0x803: *dst = m68k.m ? areg(&m68k, 7) : m68k.msp; break;
    case 0x804: *dst = m68k.m ? m68k.isp : areg(&m68k, 7); break;
    case 0x805: *dst = cpu_core.mmusr; break;
    case 0x806: *dst = cpu_core.urp; break;
    case 0x807: *dst = cpu_core.srp; break;
    // The fixed bits are added on each read and cannot be written: storing 0xFFFFFFFF reads back
    // as 0x04300143.
    case 0x808: *dst = cpu_core.pcr | 0x04300100; break;
    default: break;
    }
    return 1;
}

int movec_to_control(uint32_t regno, const uint32_t *src)
{
    regno &= 0xFFF;
    if (!movec_register_exists(regno)) {
        illegal_instruction(0x4E7B, &m68k);
        return 0;
    }
    uint32_t v = *src;
    switch (regno) {
    case 0x000: m68k.sfc = v & 7; break;
    case 0x001: m68k.dfc = v & 7; break;
    case 0x002: cpu_core.cacr = v & cacr_mask(); break;
    case 0x003: cpu_core.tc = v & 0xC000; break;
    case 0x004: cpu_core.itt0 = v & 0xFFFFE364; break;
    case 0x005: cpu_core.itt1 = v & 0xFFFFE364; break;
    case 0x006: cpu_core.dtt0 = v & 0xFFFFE364; break;
    case 0x007: cpu_core.dtt1 = v & 0xFFFFE364; break;
    case 0x008: cpu_core.buscr = v & 0xF0000000; break;
    case 0x800: m68k.usp = v; break;
    case 0x801: m68k.vbr = v; break;
    case 0x802: cpu_core.caar = v & 0xFC; break;
    // Updates A7 too when this stack is active, or the next read through A7 would miss the new
    // value.
    case 0x803:
        m68k.msp = v;
        if (m68k.m)
            areg(&m68k, 7) = v;
        break;
    case 0x804:
        m68k.isp = v;
        if (!m68k.m)
            areg(&m68k, 7) = v;
        break;
    case 0x805: cpu_core.mmusr = v; break;
    case 0x806: cpu_core.urp = v; break;
    case 0x807: cpu_core.srp = v; break;
    case 0x808: cpu_core.pcr = v & 0x43; break;
    default: break;
    }
    return 1;
}

void mmu_instruction_stub(uint32_t opcode, cpu_regs *r)
{
    // The masks ignore the top four bits, so the caller must pass only line-F opcodes: 0xF500 to
    // 0xF51F match here.
    if ((opcode & 0x0FE0) == 0x500) {
        log_message("PFLUSH @ %08x\n", guest_pc(r));
        cpu_core.mmusr = 0;
    } else if ((opcode & 0x0FD8) == 0x548) {
        log_message("PTEST @ %08x\n", guest_pc(r));
    } else {
        illegal_instruction(opcode, r);
    }
}

void reset_instruction()
{
    chipset_reset();
}
