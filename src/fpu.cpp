// The FPU's registers and status word, the guest number formats, the condition tests with
// FBcc/FDBcc/FScc/FTRAPcc, FSAVE/FRESTORE and the "FPU " state chunk.
// Entry points: fpu_reset (CPU reset), fpu_status_word and fpu_write_status, the number
// format conversions fpu_from_* / fpu_to_*, fpu_condition, the instruction entries fpu_fbcc,
// fpu_fdbcc, fpu_fscc, fpu_ftrapcc, fpu_fsave and fpu_frestore (the generated handlers),
// fpu_decode_ea and fpu_unsupported (shared with fpu_exec.cpp), fpu_state_save and
// fpu_state_restore (the "FPU " chunk).
#include "fpu.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "cpu_ea.h"
#include "exceptions.h"
#include "fpu_ea.h"
#include "log.h"
#include "memory.h"
#include "missing.h"
#include "newcpu.h"
#include "options.h"
#include "savestate.h"

// ---- status word ----

uint32_t fpu_status_word(cpu_regs *r)
{
    uint32_t w = r->fpsr & 0x00FFFFFF;
    double v = r->fpu_last_result;
    if (v == 0.0)
        w |= FPSR_Z;
    else if (v < 0.0)
        w |= FPSR_N;
    return w;
}

void fpu_write_status(cpu_regs *r, uint32_t value)
{
    r->fpsr = value;
    if (value & FPSR_NAN)
        r->fpu_last_result = std::numeric_limits<double>::quiet_NaN();
    else if (value & FPSR_Z)
        r->fpu_last_result = 0.0;
    else if (value & FPSR_N)
        r->fpu_last_result = -1.0;
    else
        r->fpu_last_result = 1.0;
}

void fpu_reset(cpu_regs *r)
{
    r->fpcr = r->fpsr = r->fpiar = 0;
    r->fpu_last_result = 1.0;
}

// ---- formats ----

uint32_t fpu_format_size(int format, int areg)
{
    switch (format) {
    case FPF_L:
    case FPF_S: return 4;
    case FPF_X:
    case FPF_P: return 12;
    case FPF_W: return 2;
    case FPF_D: return 8;
    case FPF_B: return areg == 7 ? 2 : 1;
    default: return 0;
    }
}

double fpu_from_extended(uint32_t w0, uint32_t w1, uint32_t w2)
{
    uint32_t exponent = (w0 >> 16) & 0x7FFF;
    bool negative = (w0 & 0x80000000) != 0;
    if (exponent == 0 && w1 == 0 && w2 == 0)
        return negative ? -0.0 : 0.0;
    if (exponent == 0x7FFF) {
        // Infinity when the fraction below the integer bit is empty, otherwise a NaN.
        if ((w1 & 0x7FFFFFFF) == 0 && w2 == 0)
            return negative ? -HUGE_VAL : HUGE_VAL;
        return std::numeric_limits<double>::quiet_NaN();
    }
    double m = static_cast<double>(w1) * 0x1p-31 + static_cast<double>(w2) * 0x1p-63;
    double v = std::ldexp(m, static_cast<int>(exponent) - 0x3FFF);
    return negative ? -v : v;
}

void fpu_to_extended(double v, uint32_t out[3])
{
    out[0] = out[1] = out[2] = 0;
    uint32_t sign = std::signbit(v) ? 0x80000000u : 0;
    if (v == 0.0) {
        // The zero keeps its sign, so that FMOVEM and the state chunk give -0 back.
        out[0] = sign;
        return;
    }
    if (std::isnan(v)) {
        out[0] = 0x7FFF0000;
        out[1] = out[2] = 0xFFFFFFFF;
        return;
    }
    if (std::isinf(v)) {
        out[0] = sign | 0x7FFF0000;
        return;
    }
    int e = 0;
    double f = std::frexp(std::fabs(v), &e);
    f += 0x1p-65;   // rounds up what lies beyond the 64th mantissa bit
    if (f >= 1.0) {
        f *= 0.5;
        e++;
    }
    out[0] = sign | ((static_cast<uint32_t>(e + 0x3FFE) << 16) & 0x7FFF0000);
    // f is in [0.5, 1): both parts fit their 32 bits.
    uint32_t hi = static_cast<uint32_t>(f * 0x1p32);
    out[1] = hi;
    out[2] = static_cast<uint32_t>(f * 0x1p64 - static_cast<double>(hi) * 0x1p32);
}

double fpu_from_packed(uint32_t w0, uint32_t w1, uint32_t w2)
{
    if ((w0 & 0x7FFF0000) == 0x7FFF0000) {
        if ((w0 & 0xF) == 0 && w1 == 0 && w2 == 0)
            return (w0 & 0x80000000) ? -HUGE_VAL : HUGE_VAL;
        return std::numeric_limits<double>::quiet_NaN();
    }
    char text[32];
    int n = 0;
    auto digit = [](uint32_t nibble) { return static_cast<char>('0' + (nibble & 0xF)); };
    if (w0 & 0x80000000)
        text[n++] = '-';
    text[n++] = digit(w0);
    text[n++] = '.';
    for (int i = 7; i >= 0; i--)
        text[n++] = digit(w1 >> (4 * i));
    for (int i = 7; i >= 0; i--)
        text[n++] = digit(w2 >> (4 * i));
    text[n++] = 'E';
    if (w0 & 0x40000000)
        text[n++] = '-';
    for (int i = 2; i >= 0; i--)
        text[n++] = digit(w0 >> (16 + 4 * i));
    text[n] = '\0';
    double v = 0.0;
    if (std::sscanf(text, "%le", &v) != 1)
        v = 0.0;
    return v;
}

void fpu_to_packed(double v, uint32_t out[3])
{
    out[0] = out[1] = out[2] = 0;
    if (std::isnan(v) || std::isinf(v)) {
        // The packed forms of the special values: exponent all ones, an empty mantissa for
        // infinity.
        out[0] = (std::signbit(v) ? 0x80000000u : 0) | 0x7FFF0000;
        if (std::isnan(v))
            out[1] = out[2] = 0xFFFFFFFF;
        return;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.16e", v);
    const char *p = text;
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    if (*p == '-') {
        out[0] |= 0x80000000;
        p++;
    }
    if (is_digit(*p))
        out[0] |= static_cast<uint32_t>(*p++ - '0');
    if (*p == '.')
        p++;
    for (int i = 0; i < 16; i++) {
        uint32_t d = 0;
        if (is_digit(*p))
            d = static_cast<uint32_t>(*p++ - '0');
        if (i < 8)
            out[1] |= d << (4 * (7 - i));
        else
            out[2] |= d << (4 * (15 - i));
    }
    while (*p != '\0' && *p != 'e')
        p++;
    if (*p == 'e')
        p++;
    if (*p == '-') {
        out[0] |= 0x40000000;
        p++;
    } else if (*p == '+') {
        p++;
    }
    // The exponent's digits, right-aligned: the last three are kept.
    uint32_t bcd = 0;
    for (; is_digit(*p); p++)
        bcd = ((bcd << 4) | static_cast<uint32_t>(*p - '0')) & 0xFFF;
    out[0] |= bcd << 16;
}

double fpu_from_single(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return static_cast<double>(f);
}

// A double as the nearest float; beyond the largest single it is that or an infinity, so the
// conversion never leaves the float range.
static float to_float(double v)
{
    if (std::isfinite(v) && std::fabs(v) > static_cast<double>(FLT_MAX)) {
        // Halfway between FLT_MAX and 2^128; a tie goes to the even neighbour, the infinity.
        float big = std::fabs(v) >= 0x1.ffffffp127 ? HUGE_VALF : FLT_MAX;
        return v < 0 ? -big : big;
    }
    return static_cast<float>(v);
}

uint32_t fpu_to_single(double v)
{
    float f = to_float(v);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

double fpu_round_single(double v) { return static_cast<double>(to_float(v)); }

double fpu_from_double_bits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

uint64_t fpu_to_double_bits(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return bits;
}

// ---- rounding to integers ----

double fpu_round_integral(double v, uint32_t fpcr)
{
    if (!std::isfinite(v))
        return v;
    double r;
    switch ((fpcr >> 4) & 3) {
    case 0:
        // Halves round up (toward plus infinity). v - floor(v) is exact.
        r = std::floor(v);
        if (v - r >= 0.5)
            r += 1.0;
        break;
    case 1: r = std::trunc(v); break;
    case 2: r = std::floor(v); break;
    default: r = std::ceil(v); break;
    }
    // Through a 64-bit integer where one holds it (a negative zero becomes +0); beyond that
    // range every double is already integral.
    if (std::fabs(r) < 0x1p63)
        r = static_cast<double>(static_cast<int64_t>(r));
    return r;
}

uint32_t fpu_to_integer(double v, uint32_t fpcr, int format)
{
    if (std::isnan(v))
        return 0;
    if (std::isinf(v)) {
        uint32_t top = format == FPF_B ? 0x80 : format == FPF_W ? 0x8000 : 0x80000000u;
        return v < 0 ? top : top - 1;
    }
    double r = fpu_round_integral(v, fpcr);
    if (std::fabs(r) < 0x1p63)
        return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(r)));
    // The low 32 bits of a larger integer: it is a multiple of 2^11, so the remainder is exact.
    double low = std::fmod(r, 0x1p32);
    if (low < 0)
        low += 0x1p32;
    return static_cast<uint32_t>(low);
}

// ---- effective addresses ----

fpu_ea fpu_decode_ea(cpu_regs *r, uint32_t opcode)
{
    int mode = (opcode >> 3) & 7;
    int reg = opcode & 7;
    fpu_ea ea{FEA_BAD, reg, 0};
    switch (mode) {
    case 0: ea.kind = FEA_DREG; break;
    case 1: ea.kind = FEA_AREG; break;
    case 2: ea.kind = FEA_AIND; ea.addr = areg(r, reg); break;
    case 3: ea.kind = FEA_AIPI; ea.addr = areg(r, reg); break;
    case 4: ea.kind = FEA_APDI; ea.addr = areg(r, reg); break;
    case 5:
        ea.kind = FEA_MEM;
        ea.addr = areg(r, reg) + sext16(get_be16(r->pc_host));
        r->pc_host += 2;
        break;
    case 6: {
        ea.kind = FEA_MEM;
        uint16_t ext = get_be16(r->pc_host);
        r->pc_host += 2;
        ea.addr = ea_full_extension(r, areg(r, reg), ext);
        break;
    }
    default:
        switch (reg) {
        case 0:
            ea.kind = FEA_MEM;
            ea.addr = sext16(get_be16(r->pc_host));
            r->pc_host += 2;
            break;
        case 1:
            ea.kind = FEA_MEM;
            ea.addr = get_be32(r->pc_host);
            r->pc_host += 4;
            break;
        case 2: {
            ea.kind = FEA_MEM;
            uint32_t base = guest_pc(r);
            ea.addr = base + sext16(get_be16(r->pc_host));
            r->pc_host += 2;
            break;
        }
        case 3: {
            ea.kind = FEA_MEM;
            uint32_t base = guest_pc(r);
            uint16_t ext = get_be16(r->pc_host);
            r->pc_host += 2;
            ea.addr = ea_full_extension(r, base, ext);
            break;
        }
        case 4: ea.kind = FEA_IMM; ea.addr = guest_pc(r); break;
        default: break;
        }
        break;
    }
    return ea;
}

void fpu_unsupported(uint32_t opcode, cpu_regs *r, uint32_t insn_addr)
{
    set_pc(r, insn_addr);
    illegal_instruction(opcode, r);
}

// ---- conditions ----

bool fpu_condition(const cpu_regs *r, uint32_t cond)
{
    double v = r->fpu_last_result;
    bool z = v == 0.0;
    bool n = v < 0.0;   // false for a NaN, which is neither negative nor zero
    switch (cond & 15) {
    case 0:
    case 8: return false;
    case 1:
    case 9: return z;
    case 2:
    case 10: return !n && !z;
    case 3:
    case 11: return z || !n;
    case 4:
    case 12: return n && !z;
    case 5:
    case 13: return z || n;
    case 6:
    case 14: return !z;
    default: return true;
    }
}

void fpu_fbcc(uint32_t opcode, cpu_regs *r, uint32_t base, uint32_t disp)
{
    uint32_t cond = opcode & 0x3F;
    if (cond > 31) {
        // The exception frame names the instruction, two bytes before base.
        fpu_unsupported(opcode, r, base - 2);
        return;
    }
    if ((opcode & 0x40) == 0)
        disp = sext16(disp);
    if (fpu_condition(r, cond))
        set_pc(r, base + disp);
}

void fpu_fdbcc(uint32_t opcode, cpu_regs *r, uint32_t ext)
{
    uint32_t cond = ext & 0x3F;
    uint32_t disp_addr = guest_pc(r);
    if (cond > 31) {
        fpu_unsupported(opcode, r, disp_addr - 4);
        return;
    }
    uint32_t disp = sext16(get_be16(r->pc_host));
    r->pc_host += 2;
    if (fpu_condition(r, cond))
        return;
    uint32_t &d = dreg(r, static_cast<int>(opcode & 7));
    uint32_t low = (d - 1) & 0xFFFF;
    d = (d & 0xFFFF0000) | low;
    if (low != 0xFFFF)
        set_pc(r, disp_addr + disp);
}

void fpu_fscc(uint32_t opcode, cpu_regs *r, uint32_t ext)
{
    uint32_t cond = ext & 0x3F;
    uint32_t insn_addr = guest_pc(r) - 4;
    if (cond > 31) {
        fpu_unsupported(opcode, r, insn_addr);
        return;
    }
    uint32_t value = fpu_condition(r, cond) ? 0xFF : 0x00;
    fpu_ea ea = fpu_decode_ea(r, opcode);
    switch (ea.kind) {
    case FEA_DREG: {
        uint32_t &d = dreg(r, ea.reg);
        d = (d & 0xFFFFFF00) | value;
        break;
    }
    case FEA_AIND:
    case FEA_AIPI:
    case FEA_APDI:   // the byte at An; An keeps its value
    case FEA_MEM: put_byte(ea.addr, value); break;
    default: fpu_unsupported(opcode, r, insn_addr); break;
    }
}

void fpu_ftrapcc(uint32_t opcode, cpu_regs *r, uint32_t cond_addr)
{
    uint32_t cond = get_word(cond_addr) & 0x3F;
    if (cond > 31) {
        fpu_unsupported(opcode, r, cond_addr - 2);
        return;
    }
    if (fpu_condition(r, cond))
        take_exception(7, r, cond_addr - 2);
}

// ---- FSAVE and FRESTORE ----

// Decodes the operand of FSAVE or FRESTORE; a mode that holds no frame raises the illegal
// instruction at the instruction and answers false.
static bool frame_operand(uint32_t opcode, cpu_regs *r, fpu_ea &ea)
{
    uint32_t insn_addr = guest_pc(r) - 2;
    ea = fpu_decode_ea(r, opcode);
    if (ea.kind == FEA_AIND || ea.kind == FEA_AIPI || ea.kind == FEA_APDI || ea.kind == FEA_MEM)
        return true;
    fpu_unsupported(opcode, r, insn_addr);
    return false;
}

void fpu_fsave(uint32_t opcode, cpu_regs *r)
{
    fpu_ea ea;
    if (!frame_operand(opcode, r, ea))
        return;
    // Idle frames: the 68881's 28 bytes, the 68040's 4.
    static const uint32_t frame_881[] = {0x1F180000, 0, 0, 0, 0, 0, 0x70000000};
    static const uint32_t frame_040[] = {0x41000000};
    bool is_881 = current_prefs.cpu_type == 3;
    const uint32_t *frame = is_881 ? frame_881 : frame_040;
    uint32_t longs = is_881 ? 7 : 1;
    uint32_t len = 4 * longs;
    uint32_t addr = ea.addr;
    if (ea.kind == FEA_APDI) {
        addr -= len;
        areg(r, ea.reg) = addr;
        for (uint32_t i = longs; i-- > 0;)
            put_long(addr + 4 * i, frame[i]);
        return;
    }
    for (uint32_t i = 0; i < longs; i++)
        put_long(addr + 4 * i, frame[i]);
    if (ea.kind == FEA_AIPI)
        areg(r, ea.reg) = addr + len;
}

// Length of the frame whose first long is head, on this CPU setting.
static uint32_t restore_frame_length(uint32_t head)
{
    if ((head >> 24) == 0)
        return 4;
    uint32_t size = (head >> 16) & 0xFF;
    if (current_prefs.cpu_type == 3) {
        switch (size) {
        case 0x18: return 28;
        case 0x38: return 60;
        case 0xB4: return 184;
        default: return 4;
        }
    }
    switch (size) {
    case 0x30: return 48;
    case 0x60: return 96;
    default: return 4;
    }
}

void fpu_frestore(uint32_t opcode, cpu_regs *r)
{
    fpu_ea ea;
    if (!frame_operand(opcode, r, ea))
        return;
    uint32_t head = get_long(ea.kind == FEA_APDI ? ea.addr - 4 : ea.addr);
    uint32_t len = restore_frame_length(head);
    if (ea.kind == FEA_AIPI)
        areg(r, ea.reg) = ea.addr + len;
    else if (ea.kind == FEA_APDI)
        areg(r, ea.reg) = ea.addr - len;
}

// ---- the "FPU " chunk ----

// The body, described once for its save and its restore: the model and a flags word of 0
// (passed over by a restore), the eight registers as extended values (the low half of the
// third word only), FPCR, FPSR, FPIAR. A restore into a 68020 without an FPU first switches
// it to the 68020 with the 68881.
static void describe_fpu_chunk(state_io &io, uint32_t model)
{
    io.value_u32(model);
    io.value_u32(0);
    if (io.restoring()) {
        if (current_prefs.cpu_type == 2) {
            current_prefs.cpu_type = 3;
            cpu_init();
        }
        pending_prefs.cpu_type = current_prefs.cpu_type;
    }
    for (double &v : m68k.fp_regs) {
        uint32_t w[3] = {0, 0, 0};
        if (io.saving())
            fpu_to_extended(v, w);
        const uint32_t w0 = io.value_u32(w[0]);
        const uint32_t w1 = io.value_u32(w[1]);
        const uint32_t w2 = io.value_u16(w[2] & 0xFFFF);
        if (io.restoring())
            v = fpu_from_extended(w0, w1, w2);
    }
    io.u32(m68k.fpcr);
    io.u32(m68k.fpsr);
    io.u32(m68k.fpiar);
}

uint8_t *fpu_state_save(size_t *length, uint8_t *buffer)
{
    uint32_t model;
    switch (current_prefs.cpu_type) {
    case 3: model = 68881; break;
    case 4: model = 68040; break;
    case 6: model = 68060; break;
    default: *length = 0; return nullptr;
    }
    if (buffer == nullptr)
        buffer = static_cast<uint8_t *>(xmalloc(FPU_STATE_SIZE));
    return state_save_body(buffer, length, [model](state_io &io) { describe_fpu_chunk(io, model); });
}

const uint8_t *fpu_state_restore(const uint8_t *body, size_t length)
{
    if (length < FPU_STATE_SIZE) {
        log_message("FPU state chunk too short (%zu bytes, %u needed)\n", length, FPU_STATE_SIZE);
        return nullptr;
    }
    return state_restore_leading(body, FPU_STATE_SIZE, [](state_io &io) { describe_fpu_chunk(io, 0); });
}
