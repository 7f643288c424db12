// The custom chipset: the entries and values of the chip model that the core uses.
#pragma once
#include <cstdint>

struct mem_bank;

// Colour clocks per raster line.
extern uint32_t cck_per_line;

// Event slot handlers (slots 0, 1, 3 and 4 of the event table). Each re-arms its own slot.
void hsync_event_handler();
void copper_handler();
void cia_event_handler();
void blitter_event_handler();

// Waits for a free chip-bus slot of the current line and then reads through the bank table;
// with a size of 0 or less it only waits (size 1 word, 0 byte).
uint32_t cpu_chip_read_wait(uint32_t addr, int size);

// The chipset's banks: custom registers (0xC00000), the battery-backed clock (0xDC0000)
// and the two CIAs (0xA00000).
extern mem_bank custom_reg_bank;
extern mem_bank rtc_bank;
extern mem_bank cia_regs_bank;
