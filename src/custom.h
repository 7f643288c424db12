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
extern uint32_t frame_last_line_flag;   // last line of a frame at maximum CPU speed
extern uint32_t frame_deadline;         // host clock value before which the frame may not end
extern uint32_t host_ticks_per_second;
extern uint16_t dmacon;                 // DMACON
extern uint32_t vpos;                   // current raster line

constexpr uint16_t DMAF_BLTEN = 0x40;
constexpr uint16_t DMAF_DMAEN = 0x200;

// Highest interrupt level that may be taken (1-6) or -1; clears the interrupt-check flag
// when nothing can be taken above the mask.
int interrupt_level();
void sync_copper();
// Idle bus slots the CPU may use while the blitter has priority (0 when none).
int blitter_nasty_wait();
// Chip-bus access with wait for a free slot (size 1 word, 0 byte; 0 or less: wait only).
void cpu_chip_write_wait(uint32_t addr, int size, uint32_t value);
// Advances the chipset clock by units in colour-clock steps.
void step_cycle_exact(uint32_t units);
void chipset_reset();
void rebase_frame_deadline();

extern uint16_t intreq;   // INTREQ (bit 15 never stored)
// Raises (bit 15 set) or clears requests, then re-checks the serial and CIA interrupts.
void intreq_write(uint16_t value);
// The same without the re-checks (for the CIAs and the serial port themselves).
void intreq_write_core(uint16_t value);
