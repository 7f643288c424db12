// The general FPU instructions: arithmetic, moves in the seven data formats, FMOVECR and the
// two FMOVEM forms. Arithmetic is done in host doubles; no FPU exception is raised.
// Entry point: fpu_general (the generated handlers of the general FPU instruction word).
#include <cmath>
#include <numbers>

#include "byteorder.h"
#include "fpu.h"
#include "fpu_ea.h"
#include "memory.h"
#include "newcpu.h"

namespace {

// A datum in one of the formats, as the big-endian words it occupies (word 0 first; a byte
// or word in the low bits of word 0).
struct raw_datum {
    uint32_t w[3];
};

double datum_value(int format, const raw_datum &d)
{
    switch (format) {
    case FPF_L: return static_cast<double>(static_cast<int32_t>(d.w[0]));
    case FPF_S: return fpu_from_single(d.w[0]);
    case FPF_X: return fpu_from_extended(d.w[0], d.w[1], d.w[2]);
    case FPF_P: return fpu_from_packed(d.w[0], d.w[1], d.w[2]);
    case FPF_W: return static_cast<double>(static_cast<int16_t>(d.w[0] & 0xFFFF));
    case FPF_D: return fpu_from_double_bits((uint64_t{d.w[0]} << 32) | d.w[1]);
    default: return static_cast<double>(static_cast<int8_t>(d.w[0] & 0xFF));
    }
}

raw_datum datum_of(int format, double v, uint32_t fpcr)
{
    raw_datum d{{0, 0, 0}};
    switch (format) {
    case FPF_L:
    case FPF_W:
    case FPF_B: d.w[0] = fpu_to_integer(v, fpcr, format); break;
    case FPF_S: d.w[0] = fpu_to_single(v); break;
    case FPF_X: fpu_to_extended(v, d.w); break;
    case FPF_P: fpu_to_packed(v, d.w); break;
    default: {
        uint64_t bits = fpu_to_double_bits(v);
        d.w[0] = static_cast<uint32_t>(bits >> 32);
        d.w[1] = static_cast<uint32_t>(bits);
        break;
    }
    }
    return d;
}

raw_datum read_memory(int format, uint32_t a)
{
    raw_datum d{{0, 0, 0}};
    switch (format) {
    case FPF_W: d.w[0] = get_word(a); break;
    case FPF_B: d.w[0] = get_byte(a); break;
    default: {
        uint32_t longs = fpu_format_size(format, 0) / 4;
        for (uint32_t i = 0; i < longs; i++)
            d.w[i] = get_long(a + 4 * i);
        break;
    }
    }
    return d;
}

void write_memory(int format, uint32_t a, const raw_datum &d)
{
    switch (format) {
    case FPF_W: put_word(a, d.w[0] & 0xFFFF); break;
    case FPF_B: put_byte(a, d.w[0] & 0xFF); break;
    default: {
        uint32_t longs = fpu_format_size(format, 0) / 4;
        for (uint32_t i = 0; i < longs; i++)
            put_long(a + 4 * i, d.w[i]);
        break;
    }
    }
}

// Size of an immediate in the instruction stream: a byte takes a whole word.
uint32_t immediate_size(int format)
{
    return format == FPF_B ? 2 : fpu_format_size(format, 0);
}

// The immediate at pc_host; the PC is then re-based past it.
raw_datum read_immediate(cpu_regs *r, int format)
{
    raw_datum d{{0, 0, 0}};
    const uint8_t *p = r->pc_host;
    switch (format) {
    case FPF_W: d.w[0] = get_be16(p); break;
    case FPF_B: d.w[0] = p[1]; break;
    default: {
        uint32_t longs = fpu_format_size(format, 0) / 4;
        for (uint32_t i = 0; i < longs; i++)
            d.w[i] = get_be32(p + 4 * i);
        break;
    }
    }
    set_pc(r, guest_pc(r) + immediate_size(format));
    return d;
}

// The memory address of an operand of the given format for the (An), (An)+, -(An) and
// addressed modes, stepping An; false for another kind.
bool step_address(cpu_regs *r, const fpu_ea &ea, int format, uint32_t &addr)
{
    uint32_t size = fpu_format_size(format, ea.reg);
    switch (ea.kind) {
    case FEA_AIND:
    case FEA_MEM: addr = ea.addr; return true;
    case FEA_AIPI:
        addr = ea.addr;
        areg(r, ea.reg) = addr + size;
        return true;
    case FEA_APDI:
        addr = ea.addr - size;
        areg(r, ea.reg) = addr;
        return true;
    default: return false;
    }
}

// Source operand of opclass 2. False for a form without one (nothing has changed then).
bool read_source(cpu_regs *r, uint32_t opcode, int format, double &out)
{
    fpu_ea ea = fpu_decode_ea(r, opcode);
    if (ea.kind == FEA_DREG) {
        uint32_t v = dreg(r, ea.reg);
        switch (format) {
        case FPF_L: out = static_cast<double>(static_cast<int32_t>(v)); return true;
        case FPF_S: out = fpu_from_single(v); return true;
        case FPF_W: out = static_cast<double>(static_cast<int16_t>(v & 0xFFFF)); return true;
        case FPF_B: out = static_cast<double>(static_cast<int8_t>(v & 0xFF)); return true;
        default: return false;
        }
    }
    if (ea.kind == FEA_IMM) {
        out = datum_value(format, read_immediate(r, format));
        return true;
    }
    uint32_t addr;
    if (!step_address(r, ea, format, addr))
        return false;
    out = datum_value(format, read_memory(format, addr));
    return true;
}

// The single-precision forms of the 68040 and the plain operations they stand for; the
// double-precision forms are the plain ones.
struct opmode_alias {
    uint32_t opmode;
    uint32_t plain;
    bool single;
};
const opmode_alias opmode_aliases[] = {
    {0x40, 0x00, true},  {0x44, 0x00, false}, {0x41, 0x04, true},  {0x45, 0x04, false},
    {0x58, 0x18, true},  {0x5C, 0x18, false}, {0x5A, 0x1A, true},  {0x5E, 0x1A, false},
    {0x60, 0x20, true},  {0x64, 0x20, false}, {0x62, 0x22, true},  {0x66, 0x22, false},
    {0x63, 0x23, true},  {0x67, 0x23, false}, {0x68, 0x28, true},  {0x6C, 0x28, false},
};

// The plain operation of an opmode; false for an unknown one.
bool plain_opmode(uint32_t opmode, uint32_t &plain, bool &single)
{
    single = false;
    if (opmode < 0x40) {
        plain = opmode;
        switch (opmode) {
        case 0x05: case 0x07: case 0x0B: case 0x13: case 0x17: case 0x1B:
        case 0x29: case 0x2A: case 0x2B: case 0x2C: case 0x2D: case 0x2E: case 0x2F:
        case 0x39: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F:
            return false;
        default: return true;
        }
    }
    for (const opmode_alias &a : opmode_aliases) {
        if (a.opmode == opmode) {
            plain = a.plain;
            single = a.single;
            return true;
        }
    }
    return false;
}

double log2_of(double v) { return std::log(v) / std::log(2.0); }

// Performs the plain operation op (rounded to single precision when single is set) with
// source src on FP dst.
void arithmetic(cpu_regs *r, uint32_t op, bool single, double src, int dst)
{
    double &d = r->fp_regs[dst];
    double res;
    bool sets = true;
    switch (op) {
    case 0x00: res = src; break;
    case 0x01: res = fpu_round_integral(src, r->fpcr); sets = false; break;
    case 0x02: res = std::sinh(src); break;
    case 0x03: res = std::trunc(src); break;
    case 0x04: res = std::sqrt(src); break;
    case 0x06: res = std::log(src + 1.0); break;
    case 0x08: res = std::exp(src) - 1.0; break;
    case 0x09: res = std::tanh(src); break;
    case 0x0A: res = std::atan(src); break;
    case 0x0C: res = std::asin(src); break;
    case 0x0D: res = 0.5 * std::log((1.0 + src) / (1.0 - src)); break;
    case 0x0E: res = std::sin(src); break;
    case 0x0F: res = std::tan(src); break;
    case 0x10: res = std::exp(src); break;
    case 0x11: res = std::pow(2.0, src); break;
    case 0x12: res = std::pow(10.0, src); break;
    case 0x14: res = std::log(src); break;
    case 0x15: res = std::log10(src); break;
    case 0x16: res = log2_of(src); break;
    case 0x18: res = std::fabs(src); break;
    case 0x19: res = std::cosh(src); break;
    case 0x1A: res = -src; break;
    case 0x1C: res = std::acos(src); break;
    case 0x1D: res = std::cos(src); break;
    case 0x1E:
        // frexp leaves the exponent of an infinity or NaN unspecified.
        if (!std::isfinite(src)) {
            res = std::isnan(src) ? src : std::nan("");
        } else if (src == 0.0) {
            // A zero has the exponent 0, not frexp's 0 - 1.
            res = src;
        } else {
            int e = 0;
            std::frexp(src, &e);
            res = static_cast<double>(e - 1);
        }
        break;
    case 0x1F: {
        int e = 0;
        res = 2.0 * std::frexp(src, &e);
        break;
    }
    case 0x20:
    case 0x24: res = d / src; break;
    case 0x21: res = std::fmod(d, src); break;
    case 0x22: res = d + src; break;
    case 0x23:
    case 0x27: res = d * src; break;
    case 0x25: res = std::remainder(d, src); break;
    case 0x26:
        // FPn x 2^source: exactly, by the exponent, when the source is a whole number (as
        // exp(log 2 x n) is not exact: 4 would scale by 15.999...).
        if (std::trunc(src) == src && std::fabs(src) <= 100000.0)
            res = std::ldexp(d, static_cast<int>(src));
        else
            res = d * std::exp2(src);
        break;
    case 0x28: res = d - src; break;
    case 0x38:
        // Equal operands compare as zero even where their difference is not (infinities).
        r->fpu_last_result = d == src ? 0.0 : d - src;
        r->fpsr = 0;
        return;
    case 0x3A:
        r->fpu_last_result = src;
        r->fpsr = 0;
        return;
    default: {   // 0x30-0x37: FSINCOS
        double s = std::sin(src), c = std::cos(src);
        d = s;
        r->fp_regs[op & 7] = c;
        r->fpu_last_result = s;
        return;
    }
    }
    if (single)
        res = fpu_round_single(res);
    d = res;
    if (sets)
        r->fpu_last_result = res;
}

// FMOVECR's constant at offset; false for an offset without one.
bool rom_constant(uint32_t offset, double &v)
{
    const double e = std::exp(1.0);
    switch (offset) {
    case 0x00: v = std::numbers::pi; return true;
    case 0x0B: v = std::log10(2.0); return true;
    case 0x0C: v = e; return true;
    case 0x0D: v = std::log(e) / std::log(2.0); return true;
    case 0x0E: v = std::log(e) / std::log(10.0); return true;
    case 0x0F: v = 0.0; return true;
    case 0x30: v = std::log(2.0); return true;
    case 0x31: v = std::log(10.0); return true;
    case 0x32: v = 1.0; return true;
    case 0x33: v = 10.0; return true;
    case 0x34: v = 100.0; return true;
    case 0x35: v = 1e4; return true;
    case 0x36: v = 1e8; return true;
    case 0x37: v = 1e16; return true;
    case 0x38: v = 1e32; return true;
    case 0x39: v = 1e64; return true;
    case 0x3A: v = 1e128; return true;
    case 0x3B: v = 1e256; return true;
    default: return false;
    }
}

// Opclass 3: FP(bits 9-7) to a data register or memory in the format of bits 12-10.
void move_out(uint32_t opcode, cpu_regs *r, uint32_t ext, uint32_t insn_addr)
{
    int format = static_cast<int>((ext >> 10) & 7);
    double v = r->fp_regs[(ext >> 7) & 7];
    if (format == FPF_NONE) {
        fpu_unsupported(opcode, r, insn_addr);
        return;
    }
    fpu_ea ea = fpu_decode_ea(r, opcode);
    raw_datum d = datum_of(format, v, r->fpcr);
    if (ea.kind == FEA_DREG) {
        uint32_t &reg = dreg(r, ea.reg);
        switch (format) {
        case FPF_L:
        case FPF_S: reg = d.w[0]; return;
        case FPF_W: reg = (reg & 0xFFFF0000) | (d.w[0] & 0xFFFF); return;
        case FPF_B: reg = (reg & 0xFFFFFF00) | (d.w[0] & 0xFF); return;
        default: fpu_unsupported(opcode, r, insn_addr); return;
        }
    }
    if (ea.kind == FEA_IMM) {
        // Written where an immediate would stand, in the immediate's layout.
        uint32_t size = immediate_size(format);
        write_memory(format, format == FPF_B ? ea.addr + 1 : ea.addr, d);
        set_pc(r, ea.addr + size);
        return;
    }
    uint32_t addr;
    if (!step_address(r, ea, format, addr)) {
        fpu_unsupported(opcode, r, insn_addr);
        return;
    }
    write_memory(format, addr, d);
}

// Control register i of the FMOVEM order (0 FPCR, 1 FPSR, 2 FPIAR).
uint32_t control_get(cpu_regs *r, int i)
{
    return i == 0 ? r->fpcr : i == 1 ? fpu_status_word(r) : r->fpiar;
}

void control_set(cpu_regs *r, int i, uint32_t v)
{
    if (i == 0)
        r->fpcr = v;
    else if (i == 1)
        fpu_write_status(r, v);
    else
        r->fpiar = v;
}

// Opclasses 4 and 5: FPCR, FPSR and FPIAR (list in bits 12-10), always in that order.
void move_control(uint32_t opcode, cpu_regs *r, uint32_t ext, uint32_t insn_addr)
{
    bool to_memory = (ext & 0x2000) != 0;
    int selected[3];
    uint32_t n = 0;
    for (int i = 0; i < 3; i++)
        if (ext & (0x1000u >> i))
            selected[n++] = i;
    fpu_ea ea = fpu_decode_ea(r, opcode);
    switch (ea.kind) {
    case FEA_DREG:
    case FEA_AREG: {
        uint32_t &reg = r->regs[(ea.kind == FEA_AREG ? 8 : 0) + ea.reg];
        for (uint32_t k = 0; k < n; k++) {
            if (to_memory)
                reg = control_get(r, selected[k]);
            else
                control_set(r, selected[k], reg);
        }
        return;
    }
    case FEA_IMM:
        if (!to_memory) {
            for (uint32_t k = 0; k < n; k++) {
                uint32_t v = get_be32(r->pc_host);
                r->pc_host += 4;
                control_set(r, selected[k], v);
            }
        }
        return;
    case FEA_AIND:
    case FEA_AIPI:
    case FEA_APDI:
    case FEA_MEM: break;
    default: fpu_unsupported(opcode, r, insn_addr); return;
    }
    uint32_t addr = ea.addr;
    if (ea.kind == FEA_APDI) {
        // The block lies below An in both directions, and An ends at its start.
        addr -= 4 * n;
        areg(r, ea.reg) = addr;
    } else if (ea.kind == FEA_AIPI) {
        areg(r, ea.reg) = addr + 4 * n;
    }
    for (uint32_t k = 0; k < n; k++) {
        if (to_memory)
            put_long(addr + 4 * k, control_get(r, selected[k]));
        else
            control_set(r, selected[k], get_long(addr + 4 * k));
    }
}

// Opclasses 6 and 7: FP0-FP7 in the extended format.
void move_data(uint32_t opcode, cpu_regs *r, uint32_t ext, uint32_t insn_addr)
{
    bool to_memory = (ext & 0x2000) != 0;
    uint32_t mode = (ext >> 11) & 3;
    uint32_t list = (mode & 1) ? dreg(r, static_cast<int>((ext >> 4) & 7)) & 0xFF : ext & 0xFF;
    bool decrementing = mode < 2;
    fpu_ea ea = fpu_decode_ea(r, opcode);
    if (ea.kind != FEA_AIND && ea.kind != FEA_AIPI && ea.kind != FEA_APDI && ea.kind != FEA_MEM) {
        fpu_unsupported(opcode, r, insn_addr);
        return;
    }
    uint32_t addr = ea.addr;
    for (uint32_t mask = list; mask != 0; mask = static_cast<uint32_t>(movem_next_mask_high[mask])) {
        int bit = movem_high_bit[mask];
        int fp = decrementing ? bit : 7 - bit;
        if (decrementing)
            addr -= 12;
        if (to_memory) {
            uint32_t w[3];
            fpu_to_extended(r->fp_regs[fp], w);
            for (uint32_t i = 0; i < 3; i++)
                put_long(addr + 4 * i, w[i]);
        } else {
            r->fp_regs[fp] = fpu_from_extended(get_long(addr), get_long(addr + 4), get_long(addr + 8));
        }
        if (!decrementing)
            addr += 12;
    }
    if (ea.kind == FEA_AIPI || ea.kind == FEA_APDI)
        areg(r, ea.reg) = addr;
}

} // namespace

void fpu_general(uint32_t opcode, cpu_regs *r, uint32_t ext)
{
    uint32_t insn_addr = guest_pc(r) - 4;
    switch (ext >> 13) {
    case 0: {
        uint32_t plain;
        bool single;
        if (!plain_opmode(ext & 0x7F, plain, single)) {
            fpu_unsupported(opcode, r, insn_addr);
            return;
        }
        arithmetic(r, plain, single, r->fp_regs[(ext >> 10) & 7], static_cast<int>((ext >> 7) & 7));
        return;
    }
    case 2: {
        if ((ext & 0xFC00) == 0x5C00) {
            double v;
            if (!rom_constant(ext & 0x7F, v)) {
                fpu_unsupported(opcode, r, insn_addr);
                return;
            }
            r->fp_regs[(ext >> 7) & 7] = v;
            return;
        }
        int format = static_cast<int>((ext >> 10) & 7);
        uint32_t plain;
        bool single;
        double src;
        if (format == FPF_NONE || !plain_opmode(ext & 0x7F, plain, single) ||
            !read_source(r, opcode, format, src)) {
            fpu_unsupported(opcode, r, insn_addr);
            return;
        }
        arithmetic(r, plain, single, src, static_cast<int>((ext >> 7) & 7));
        return;
    }
    case 3: move_out(opcode, r, ext, insn_addr); return;
    case 4:
    case 5: move_control(opcode, r, ext, insn_addr); return;
    case 6:
    case 7: move_data(opcode, r, ext, insn_addr); return;
    default: fpu_unsupported(opcode, r, insn_addr); return;
    }
}
