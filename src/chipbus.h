// The cycle-exact CPU bus and the line's DMA slot map.
#pragma once
#include <algorithm>
#include <cstdint>

#include "bitplanes.h"
#include "blitter.h"
#include "byteorder.h"
#include "chipbus_record.h"
#include "copper.h"
#include "events.h"
#include "memory.h"
#include "pacing.h"

// The marks of the line's slot map, one bit each; a slot's byte is an OR of them. Bits 0x08
// and 0x80 are not used; the bitplane fetch's slots are computed, not marked
// (bitplane_slot_owner_inline).
enum slot_mark : uint8_t {
    SLOT_REFRESH = 0x01,         // slots 1, 3, 5 and 7 of every line
    SLOT_DISK = 0x02,            // disk DMA
    SLOT_AUDIO = SLOT_DISK,      // audio DMA shares the disk's mark
    SLOT_SPRITE = 0x04,
    SLOT_COPPER = 0x10,
    SLOT_BLITTER = 0x20,
    SLOT_CPU = 0x40,
};

// Adds marks (an OR of slot_mark) to colour clock h of the current line; h within the map.
// For the users that test the slot first (the CPU, the blitter).
inline void chip_bus_mark_slot(int h, uint8_t marks) { chip_bus.line_dma_slots[h] |= marks; }
// The same for the DMA users whose slots are fixed and taken without a test (sprites, copper,
// audio): a slot that already held a mark, one that someone took before its owner's turn, is
// counted in double_marks.
inline void chip_bus_mark_dma_slot(int h, uint8_t marks)
{
    uint8_t &slot = chip_bus.line_dma_slots[h];
    chip_bus.double_marks += slot != 0;
    slot |= marks;
}
// The marks of colour clock h (within the map).
inline uint8_t chip_bus_slot_marks(int h) { return chip_bus.line_dma_slots[h]; }
// Clears the marks of the first n colour clocks of the line.
inline void chip_bus_clear_slots(int n) { std::fill(chip_bus.line_dma_slots, chip_bus.line_dma_slots + n, 0); }
// The line end: the whole map cleared, the refresh slots of the next line marked.
inline void chip_bus_new_line()
{
    for (auto &slot : chip_bus.line_dma_slots)
        slot = 0;
    for (int s = 1; s <= 7; s += 2)
        chip_bus.line_dma_slots[s] = SLOT_REFRESH;
}

// One CPU access on the chip bus (chip RAM and 0xC00000-0xDFFFFF): waits, colour clock by
// colour clock, for a slot that neither the slot map nor the bitplane fetch uses (without
// BLTPRI a CPU held back three colour clocks by a busy blitter takes the next free one),
// marks it the CPU's, accesses through the bank table (size 1 a word, 0 a byte; a negative size
// takes the slot and accesses nothing) and spends one more colour clock. At least two
// colour clocks; the read answers 0 for a negative size. A pending quit, reset or break
// (cpu_request_pending) ends the wait at the colour clock it has reached.
inline uint32_t cpu_chip_read_wait(uint32_t addr, int size);
inline void cpu_chip_write_wait(uint32_t addr, int size, uint32_t value);
// Spends units of CPU time (256 per CPU cycle) in colour clocks, a remainder counting as a
// whole one, bringing the copper, the display fetch and the blitter up to each new
// position; nothing for units <= 0.
inline void step_cycle_exact(int32_t units);

// The colour-clock loops behind the three: the wait for a free slot (it marks the slot) and
// the colour clocks of CPU time. Both leave quiet_end valid (computed afresh after every
// colour clock at which the copper or the display had work).
void chip_bus_take_slot();
void step_colour_clocks(int32_t units);

// True when no event falls due in the colour clocks up to units from now and quiet_end lies
// beyond them: the copper and the display have nothing to do in them.
[[gnu::always_inline]] inline bool chip_bus_dma_quiet(uint32_t units)
{
    return next_event_time - cycle_clock > units &&
           static_cast<int32_t>(chip_bus.quiet_end - cycle_clock) > static_cast<int32_t>(units);
}
// True when the colour clocks up to units from now hold nothing but the clock: the above, and
// the blitter idle.
[[gnu::always_inline]] inline bool chip_bus_quiet(uint32_t units)
{
    return blt.blitter_state == BLT_idle && chip_bus_dma_quiet(units);
}

// Neither the slot map nor the bitplane fetch uses colour clock h of the line (a position past
// the map holds no DMA).
[[gnu::always_inline]] inline bool chip_bus_slot_free(int h)
{
    return (static_cast<unsigned>(h) >= LINE_DMA_SLOTS || chip_bus.line_dma_slots[h] == 0) &&
           bitplane_slot_owner_inline(h) == 0;
}

// The CPU's slot: when the next colour clock is quiet and its slot free it is taken at once
// (marked, the clock at its end); otherwise the colour-clock loop waits for one. A plain chip
// RAM access (or none, size < 0) whose following colour clock is quiet too passes that one
// as well (answering true, the access then due): such an access cannot arm an event or
// change what the DMA users do.
[[gnu::always_inline]] inline bool chip_bus_slot(uint32_t addr, int size)
{
    const bool plain = addr <= 0x1FFFFFu && (size < 0 || bank_table[addr >> 16] == &chip_ram_bank);
    if (chip_bus_quiet(COLOUR_CLOCK_UNITS)) {
        uint32_t clock = cycle_clock + COLOUR_CLOCK_UNITS;
        int h = static_cast<int>((clock - event_table[EV_HSYNC].previous) >> COLOUR_CLOCK_SHIFT);
        if (h < LINE_DMA_SLOTS && chip_bus_slot_free(h)) {
            chip_bus.cpu_wait_count = 0;
            chip_bus_mark_slot(h, SLOT_CPU);
            if (plain && chip_bus_quiet(2 * COLOUR_CLOCK_UNITS)) {
                event_clock_pass(2 * COLOUR_CLOCK_UNITS);
                chip_bus_stepped_to(cycle_clock);
                return true;
            }
            event_clock_pass(COLOUR_CLOCK_UNITS);
            chip_bus_stepped_to(cycle_clock);
            return false;
        }
    }
    chip_bus_take_slot();
    return false;
}

inline uint32_t cpu_chip_read_wait(uint32_t addr, int size)
{
    if (chip_bus_slot(addr, size)) {
        const uint8_t *p = mem.chip_ram + (addr & mem.chip_ram_mask);
        return size == 1 ? get_be16(p) : size == 0 ? *p : 0;
    }
    uint32_t v = 0;
    if (size == 1)
        v = get_word(addr) & 0xFFFF;
    else if (size == 0)
        v = get_byte(addr) & 0xFF;
    advance_chipset_clock(COLOUR_CLOCK_UNITS);
    chip_bus_stepped_to(cycle_clock);
    return v;
}

inline void cpu_chip_write_wait(uint32_t addr, int size, uint32_t value)
{
    if (chip_bus_slot(addr, size)) {
        display_chip_write(addr);
        uint8_t *p = mem.chip_ram + (addr & mem.chip_ram_mask);
        if (size == 1)
            put_be16(p, static_cast<uint16_t>(value));
        else if (size == 0)
            *p = static_cast<uint8_t>(value);
        return;
    }
    // Chip RAM's bank lets the display look at the write first.
    if (size == 1)
        put_word(addr, value & 0xFFFF);
    else if (size == 0)
        put_byte(addr, value & 0xFF);
    advance_chipset_clock(COLOUR_CLOCK_UNITS);
    chip_bus_stepped_to(cycle_clock);
}

[[gnu::always_inline]] inline void step_cycle_exact(int32_t units)
{
    if (units <= 0)
        return;
    uint32_t t = (static_cast<uint32_t>(units) + COLOUR_CLOCK_UNITS - 1) & ~(COLOUR_CLOCK_UNITS - 1);
    if (chip_bus_dma_quiet(t)) {
        if (blt.blitter_state == BLT_idle) {
            event_clock_pass(t);
            chip_bus_stepped_to(cycle_clock);
            return;
        }
        if (blitter_defer(t))
            return;
    }
    step_colour_clocks(units);
}
