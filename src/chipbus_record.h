// The chip bus's record: the line's DMA slot map, the CPU's waits and the colour clock the
// bus's steps have reached. A leaf, so that the display can read the bus's clock without the
// chip bus's access functions (which read the display's fetch).
#pragma once
#include <cstdint>

#include "events.h"

constexpr int LINE_DMA_SLOTS = 256;

// The DMA components mark the slots they take as they fetch (copper, sprites, blitter, disk,
// audio), the line handler clears the map at every line end; the CPU's accesses mark theirs
// and count their waits. Written only by the chip bus's functions (chipbus.h, chipbus.cpp).
struct chip_bus_state {
    // One byte of bus marks (slot_mark, chipbus.h) per colour clock of the current line;
    // HTOTAL allows 256 clocks.
    uint8_t line_dma_slots[LINE_DMA_SLOTS] = {};
    // Colour clocks the CPU has waited in a row while a blit ran with blitter DMA on; 0 after
    // every access.
    int32_t cpu_wait_count = 0;
    // The chipset clock before which the copper and the display have no work on the bus (the
    // frame's last line not held), as last computed; events and a busy blitter are checked
    // apart. Behind the clock when something may have changed.
    uint32_t quiet_end = 0;
    // The chipset clock of the last colour clock the bus's steps and passes have reached
    // (before the line's start while none has), kept current wherever the bus moves the
    // clock: the display's fetch catches up to it.
    uint32_t stepped_clock = 0;
    // Marks added to a slot that already held one: a slot given to two users (counted for
    // the tests; it only grows).
    uint32_t double_marks = 0;
};
extern chip_bus_state chip_bus;

// The copper, the display or the blitter may have work sooner than quiet_end says.
inline void chip_bus_wake() { chip_bus.quiet_end = cycle_clock; }
// The bus's steps have reached the colour clock at clock.
inline void chip_bus_stepped_to(uint32_t clock) { chip_bus.stepped_clock = clock; }
// A new line (or a reset display): no colour clock of the line reached yet.
inline void chip_bus_line_restart() { chip_bus.stepped_clock = event_table[EV_HSYNC].previous - COLOUR_CLOCK_UNITS; }
