// The two CIAs: the entries the memory map and the chipset use.
#pragma once
#include <cstdint>

struct mem_bank;
extern mem_bank cia_regs_bank;

// Handler of event slot 3.
void cia_event_handler();
// Per-line step and the time-of-day tick.
void cia_hsync();
void cia_tod_tick();
// Re-raises PORTS or EXTER while a CIA has an unmasked flag.
void cia_check_interrupts();
void reset_cias();
