// Exceptions, interrupts and trace.
#pragma once
#include <cstdint>

struct cpu_regs;

// Handles an opcode that has no instruction on this CPU; returns its time (4 units).
uint32_t illegal_instruction(uint32_t opcode, cpu_regs *r);
