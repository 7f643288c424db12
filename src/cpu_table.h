// The decoded instruction table and the opcode handler table of the configured CPU.
#pragma once

// Parses the instruction definitions, merges the handler groups and logs the function count.
void build_instruction_table();
// Fills handler_table (newcpu.h) from the op table the CPU settings choose.
void build_handler_table();
