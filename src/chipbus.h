// The cycle-exact CPU bus and the line's DMA slot map.
#pragma once
#include <cstdint>

#include "bitplanes.h"
#include "blitter.h"
#include "byteorder.h"
#include "copper.h"
#include "events.h"
#include "memory.h"
#include "pacing.h"

constexpr int LINE_DMA_SLOTS = 256;

// The chip bus. The DMA components mark the slots they take as they fetch (copper, sprites,
// blitter, audio), the line handler clears the map at every line end; the CPU's accesses
// below mark theirs and count their waits.
struct chip_bus_state {
    // One byte of bus marks per colour clock of the current line (0x01 refresh, 0x02 disk,
    // 0x04 sprite, 0x10 copper, 0x20 blitter, 0x40 CPU); HTOTAL allows 256 clocks.
    uint8_t line_dma_slots[LINE_DMA_SLOTS] = {};
    // Colour clocks the CPU has waited in a row while a blit ran with blitter DMA on; 0 after
    // every access.
    int32_t cpu_wait_count = 0;
    // The chipset clock before which the copper and the display have no work on the bus (the
    // frame's last line not held), as last computed; events and a busy blitter are checked
    // apart. Behind the clock when something may have changed.
    uint32_t quiet_end = 0;
};
extern chip_bus_state chip_bus;

// The copper, the display or the blitter may have work sooner than quiet_end says.
inline void chip_bus_wake() { chip_bus.quiet_end = cycle_clock; }

// One CPU access on the chip bus (chip RAM and 0xC00000-0xDFFFFF): waits, colour clock by
// colour clock, for a slot that neither the slot map nor the bitplane fetch uses (without
// BLTPRI a CPU held back three colour clocks by a busy blitter takes the next free one),
// marks it 0x40, accesses through the bank table (size 1 a word, 0 a byte; a negative size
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
    if (chip_bus_quiet(512)) {
        uint32_t clock = cycle_clock + 512;
        int h = static_cast<int>((clock - event_table[EV_HSYNC].previous) >> 9);
        if (h < LINE_DMA_SLOTS && chip_bus_slot_free(h)) {
            bpl.stepped_clock = clock;
            chip_bus.cpu_wait_count = 0;
            chip_bus.line_dma_slots[h] |= 0x40;
            if (plain && chip_bus_quiet(1024)) {
                cycle_clock = clock + 512;
                return true;
            }
            cycle_clock = clock;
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
    advance_chipset_clock(512);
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
    advance_chipset_clock(512);
}

// The t units from the clock on (no event due in them, the copper and the display quiet) are
// left to a busy cycle-exact blit to run later: answers false when they are not.
[[gnu::always_inline]] inline bool blitter_defer(uint32_t t)
{
    blitter_deferral_state &d = blitter_deferral;
    if (deferred_work != blitter_run_deferred ? !blitter_defer_begin() : cycle_clock != d.to)
        return false;
    if (cycle_clock + t - d.from > d.span)
        return false;
    cycle_clock += t;
    bpl.stepped_clock = cycle_clock;
    d.to = cycle_clock;
    return true;
}

[[gnu::always_inline]] inline void step_cycle_exact(int32_t units)
{
    if (units <= 0)
        return;
    uint32_t t = (static_cast<uint32_t>(units) + 511) & ~511u;
    if (chip_bus_dma_quiet(t)) {
        if (blt.blitter_state == BLT_idle) {
            cycle_clock += t;
            bpl.stepped_clock = cycle_clock;
            return;
        }
        if (blitter_defer(t))
            return;
    }
    step_colour_clocks(units);
}
