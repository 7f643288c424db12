// The cycle-exact CPU bus and the line's DMA slot map.
#pragma once
#include <cstdint>

// One byte of bus marks per colour clock of the current line (0x01 refresh, 0x02 disk,
// 0x04 sprite, 0x10 copper, 0x20 blitter, 0x40 CPU); HTOTAL allows 256 clocks.
constexpr int LINE_DMA_SLOTS = 256;
extern uint8_t line_dma_slots[LINE_DMA_SLOTS];

// Waits for a free chip-bus slot of the current line and then reads through the bank table
// (size 1 word, 0 byte; a negative size only waits).
uint32_t cpu_chip_read_wait(uint32_t addr, int size);
// Chip-bus write with a wait for a free slot (size 1 word, 0 byte; negative: wait only).
void cpu_chip_write_wait(uint32_t addr, int size, uint32_t value);
// Advances the chipset clock by units (256 per CPU cycle) in whole colour clocks, a remainder
// counting as a whole one; nothing for units <= 0.
void step_cycle_exact(int32_t units);
