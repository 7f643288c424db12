// Effective addresses of the indexed modes and the 68000 prefetch words.
#pragma once
#include <cstdint>

#include "byteorder.h"
#include "memory.h"
#include "newcpu.h"

// Sign extension of the low byte or word to 32 bits.
constexpr uint32_t sext8(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v & 0xFF))); }
constexpr uint32_t sext16(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v & 0xFFFF))); }

// The index of an extension word: register (bits 15-12), the sign-extended low word unless
// bit 11 asks for the whole long.
inline uint32_t ea_index_value(const uint32_t *reg_array, uint16_t ext)
{
    uint32_t v = reg_array[ext >> 12];
    if ((ext & 0x800) == 0)
        v = sext16(v);
    return v;
}

// Brief format (68000/68010): base + 8-bit displacement + index; scale and format bits are
// ignored.
inline uint32_t ea_brief_extension(const uint32_t *reg_array, uint32_t base, uint16_t ext)
{
    return base + sext8(ext) + ea_index_value(reg_array, ext);
}

// Brief or full format (68020 and up). pc_host already points past the extension word;
// displacements that follow it are consumed from there.
inline uint32_t ea_full_extension(cpu_regs *r, uint32_t base, uint16_t ext)
{
    uint32_t index = ea_index_value(r->regs, ext) << ((ext >> 9) & 3);
    if ((ext & 0x100) == 0)
        return base + sext8(ext) + index;
    if (ext & 0x80)
        base = 0;
    if (ext & 0x40)
        index = 0;
    switch ((ext >> 4) & 3) {
    case 2:
        base += sext16(get_be16(r->pc_host));
        r->pc_host += 2;
        break;
    case 3:
        base += get_be32(r->pc_host);
        r->pc_host += 4;
        break;
    default:
        break;
    }
    uint32_t outer = 0;
    switch (ext & 3) {
    case 2:
        outer = sext16(get_be16(r->pc_host));
        r->pc_host += 2;
        break;
    case 3:
        outer = get_be32(r->pc_host);
        r->pc_host += 4;
        break;
    default:
        break;
    }
    if ((ext & 4) == 0)
        base += index;
    if (ext & 3)
        base = get_long(base);
    if (ext & 4)
        base += index;
    return base + outer;
}

// Loads prefetch_op (word at the guest PC) and prefetch_ext (word at PC + 2).
void load_prefetch_words(cpu_regs *r);
