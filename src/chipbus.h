// The cycle-exact CPU bus and the line's DMA slot map.
#pragma once
#include <cstdint>

#include "bitplanes.h"
#include "blitter.h"
#include "copper.h"
#include "custom_beam.h"
#include "events.h"
#include "memory.h"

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
};
extern chip_bus_state chip_bus;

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
// the colour clocks of CPU time.
void chip_bus_take_slot();
void step_colour_clocks(int32_t units);

// True when the colour clocks up to units from now hold nothing but the clock: no event falls
// due in them, the frame's last line is not held, the blitter is idle and the copper and the
// display have no work up to the position reached, which *hpos receives.
[[gnu::always_inline]] inline bool chip_bus_quiet(uint32_t units, int *hpos)
{
    if (next_event_time - cycle_clock <= units || pacing.frame_last_line_flag || blt.blitter_state != BLT_idle ||
        event_table[EV_COPPER].active)
        return false;
    int h = static_cast<int>((cycle_clock + units - event_table[EV_HSYNC].previous) >> 9);
    *hpos = h;
    return h < bpl.cc_next && (!cop_state.copper_active || h < cop_state.hpos);
}

// The slot of the next colour clock for the CPU, when it is quiet and free; answers false
// for the colour-clock loop to decide.
[[gnu::always_inline]] inline bool chip_bus_slot_at_once()
{
    int h;
    if (!chip_bus_quiet(512, &h) || h >= LINE_DMA_SLOTS || chip_bus.line_dma_slots[h] != 0 ||
        bitplane_slot_owner_inline(h) != 0)
        return false;
    cycle_clock += 512;
    bpl.stepped_pos = h;
    chip_bus.cpu_wait_count = 0;
    chip_bus.line_dma_slots[h] |= 0x40;
    return true;
}

inline uint32_t cpu_chip_read_wait(uint32_t addr, int size)
{
    if (!chip_bus_slot_at_once())
        chip_bus_take_slot();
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
    if (!chip_bus_slot_at_once())
        chip_bus_take_slot();
    if (addr <= 0x1FFFFFu)
        display_chip_write(addr);
    if (size == 1)
        put_word(addr, value & 0xFFFF);
    else if (size == 0)
        put_byte(addr, value & 0xFF);
    advance_chipset_clock(512);
}

[[gnu::always_inline]] inline void step_cycle_exact(int32_t units)
{
    if (units <= 0)
        return;
    uint32_t t = (static_cast<uint32_t>(units) + 511) & ~511u;
    int h;
    if (chip_bus_quiet(t, &h)) {
        cycle_clock += t;
        bpl.stepped_pos = h;
        return;
    }
    step_colour_clocks(units);
}
