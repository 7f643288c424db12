// The operation semantics that every handler family shares: operand decoding and effective
// addresses per mode, flag images, BCD, shifts and rotates, bit operations and the condition
// tests. Handlers are generated as straight-line calls into these inline helpers.
//
// How a family reaches memory and the instruction stream is a policy struct passed as the
// template parameter A:
//   A::read_byte/read_word/read_long(addr), A::write_byte/write_word/write_long(addr, v)
//   A::ext_word(regs, off)  the 16-bit word at offset off from the opcode
//   A::ext_long(regs, off)  the 32-bit value at offset off
//   A::translate(addr)      host pointer for an absolute jump target
// The fast family's policy is fast_access below; the prefetch and cycle-exact families supply
// their own bus discipline, read the instruction stream only through the prefetch pair steps
// below (which take their words through A::read_word) and reuse everything else.
#pragma once
#include <bit>
#include <cstdint>

#include "byteorder.h"
#include "cc.h"
#include "cpu_ea.h"
#include "machdep/m68k.h"
#include "memory.h"
#include "newcpu.h"
#include "readcpu.h"

// Operand sizes: 0 byte, 1 word, 2 long.
enum : int { SZ_B = 0, SZ_W = 1, SZ_L = 2 };

constexpr uint32_t cycles(uint32_t n) { return n * 256; }

// Data accesses of one bank call each (a long operand being one long call), and the host
// pointer of a jump target: the part of the policy the fast and prefetch families share.
// Where the slot is plain memory the access is the host load or store itself, the same bytes
// the bank's function would move, without the call.
struct bank_access {
    [[gnu::always_inline]] static uint32_t read_byte(uint32_t a)
    {
        if (uint8_t *p = plain_at(bank_map.plain_read, a)) [[likely]]
            return *p;
        return bank_call_get_byte(a);
    }
    [[gnu::always_inline]] static uint32_t read_word(uint32_t a)
    {
        if (uint8_t *p = plain_at(bank_map.plain_read, a)) [[likely]]
            return get_be16(p);
        return bank_call_get_word(a);
    }
    [[gnu::always_inline]] static uint32_t read_long(uint32_t a)
    {
        if (uint8_t *p = plain_at(bank_map.plain_read, a)) [[likely]]
            return get_be32(p);
        return bank_call_get_long(a);
    }
    [[gnu::always_inline]] static void write_byte(uint32_t a, uint32_t v)
    {
        if (uint8_t *p = plain_at(bank_map.plain_write, a)) [[likely]]
            *p = static_cast<uint8_t>(v);
        else
            bank_call_put_byte(a, v);
    }
    [[gnu::always_inline]] static void write_word(uint32_t a, uint32_t v)
    {
        if (uint8_t *p = plain_at(bank_map.plain_write, a)) [[likely]]
            put_be16(p, static_cast<uint16_t>(v));
        else
            bank_call_put_word(a, v);
    }
    [[gnu::always_inline]] static void write_long(uint32_t a, uint32_t v)
    {
        if (uint8_t *p = plain_at(bank_map.plain_write, a)) [[likely]]
            put_be32(p, v);
        else
            bank_call_put_long(a, v);
    }
    static uint8_t *translate(uint32_t a) { return get_host_pointer(a); }
    // An instruction word at a: from the plain PC block where a lies in it (cpu_regs
    // pc_plain_base), else as any other word read.
    [[gnu::always_inline]] static uint32_t read_stream_word(cpu_regs *r, uint32_t a)
    {
        uint32_t offset = a - r->pc_plain_base;
        if (offset < r->pc_plain_limit) [[likely]]
            return get_be16(r->pc_plain_host + offset);
        return stream_word_outside(r, a);
    }
    // The other instruction words. The PC's block, when not checked yet, is checked first and
    // becomes the plain PC block where it is plain memory.
    [[gnu::noinline, gnu::cold]] static uint32_t stream_word_outside(cpu_regs *r, uint32_t a)
    {
        if (r->pc_plain_checked != r->pc_block_start) {
            r->pc_plain_checked = r->pc_block_start;
            // The guest address of the block's first byte, from the PC and its host address.
            uint32_t start = r->pc - static_cast<uint32_t>(r->pc_host_base - r->pc_block_start);
            uint8_t *plain = plain_at(bank_map.plain_read, start);
            if (plain != nullptr && plain == r->pc_block_start && (start & (PC_BLOCK_SIZE - 1)) == 0) {
                r->pc_plain_host = r->pc_block_start;
                r->pc_plain_base = start;
                r->pc_plain_limit = PC_BLOCK_SIZE - 1;
                if (a - start < PC_BLOCK_SIZE - 1)
                    return get_be16(r->pc_plain_host + (a - start));
            }
        }
        return read_word(a);
    }
};

// The fast family: bank accesses, the instruction stream read straight from host memory at
// pc_host.
struct fast_access : bank_access {
    static uint32_t ext_word(const cpu_regs *r, int off) { return get_be16(r->pc_host + off); }
    static uint32_t ext_long(const cpu_regs *r, int off) { return get_be32(r->pc_host + off); }
};

// ---- size arithmetic ----

template <int SZ> constexpr uint32_t size_mask() { return SZ == SZ_B ? 0xFFu : SZ == SZ_W ? 0xFFFFu : 0xFFFFFFFFu; }
template <int SZ> constexpr uint32_t size_msb() { return SZ == SZ_B ? 0x80u : SZ == SZ_W ? 0x8000u : 0x80000000u; }
// Shift that moves an operand of the size to the top of a 32-bit word.
template <int SZ> constexpr int size_top_shift() { return SZ == SZ_B ? 24 : SZ == SZ_W ? 16 : 0; }
template <int SZ> constexpr int size_bits() { return SZ == SZ_B ? 8 : SZ == SZ_W ? 16 : 32; }

template <int SZ> inline uint32_t sext(uint32_t v)
{
    if constexpr (SZ == SZ_B)
        return sext8(v);
    else if constexpr (SZ == SZ_W)
        return sext16(v);
    else
        return v;
}

// Step of (An)+ and -(An): bytes through A7 move 2 so the stack stays even.
template <int SZ> inline uint32_t ea_step(uint32_t reg)
{
    if constexpr (SZ == SZ_B)
        return static_cast<uint32_t>(byte_step_table[reg]);
    else
        return SZ == SZ_W ? 2u : 4u;
}

// ---- memory by size ----

template <class A, int SZ> [[gnu::always_inline]] inline uint32_t mem_read(uint32_t a)
{
    if constexpr (SZ == SZ_B)
        return A::read_byte(a) & 0xFF;
    else if constexpr (SZ == SZ_W)
        return A::read_word(a) & 0xFFFF;
    else
        return A::read_long(a);
}

template <class A, int SZ> [[gnu::always_inline]] inline void mem_write(uint32_t a, uint32_t v)
{
    if constexpr (SZ == SZ_B)
        A::write_byte(a, v & 0xFF);
    else if constexpr (SZ == SZ_W)
        A::write_word(a, v & 0xFFFF);
    else
        A::write_long(a, v);
}

// ---- effective addresses ----

// Address of a memory operand. off is the offset of the operand's first extension word from
// the opcode. (An)+ and -(An) write the register back here, before the next operand is
// evaluated and before this one is written.
template <class A, int M, int SZ> inline uint32_t ea_address(cpu_regs *r, uint32_t reg, int off)
{
    if constexpr (M == Aind) {
        return areg(r, static_cast<int>(reg));
    } else if constexpr (M == Aipi) {
        uint32_t a = areg(r, static_cast<int>(reg));
        areg(r, static_cast<int>(reg)) = a + ea_step<SZ>(reg);
        return a;
    } else if constexpr (M == Apdi) {
        uint32_t a = areg(r, static_cast<int>(reg)) - ea_step<SZ>(reg);
        areg(r, static_cast<int>(reg)) = a;
        return a;
    } else if constexpr (M == Ad16) {
        return areg(r, static_cast<int>(reg)) + sext16(A::ext_word(r, off));
    } else if constexpr (M == Ad8r) {
        return ea_brief_extension(r->regs, areg(r, static_cast<int>(reg)),
                                  static_cast<uint16_t>(A::ext_word(r, off)));
    } else if constexpr (M == Ad8rFull) {
        uint16_t ext = static_cast<uint16_t>(A::ext_word(r, off));
        r->pc_host += off + 2;
        return ea_full_extension(r, areg(r, static_cast<int>(reg)), ext);
    } else if constexpr (M == PC8rFull) {
        uint16_t ext = static_cast<uint16_t>(A::ext_word(r, off));
        uint32_t base = guest_pc(r) + static_cast<uint32_t>(off);
        r->pc_host += off + 2;
        return ea_full_extension(r, base, ext);
    } else if constexpr (M == absw) {
        return sext16(A::ext_word(r, off));
    } else if constexpr (M == absl) {
        return A::ext_long(r, off);
    } else if constexpr (M == PC16) {
        return guest_pc(r) + static_cast<uint32_t>(off) + sext16(A::ext_word(r, off));
    } else if constexpr (M == PC8r) {
        return ea_brief_extension(r->regs, guest_pc(r) + static_cast<uint32_t>(off),
                                  static_cast<uint16_t>(A::ext_word(r, off)));
    } else {
        static_assert(M == Aind, "mode has no address");
        return 0;
    }
}

// Immediate operand at offset off: a byte is the low half of its word.
template <class A, int SZ> inline uint32_t immediate(const cpu_regs *r, int off)
{
    if constexpr (SZ == SZ_B)
        return A::ext_word(r, off) & 0xFF;
    else if constexpr (SZ == SZ_W)
        return A::ext_word(r, off) & 0xFFFF;
    else
        return A::ext_long(r, off);
}

// Value of a source operand at its size (zero-extended).
template <class A, int M, int SZ> inline uint32_t operand_read(cpu_regs *r, uint32_t reg, int off)
{
    if constexpr (M == Dreg)
        return dreg(r, static_cast<int>(reg)) & size_mask<SZ>();
    else if constexpr (M == Areg)
        return areg(r, static_cast<int>(reg)) & size_mask<SZ>();
    else if constexpr (M == Immd)
        return immediate<A, SZ>(r, off);
    else
        return mem_read<A, SZ>(ea_address<A, M, SZ>(r, reg, off));
}

// Replaces the low byte, word or whole of a data register.
template <int SZ> inline void set_dreg(cpu_regs *r, uint32_t reg, uint32_t v)
{
    uint32_t &d = dreg(r, static_cast<int>(reg));
    d = (d & ~size_mask<SZ>()) | (v & size_mask<SZ>());
}

// ---- flag images ----

// N and Z of a value, V and C clear: only the top four bits of the image are stored.
template <int SZ> inline void flags_nz(cpu_regs *r, uint32_t v)
{
    uint32_t t = v << size_top_shift<SZ>();
    r->cc_flags = (t & FLAG_N) | (t == 0 ? FLAG_Z : 0);
}

template <int SZ> inline uint32_t add_image(uint32_t s, uint32_t d, uint32_t *res)
{
    uint32_t a = d << size_top_shift<SZ>(), b = s << size_top_shift<SZ>();
    uint32_t t = a + b;
    uint32_t cc = (t & FLAG_N) | (t == 0 ? FLAG_Z : 0);
    if (((a ^ t) & (b ^ t)) >> 31)
        cc |= FLAG_V;
    if (t < a)
        cc |= FLAG_C;
    *res = t >> size_top_shift<SZ>();
    return cc;
}

template <int SZ> inline uint32_t sub_image(uint32_t s, uint32_t d, uint32_t *res)
{
    uint32_t a = d << size_top_shift<SZ>(), b = s << size_top_shift<SZ>();
    uint32_t t = a - b;
    uint32_t cc = (t & FLAG_N) | (t == 0 ? FLAG_Z : 0);
    if (((a ^ b) & (a ^ t)) >> 31)
        cc |= FLAG_V;
    if (b > a)
        cc |= FLAG_C;
    *res = t >> size_top_shift<SZ>();
    return cc;
}

// d + s with the whole flag image; X = C.
template <int SZ> inline uint32_t alu_add(cpu_regs *r, uint32_t s, uint32_t d)
{
    uint32_t res;
    r->cc_flags = r->x_flag = add_image<SZ>(s, d, &res);
    return res;
}

// d - s with the whole flag image; X = C.
template <int SZ> inline uint32_t alu_sub(cpu_regs *r, uint32_t s, uint32_t d)
{
    uint32_t res;
    r->cc_flags = r->x_flag = sub_image<SZ>(s, d, &res);
    return res;
}

// Flags of d - s; X unchanged.
template <int SZ> inline void alu_cmp(cpu_regs *r, uint32_t s, uint32_t d)
{
    uint32_t res;
    r->cc_flags = sub_image<SZ>(s, d, &res);
}

// The extended forms replace V and C in the old word, store it as X, then clear Z for a
// non-zero result and set N from the result.
template <int SZ> inline void extended_flags(cpu_regs *r, uint32_t res, bool v, bool c)
{
    uint32_t cc = r->cc_flags & ~(FLAG_V | FLAG_C);
    if (v)
        cc |= FLAG_V;
    if (c)
        cc |= FLAG_C;
    r->x_flag = cc;
    if ((res & size_mask<SZ>()) != 0)
        cc &= ~FLAG_Z;
    cc = (cc & ~FLAG_N) | ((res & size_msb<SZ>()) ? FLAG_N : 0);
    r->cc_flags = cc;
}

template <int SZ> inline uint32_t alu_addx(cpu_regs *r, uint32_t s, uint32_t d)
{
    uint32_t x = (r->x_flag & FLAG_X) ? 1 : 0;
    uint32_t res = (d + s + x) & size_mask<SZ>();
    bool sm = s & size_msb<SZ>(), dm = d & size_msb<SZ>(), rm = res & size_msb<SZ>();
    extended_flags<SZ>(r, res, (sm && dm && !rm) || (!sm && !dm && rm), (sm && dm) || (!rm && dm) || (sm && !rm));
    return res;
}

template <int SZ> inline uint32_t alu_subx(cpu_regs *r, uint32_t s, uint32_t d)
{
    uint32_t x = (r->x_flag & FLAG_X) ? 1 : 0;
    uint32_t res = (d - s - x) & size_mask<SZ>();
    bool sm = s & size_msb<SZ>(), dm = d & size_msb<SZ>(), rm = res & size_msb<SZ>();
    extended_flags<SZ>(r, res, (!sm && dm && !rm) || (sm && !dm && rm), (sm && !dm) || (rm && !dm) || (sm && rm));
    return res;
}

template <int SZ> inline uint32_t alu_negx(cpu_regs *r, uint32_t v)
{
    uint32_t x = (r->x_flag & FLAG_X) ? 1 : 0;
    uint32_t res = (0u - v - x) & size_mask<SZ>();
    bool dm = v & size_msb<SZ>(), rm = res & size_msb<SZ>();
    extended_flags<SZ>(r, res, dm && rm, dm || rm);
    return res;
}

// ---- logical operations ----

enum : int { LOGIC_AND, LOGIC_OR, LOGIC_EOR };

template <int OP, int SZ> inline uint32_t alu_logic(cpu_regs *r, uint32_t s, uint32_t d)
{
    uint32_t res = OP == LOGIC_AND ? (d & s) : OP == LOGIC_OR ? (d | s) : (d ^ s);
    res &= size_mask<SZ>();
    flags_nz<SZ>(r, res);
    return res;
}

// ---- multiply and divide (word forms) ----

inline uint32_t alu_mulu(cpu_regs *r, uint32_t s, uint32_t d)
{
    uint32_t res = (d & 0xFFFF) * (s & 0xFFFF);
    flags_nz<SZ_L>(r, res);
    return res;
}

inline uint32_t alu_muls(cpu_regs *r, uint32_t s, uint32_t d)
{
    int32_t p = static_cast<int32_t>(static_cast<int16_t>(d & 0xFFFF)) *
                static_cast<int32_t>(static_cast<int16_t>(s & 0xFFFF));
    uint32_t res = static_cast<uint32_t>(p);
    flags_nz<SZ_L>(r, res);
    return res;
}

// DIVU.W/DIVS.W. Answers false for a zero divisor (flags set, nothing else changed); the
// handler then raises vector 5 after moving past the instruction.
template <bool SIGNED> inline bool alu_div(cpu_regs *r, uint32_t s, uint32_t reg)
{
    uint32_t &dn = dreg(r, static_cast<int>(reg));
    uint32_t dividend = dn;
    r->cc_flags = 0;
    s &= 0xFFFF;
    if (s == 0) {
        r->cc_flags = FLAG_V;
        if (SIGNED)
            r->cc_flags |= FLAG_Z;
        else if (dividend & 0x80000000u)
            r->cc_flags |= FLAG_N;
        return false;
    }
    uint32_t quot, rem;
    if constexpr (SIGNED) {
        int64_t a = static_cast<int32_t>(dividend);
        int64_t b = static_cast<int16_t>(s);
        int64_t q = a / b;
        int64_t m = a - q * b;
        if (q < -32768 || q > 32767) {
            r->cc_flags = FLAG_N | FLAG_V;
            return true;
        }
        quot = static_cast<uint32_t>(q) & 0xFFFF;
        rem = static_cast<uint32_t>(m) & 0xFFFF;
    } else {
        uint32_t q = dividend / s;
        if (q > 0xFFFF) {
            r->cc_flags = FLAG_N | FLAG_V;
            return true;
        }
        quot = q;
        rem = dividend % s;
    }
    dn = (rem << 16) | quot;
    flags_nz<SZ_W>(r, quot);
    return true;
}

// ---- shifts and rotates ----

enum : int { SHIFT_AS, SHIFT_LS, SHIFT_ROX, SHIFT_RO };

// Shifts the operand v (at its size) by c (0-63); sets cc_flags and, for a count, x_flag.
template <int KIND, bool LEFT, int SZ> inline uint32_t alu_shift(cpu_regs *r, uint32_t v, uint32_t c, bool memory_form)
{
    constexpr uint32_t n = size_bits<SZ>();
    constexpr uint32_t mask = size_mask<SZ>();
    constexpr uint32_t msb = size_msb<SZ>();
    v &= mask;
    uint64_t wide = v;
    uint32_t res = v;
    bool carry = false, over = false;
    bool x = (r->x_flag & FLAG_X) != 0;
    if (c == 0) {
        carry = KIND == SHIFT_ROX ? x : false;
    } else if constexpr (KIND == SHIFT_AS || KIND == SHIFT_LS) {
        if (LEFT) {
            res = c >= n ? 0 : static_cast<uint32_t>((wide << c) & mask);
            carry = c <= n ? ((wide >> (n - c)) & 1) != 0 : false;
            if (KIND == SHIFT_AS) {
                if (c < n) {
                    // The c + 1 top bits must all be equal.
                    uint32_t top_mask = static_cast<uint32_t>(((uint64_t{1} << (c + 1)) - 1) << (n - 1 - c));
                    uint32_t bits = v & top_mask;
                    over = bits != 0 && bits != top_mask;
                } else {
                    over = v != 0;
                }
            }
        } else {
            bool sign = KIND == SHIFT_AS && (v & msb);
            if (c >= n) {
                res = sign ? mask : 0;
                carry = c == n ? ((v & msb) != 0) : (KIND == SHIFT_AS ? sign : false);
            } else {
                res = static_cast<uint32_t>(wide >> c);
                if (sign)
                    res |= static_cast<uint32_t>((mask << (n - c)) & mask);
                carry = ((wide >> (c - 1)) & 1) != 0;
            }
        }
        x = carry;
    } else if constexpr (KIND == SHIFT_RO) {
        uint32_t k = c % n;
        if (k != 0)
            res = LEFT ? static_cast<uint32_t>(((wide << k) | (wide >> (n - k))) & mask)
                       : static_cast<uint32_t>(((wide >> k) | (wide << (n - k))) & mask);
        carry = LEFT ? (res & 1) != 0 : (res & msb) != 0;
    } else {
        // Rotate through X: an n+1-bit value with X on top.
        uint32_t k = c % (n + 1);
        if (k != 0) {
            uint64_t full = (uint64_t{x ? 1u : 0u} << n) | wide;
            uint64_t all = (uint64_t{1} << (n + 1)) - 1;
            uint64_t rot = LEFT ? ((full << k) | (full >> (n + 1 - k))) & all
                                : ((full >> k) | (full << (n + 1 - k))) & all;
            res = static_cast<uint32_t>(rot & mask);
            x = ((rot >> n) & 1) != 0;
        }
        carry = x;
    }
    uint32_t t = res << size_top_shift<SZ>();
    uint32_t cc = (t & FLAG_N) | (t == 0 ? FLAG_Z : 0) | (over ? FLAG_V : 0) | (carry ? FLAG_C : 0);
    r->cc_flags = cc;
    if (c != 0 && KIND != SHIFT_RO) {
        // The word stored as X: register forms of ASL keep C and V, the other register forms
        // X alone, the memory forms their flag word without V.
        if (memory_form)
            r->x_flag = cc & ~FLAG_V;
        else if (KIND == SHIFT_AS && LEFT)
            r->x_flag = cc & (FLAG_V | FLAG_C);
        else
            r->x_flag = x ? FLAG_X : 0;
    }
    return res;
}

// ---- single-bit operations ----

enum : int { BIT_TST, BIT_CHG, BIT_CLR, BIT_SET };

// Tests bit b of v into Z (only Z changes) and answers the changed value.
template <int OP> inline uint32_t alu_bit(cpu_regs *r, uint32_t v, uint32_t b)
{
    uint32_t m = 1u << b;
    r->cc_flags = (r->cc_flags & ~FLAG_Z) | ((v & m) ? 0 : FLAG_Z);
    if constexpr (OP == BIT_CHG)
        return v ^ m;
    else if constexpr (OP == BIT_CLR)
        return v & ~m;
    else if constexpr (OP == BIT_SET)
        return v | m;
    else
        return v;
}

// ---- decimal arithmetic ----

// ABCD, SBCD and NBCD store X as the old condition word with bit 21 replaced by the new C.
inline void bcd_flags(cpu_regs *r, uint32_t res, bool c, bool v, bool set_v)
{
    uint32_t cc = r->cc_flags;
    r->x_flag = (cc & ~FLAG_C) | (c ? FLAG_C : 0);
    cc &= ~(FLAG_N | FLAG_C);
    if (set_v)
        cc = (cc & ~FLAG_V) | (v ? FLAG_V : 0);
    if (res & 0xFF)
        cc &= ~FLAG_Z;
    cc |= (res & 0x80) ? FLAG_N : 0;
    cc |= c ? FLAG_C : 0;
    r->cc_flags = cc;
}

inline uint32_t alu_abcd(cpu_regs *r, uint32_t s, uint32_t d)
{
    uint32_t x = (r->x_flag & FLAG_X) ? 1 : 0;
    uint32_t lo = (s & 0x0F) + (d & 0x0F) + x;
    uint32_t hi = (s & 0xF0) + (d & 0xF0);
    uint32_t sum = lo + hi;
    uint32_t res = sum;
    if (lo > 9)
        res += 6;
    bool c = (res & 0x3F0) > 0x90;
    if (c)
        res += 0x60;
    bcd_flags(r, res & 0xFF, c, !(sum & 0x80) && (res & 0x80), true);
    return res & 0xFF;
}

inline uint32_t alu_sbcd(cpu_regs *r, uint32_t s, uint32_t d)
{
    uint32_t x = (r->x_flag & FLAG_X) ? 1 : 0;
    uint32_t lo = ((d & 0x0F) - (s & 0x0F) - x) & 0xFFFF;
    uint32_t hi = (d & 0xF0) - (s & 0xF0);
    uint32_t diff = (lo + hi) & 0xFFFF;
    uint32_t res = diff;
    int32_t k = 0;
    if (lo & 0xF0) {
        res = (res - 6) & 0xFFFF;
        k = 6;
    }
    int32_t full = static_cast<int32_t>(d & 0xFF) - static_cast<int32_t>(s & 0xFF) - static_cast<int32_t>(x);
    if (full < 0)
        res = (res - 0x60) & 0xFFFF;
    bool c = full - k < 0;
    bcd_flags(r, res & 0xFF, c, (diff & 0x80) && !(res & 0x80), true);
    return res & 0xFF;
}

inline uint32_t alu_nbcd(cpu_regs *r, uint32_t s)
{
    uint32_t x = (r->x_flag & FLAG_X) ? 1 : 0;
    uint32_t lo = (0u - (s & 0x0F) - x) & 0xFFFF;
    uint32_t hi = (0u - (s & 0xF0)) & 0xFFFF;
    if (lo > 9)
        lo = (lo - 6) & 0xFFFF;
    uint32_t res = (lo + hi) & 0xFFFF;
    bool c = (res & 0x1F0) > 0x90;
    if (c)
        res = (res - 0x60) & 0xFFFF;
    bcd_flags(r, res & 0xFF, c, false, false);
    return res & 0xFF;
}

// ---- program flow ----

// Absolute jump: pc and both host pointers move to the target's block.
template <class A> [[gnu::always_inline]] inline void jump_to(cpu_regs *r, uint32_t target)
{
    set_pc_host(r, target, A::translate(target));
}

template <class A> inline void push_long(cpu_regs *r, uint32_t v)
{
    areg(r, 7) -= 4;
    A::write_long(areg(r, 7), v);
}

// The status register as a word, after packing.
inline uint32_t current_sr(cpu_regs *r)
{
    pack_status_register(r);
    return r->sr;
}

inline void set_sr(cpu_regs *r, uint32_t sr)
{
    r->sr = static_cast<uint16_t>(sr);
    unpack_status_register(r);
}

// ---- the 68000 prefetch pair ----
//
// The 68000 families keep the chip's two prefetch words in cpu_regs: prefetch_op holds the
// word at the instruction's PC (the opcode being executed), prefetch_ext the word after it.
// Every instruction word is read once, as a refill of that pair, through stream_word; pc_host
// only carries the PC.

// An instruction word: A::read_stream_word where the policy has one (the bank policies, which
// take it from a plain PC block), else A::read_word.
template <class A> [[gnu::always_inline]] inline uint32_t stream_word(cpu_regs *r, uint32_t a)
{
    if constexpr (requires { A::read_stream_word(r, a); })
        return A::read_stream_word(r, a);
    else
        return A::read_word(a);
}

// Takes the extension word at pc + off, which prefetch_ext holds, and refills prefetch_ext
// with the word after it.
template <class A> [[gnu::always_inline]] inline uint32_t prefetch_take(cpu_regs *r, uint32_t pc, int off)
{
    uint32_t w = r->prefetch_ext;
    r->prefetch_ext = static_cast<uint16_t>(stream_word<A>(r, pc + static_cast<uint32_t>(off) + 2));
    return w;
}

// Closing read of an instruction of len bytes at pc: the word at pc + len, which prefetch_ext
// holds, becomes the next opcode and the word after it is read. pc_host is the handler's to
// move.
template <class A> [[gnu::always_inline]] inline void prefetch_close(cpu_regs *r, uint32_t pc, int len)
{
    r->prefetch_op = r->prefetch_ext;
    r->prefetch_ext = static_cast<uint16_t>(stream_word<A>(r, pc + static_cast<uint32_t>(len) + 2));
}

// Both words at a new PC: the target word fills both, then the word after it is read.
template <class A> [[gnu::always_inline]] inline void prefetch_refill(cpu_regs *r, uint32_t target)
{
    r->prefetch_op = r->prefetch_ext = static_cast<uint16_t>(stream_word<A>(r, target));
    r->prefetch_ext = static_cast<uint16_t>(stream_word<A>(r, target + 2));
}

// Continues at an absolute target: the PC set through the target's bank, then the refill.
template <class A> inline void prefetch_jump(cpu_regs *r, uint32_t target)
{
    set_pc(r, target);
    prefetch_refill<A>(r, target);
}

// ---- register lists ----

// Loads the registers of mask (D0-D7, then A0-A7) from ascending addresses; a word is
// sign-extended for both register files. Answers the address after the last transfer.
template <class A, int SZ> inline uint32_t movem_load(cpu_regs *r, uint32_t mask, uint32_t a)
{
    constexpr uint32_t step = SZ == SZ_W ? 2 : 4;
    for (int file = 0; file < 2; file++) {
        uint32_t bits = (mask >> (8 * file)) & 0xFF;
        while (bits != 0) {
            int n = movem_low_bit[bits] + 8 * file;
            r->regs[n] = SZ == SZ_W ? sext16(A::read_word(a)) : A::read_long(a);
            a += step;
            bits = static_cast<uint32_t>(movem_next_mask[bits]);
        }
    }
    return a;
}

// Stores the registers of mask at ascending addresses.
template <class A, int SZ> inline void movem_store(cpu_regs *r, uint32_t mask, uint32_t a)
{
    constexpr uint32_t step = SZ == SZ_W ? 2 : 4;
    for (int file = 0; file < 2; file++) {
        uint32_t bits = (mask >> (8 * file)) & 0xFF;
        while (bits != 0) {
            int n = movem_low_bit[bits] + 8 * file;
            mem_write<A, SZ>(a, r->regs[n]);
            a += step;
            bits = static_cast<uint32_t>(movem_next_mask[bits]);
        }
    }
}

// -(An) form: the mask is reversed (bit 0 A7 ... bit 15 D0); each register is written below
// the previous one, A7 first. The address register itself is written with its value before
// the instruction. Answers the last address.
template <class A, int SZ> inline uint32_t movem_store_predecrement(cpu_regs *r, uint32_t mask, uint32_t a)
{
    constexpr uint32_t step = SZ == SZ_W ? 2 : 4;
    for (int file = 0; file < 2; file++) {
        uint32_t bits = (mask >> (8 * file)) & 0xFF;
        while (bits != 0) {
            int n = movem_low_bit_rev[bits] + (file == 0 ? 8 : 0);
            a -= step;
            mem_write<A, SZ>(a, r->regs[n]);
            bits = static_cast<uint32_t>(movem_next_mask[bits]);
        }
    }
    return a;
}

// MOVEP: bytes at every other address, most significant first.
template <class A, int SZ> inline void movep_load(cpu_regs *r, uint32_t reg, uint32_t a)
{
    uint32_t &d = dreg(r, static_cast<int>(reg));
    if constexpr (SZ == SZ_W) {
        uint32_t v = (A::read_byte(a) & 0xFF) << 8;
        v |= A::read_byte(a + 2) & 0xFF;
        d = (d & 0xFFFF0000u) | v;
    } else {
        uint32_t v = 0;
        for (uint32_t i = 0; i < 4; i++)
            v = (v << 8) | (A::read_byte(a + 2 * i) & 0xFF);
        d = v;
    }
}

template <class A, int SZ> inline void movep_store(cpu_regs *r, uint32_t reg, uint32_t a)
{
    uint32_t d = dreg(r, static_cast<int>(reg));
    constexpr int count = SZ == SZ_W ? 2 : 4;
    for (int i = 0; i < count; i++)
        A::write_byte(a + 2 * static_cast<uint32_t>(i), (d >> (8 * (count - 1 - i))) & 0xFF);
}

// ---- 68020 and up: bounds, compare-and-swap, bit fields, decimal packing, line moves ----

// CMP2/CHK2: the bounds at a and a + size, sign-extended, against the register of ext bits
// 15-12 (a data register at the size, an address register whole); all comparisons signed.
// Sets Z and C only; answers true when the value is out of bounds.
template <class A, int SZ> inline bool cmp2_bounds(cpu_regs *r, uint32_t ext, uint32_t a)
{
    int32_t lower = static_cast<int32_t>(sext<SZ>(mem_read<A, SZ>(a)));
    int32_t upper = static_cast<int32_t>(sext<SZ>(mem_read<A, SZ>(a + size_bits<SZ>() / 8)));
    uint32_t rn = (ext >> 12) & 15;
    int32_t v = static_cast<int32_t>(rn >= 8 ? r->regs[rn] : sext<SZ>(r->regs[rn]));
    bool out = v < lower || v > upper;
    uint32_t cc = r->cc_flags & ~(FLAG_Z | FLAG_C);
    if (v == lower || v == upper)
        cc |= FLAG_Z;
    if (out)
        cc |= FLAG_C;
    r->cc_flags = cc;
    return out;
}

// CAS Dc,Du,<ea> at address a: the flags of M - Dc; Du written on a match, else M into Dc.
template <class A, int SZ> inline void cas_operand(cpu_regs *r, uint32_t ext, uint32_t a)
{
    uint32_t m = mem_read<A, SZ>(a);
    uint32_t dc = ext & 7, du = (ext >> 6) & 7;
    alu_cmp<SZ>(r, dreg(r, static_cast<int>(dc)) & size_mask<SZ>(), m);
    if (r->cc_flags & FLAG_Z)
        mem_write<A, SZ>(a, dreg(r, static_cast<int>(du)));
    else
        set_dreg<SZ>(r, dc, m);
}

// CAS2: both extension words as one long (the first in the high half).
template <class A, int SZ> inline void cas2_operands(cpu_regs *r, uint32_t ext)
{
    uint32_t e1 = ext >> 16, e2 = ext & 0xFFFF;
    uint32_t a1 = r->regs[e1 >> 12], a2 = r->regs[e2 >> 12];
    uint32_t m1 = mem_read<A, SZ>(a1);
    uint32_t m2 = mem_read<A, SZ>(a2);
    alu_cmp<SZ>(r, dreg(r, static_cast<int>(e1 & 7)) & size_mask<SZ>(), m1);
    if (r->cc_flags & FLAG_Z) {
        alu_cmp<SZ>(r, dreg(r, static_cast<int>(e2 & 7)) & size_mask<SZ>(), m2);
        if (r->cc_flags & FLAG_Z) {
            mem_write<A, SZ>(a1, dreg(r, static_cast<int>((e1 >> 6) & 7)));
            mem_write<A, SZ>(a2, dreg(r, static_cast<int>((e2 >> 6) & 7)));
            return;
        }
    }
    set_dreg<SZ>(r, e1 & 7, m1);
    set_dreg<SZ>(r, e2 & 7, m2);
}

// Bit-field operations in the order of their opcodes (bits 10-8).
enum : int { BF_TST, BF_EXTU, BF_CHG, BF_EXTS, BF_CLR, BF_FFO, BF_SET, BF_INS };

constexpr bool bf_changes(int op) { return op == BF_CHG || op == BF_CLR || op == BF_SET || op == BF_INS; }

// Offset and width of the bit-field word: the offset signed (a register's whole value or
// the constant 0-31), the width 1-32 (0 meaning 32, only the low five bits counting).
struct bf_operands {
    int32_t offset;
    uint32_t width;
};

inline bf_operands bf_decode(cpu_regs *r, uint32_t ext)
{
    bf_operands f;
    f.offset = (ext & 0x800) ? static_cast<int32_t>(dreg(r, static_cast<int>((ext >> 6) & 7)))
                             : static_cast<int32_t>((ext >> 6) & 31);
    uint32_t w = (ext & 0x20) ? dreg(r, static_cast<int>(ext & 7)) : ext;
    f.width = ((w - 1) & 31) + 1;
    return f;
}

inline uint32_t bf_low_mask(uint32_t width)
{
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

// Sets N and Z from the field (BFINS: from the inserted bits), clears V and C, writes the
// result register of the extracting forms and answers the new field of the changing forms.
template <int OP> inline uint32_t bf_result(cpu_regs *r, uint32_t ext, const bf_operands &f, uint32_t field)
{
    uint32_t mask = bf_low_mask(f.width);
    uint32_t &dn = dreg(r, static_cast<int>((ext >> 12) & 7));
    uint32_t shown = field;
    if constexpr (OP == BF_INS)
        shown = dn & mask;
    uint32_t cc = r->cc_flags & ~(FLAG_N | FLAG_Z | FLAG_V | FLAG_C);
    if ((shown >> (f.width - 1)) & 1)
        cc |= FLAG_N;
    if (shown == 0)
        cc |= FLAG_Z;
    r->cc_flags = cc;
    if constexpr (OP == BF_EXTU) {
        dn = field;
    } else if constexpr (OP == BF_EXTS) {
        dn = (field >> (f.width - 1)) & 1 ? field | ~mask : field;
    } else if constexpr (OP == BF_FFO) {
        uint32_t zeros = field == 0 ? f.width : static_cast<uint32_t>(std::countl_zero(field)) - (32 - f.width);
        dn = static_cast<uint32_t>(f.offset) + zeros;
    }
    if constexpr (OP == BF_CHG)
        return ~field & mask;
    else if constexpr (OP == BF_CLR)
        return 0;
    else if constexpr (OP == BF_SET)
        return mask;
    else
        return shown;
}

// Register form: the field wraps around within Dn, starting (offset & 31) bits below bit 31.
template <int OP> inline void bf_register(cpu_regs *r, uint32_t ext, const bf_operands &f, uint32_t reg)
{
    uint32_t &d = dreg(r, static_cast<int>(reg));
    int turn = static_cast<int>(static_cast<uint32_t>(f.offset) & 31);
    uint32_t rotated = std::rotl(d, turn);
    uint32_t field = rotated >> (32 - f.width);
    uint32_t changed = bf_result<OP>(r, ext, f, field);
    if constexpr (bf_changes(OP)) {
        uint32_t top = bf_low_mask(f.width) << (32 - f.width);
        rotated = (rotated & ~top) | (changed << (32 - f.width));
        d = std::rotr(rotated, turn);
    }
}

// Memory form: a 40-bit window of the long at the field's first byte and the byte after it,
// both always read; the fifth byte is written only when the field reaches it.
template <class A, int OP> inline void bf_memory(cpu_regs *r, uint32_t ext, const bf_operands &f, uint32_t base)
{
    uint32_t a = base + static_cast<uint32_t>(f.offset >> 3);
    uint32_t bo = static_cast<uint32_t>(f.offset) & 7;
    uint32_t lw = A::read_long(a);
    uint32_t fifth = A::read_byte(a + 4) & 0xFF;
    uint64_t window = (uint64_t{lw} << 8) | fifth;
    uint32_t shift = 40 - bo - f.width;
    uint64_t mask = uint64_t{bf_low_mask(f.width)} << shift;
    uint32_t field = static_cast<uint32_t>((window & mask) >> shift);
    uint32_t changed = bf_result<OP>(r, ext, f, field);
    if constexpr (bf_changes(OP)) {
        window = (window & ~mask) | ((uint64_t{changed} << shift) & mask);
        A::write_long(a, static_cast<uint32_t>(window >> 8));
        if (bo + f.width > 32)
            A::write_byte(a + 4, static_cast<uint32_t>(window & 0xFF));
    }
}

// PACK and UNPK: the digit moves of the two forms; flags are not touched.
inline uint32_t pack_digits(uint32_t v, uint32_t adj)
{
    v = (v + adj) & 0xFFFF;
    return ((v >> 4) & 0xF0) | (v & 0x0F);
}

inline uint32_t unpack_digits(uint32_t b, uint32_t adj)
{
    return ((((b & 0xF0) << 4) | (b & 0x0F)) + adj) & 0xFFFF;
}

template <class A> inline void pack_memory(cpu_regs *r, uint32_t y, uint32_t x, uint32_t adj)
{
    uint32_t &ay = areg(r, static_cast<int>(y));
    ay -= ea_step<SZ_B>(y);
    uint32_t lo = A::read_byte(ay) & 0xFF;
    ay -= ea_step<SZ_B>(y);
    uint32_t hi = A::read_byte(ay) & 0xFF;
    uint32_t &ax = areg(r, static_cast<int>(x));
    ax -= ea_step<SZ_B>(x);
    A::write_byte(ax, pack_digits((hi << 8) | lo, adj));
}

template <class A> inline void unpack_memory(cpu_regs *r, uint32_t y, uint32_t x, uint32_t adj)
{
    uint32_t &ay = areg(r, static_cast<int>(y));
    ay -= ea_step<SZ_B>(y);
    uint32_t v = unpack_digits(A::read_byte(ay) & 0xFF, adj);
    uint32_t &ax = areg(r, static_cast<int>(x));
    ax -= ea_step<SZ_B>(x);
    A::write_byte(ax, v & 0xFF);
    ax -= ea_step<SZ_B>(x);
    A::write_byte(ax, v >> 8);
}

// MOVE16: one 16-byte line, both addresses aligned down, four long transfers in order.
template <class A> inline void move16_line(uint32_t from, uint32_t to)
{
    from &= ~15u;
    to &= ~15u;
    for (uint32_t k = 0; k < 16; k += 4)
        A::write_long(to + k, A::read_long(from + k));
}
