// The disassembler and the register dump.
#pragma once
#include <cstdint>
#include <cstdio>

// Prints the CPU registers and the instruction at the PC to f; stores the address of the
// following instruction in next_pc when one is given.
void dump_registers(FILE *f, uint32_t *next_pc);
