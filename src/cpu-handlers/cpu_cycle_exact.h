// The cycle-exact 68000's bus and time discipline, on top of the shared operation layer.
//
// Every access takes the route of its address's slot (bus_route_at, memory.h: the route the
// slot's range was registered with, by its full 32-bit address):
//   chip bus  cpu_chip_read_wait/cpu_chip_write_wait, which wait for a free colour-clock slot
//             and spend the access's time;
//   CIA       the bank alone, which waits for the E clock itself;
//   other     4 cycles (0x400 units), then the bank.
// A long is two word accesses, high word first, each routed by its own address. Internal
// time goes through ce_idle. Every instruction word is read through ce_read_word, the policy's
// read_word, by the prefetch pair steps of cpu_ops.h (prefetch_take, prefetch_close,
// prefetch_refill and prefetch_jump), never through pc_host, which only carries the PC.
#pragma once
#include <bit>
#include <cstdint>

#include "chipbus.h"
#include "memory.h"
#include "newcpu.h"

// Internal time of n CPU cycles; nothing for n <= 0.
[[gnu::always_inline]] inline void ce_idle(int32_t n)
{
    if (n > 0)
        step_cycle_exact(n * 256);
}

// Outside the chip bus, plain memory (ROM, fast RAM) is read and written through its host
// bytes (plain_at), as the banks' functions would move them.
[[gnu::always_inline]] inline uint32_t ce_read_word(uint32_t addr)
{
    bus_route route = bus_route_at(addr);
    if (route == bus_route::chip_bus)
        return cpu_chip_read_wait(addr, 1) & 0xFFFF;
    if (route == bus_route::other) {
        step_cycle_exact(0x400);
        if (const uint8_t *p = plain_at(bank_map.plain_read, addr))
            return get_be16(p);
    }
    return get_word(addr) & 0xFFFF;
}

inline uint32_t ce_read_byte(uint32_t addr)
{
    bus_route route = bus_route_at(addr);
    if (route == bus_route::chip_bus)
        return cpu_chip_read_wait(addr, 0) & 0xFF;
    if (route == bus_route::other) {
        step_cycle_exact(0x400);
        if (const uint8_t *p = plain_at(bank_map.plain_read, addr))
            return *p;
    }
    return get_byte(addr) & 0xFF;
}

inline void ce_write_word(uint32_t addr, uint32_t value)
{
    bus_route route = bus_route_at(addr);
    if (route == bus_route::chip_bus) {
        cpu_chip_write_wait(addr, 1, value & 0xFFFF);
        return;
    }
    if (route == bus_route::other) {
        step_cycle_exact(0x400);
        if (uint8_t *p = plain_at(bank_map.plain_write, addr)) {
            put_be16(p, static_cast<uint16_t>(value));
            return;
        }
    }
    put_word(addr, value & 0xFFFF);
}

inline void ce_write_byte(uint32_t addr, uint32_t value)
{
    bus_route route = bus_route_at(addr);
    if (route == bus_route::chip_bus) {
        cpu_chip_write_wait(addr, 0, value & 0xFF);
        return;
    }
    if (route == bus_route::other) {
        step_cycle_exact(0x400);
        if (uint8_t *p = plain_at(bank_map.plain_write, addr)) {
            *p = static_cast<uint8_t>(value);
            return;
        }
    }
    put_byte(addr, value & 0xFF);
}

inline uint32_t ce_read_long(uint32_t addr)
{
    uint32_t high = ce_read_word(addr);
    return high << 16 | ce_read_word(addr + 2);
}

inline void ce_write_long(uint32_t addr, uint32_t value)
{
    ce_write_word(addr, value >> 16);
    ce_write_word(addr + 2, value & 0xFFFF);
}

// The long write of NEGX, NEG, NOT and CLR: the low word at addr + 2 first, then the high word.
inline void ce_write_long_low_first(uint32_t addr, uint32_t value)
{
    ce_write_word(addr + 2, value & 0xFFFF);
    ce_write_word(addr, value >> 16);
}

// The access policy of the shared operation layer (mem_read, mem_write, movem_load).
struct ce_access {
    static uint32_t read_byte(uint32_t a) { return ce_read_byte(a); }
    static uint32_t read_word(uint32_t a) { return ce_read_word(a); }
    static uint32_t read_long(uint32_t a) { return ce_read_long(a); }
    static void write_byte(uint32_t a, uint32_t v) { ce_write_byte(a, v); }
    static void write_word(uint32_t a, uint32_t v) { ce_write_word(a, v); }
    static void write_long(uint32_t a, uint32_t v) { ce_write_long(a, v); }
};

// The one bits of a 16-bit value by two lookups (the host's baseline x86-64 has no popcount
// instruction, and std::popcount then calls a library routine).
struct bit_counts {
    uint8_t of_byte[256];
    constexpr bit_counts() : of_byte()
    {
        for (int i = 0; i < 256; i++)
            of_byte[i] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(i)));
    }
};
inline constexpr bit_counts ce_bit_counts;
[[gnu::always_inline]] inline int32_t ce_ones16(uint32_t v)
{
    return ce_bit_counts.of_byte[v & 0xFF] + ce_bit_counts.of_byte[(v >> 8) & 0xFF];
}
// Internal time of MULU.W and MULS.W after the closing read: 36 cycles plus 2 per one bit of
// the source (MULU) or per change between adjacent bits of the source shifted left once
// (MULS).
inline int32_t ce_mulu_time(uint32_t s) { return 36 + 2 * ce_ones16(s); }
inline int32_t ce_muls_time(uint32_t s)
{
    uint32_t v = (s & 0xFFFF) << 1;
    return 36 + 2 * ce_ones16(v ^ (v >> 1));
}
