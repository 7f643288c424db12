// The CD32 chip. This build has no CD32: the chip is never present, it never starts, and
// its register entries answer 0 and ignore writes.
#pragma once
#include <cstdint>

// Non-zero while the CD32 chip is present; the CIA bank then passes 0xB80000-0xB800FF to it.
extern uint32_t cd32_present;

// Starts the chip; answers 0 on failure (the caller then clears cd32_present).
int akiko_start();
void akiko_stop();
// Stops the emulation of the chip at shut-down.
void akiko_exit();
// Per-line work, at every line end.
void akiko_line_step();

uint32_t akiko_bget(uint32_t addr);
uint32_t akiko_wget(uint32_t addr);
uint32_t akiko_lget(uint32_t addr);
void akiko_bput(uint32_t addr, uint32_t value);
void akiko_wput(uint32_t addr, uint32_t value);
void akiko_lput(uint32_t addr, uint32_t value);
