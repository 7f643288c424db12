// The cycle-exact CPU bus and the line's DMA slot map.
#pragma once
#include <cstdint>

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
uint32_t cpu_chip_read_wait(uint32_t addr, int size);
void cpu_chip_write_wait(uint32_t addr, int size, uint32_t value);
// Spends units of CPU time (256 per CPU cycle) in colour clocks, a remainder counting as a
// whole one, bringing the copper, the display fetch and the blitter up to each new
// position; nothing for units <= 0.
void step_cycle_exact(int32_t units);
