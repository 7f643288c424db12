// The 65,536-entry opcode handler table and the decoded instruction table it is built from.
#pragma once
#include <cstdint>

struct cpu_regs;

// The handler of every opcode that has no other: raises the illegal-instruction exception.
uint32_t illegal_table_entry(uint32_t opcode, cpu_regs *r);

// CPU set-up: expands the instruction definitions, merges the handler groups and logs the
// number of groups.
void build_instruction_table();

// Fills handler_table from the op table the current CPU settings choose.
void build_handler_table();
