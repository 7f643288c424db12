// The emulator service: one trap through which Amiga-side drivers ask the emulator for
// work. The service number is the long at A7 + 4; the answer goes to D0.
#pragma once
#include <cstdint>

struct cpu_regs;

// Service numbers the dispatch knows.
constexpr uint32_t EMUCTL_CARD_FIRST = 16;     // 16-34: the graphics-card services
constexpr uint32_t EMUCTL_CARD_LAST = 34;
constexpr uint32_t EMUCTL_CARD_PRESENT = 35;   // 1 when card memory is present

// Guest address of the service's trap stub (0 before emuctl_install).
extern uint32_t emuctl_trap_address;

// Defines the service trap and places its stub in the ROM area.
void emuctl_install();
// The trap handler: answers the result of the service named on the stack.
uint32_t emuctl_dispatch(cpu_regs *r);
