// Text disassembler for guest code and the CPU register dump, for the debugger and the
// memory-fault reports. Instructions are decoded through instr_table; operand values and
// addresses come from the live registers and guest memory.
#pragma once
#include <cstdint>
#include <cstdio>

// Distance between the instruction being printed and the guest PC: every instruction word is
// read at PC + disasm_offset. Left at its last value.
extern uint32_t disasm_offset;

// Sizes of the buffers disasm_to_fields and disasm_operand write to; callers provide at least
// these, and the texts are cut to fit.
constexpr int DISASM_WORDS_SIZE = 128;
constexpr int DISASM_TEXT_SIZE = 256;

// Prints count instructions from addr, one line each (to stdout when out is null); stores the address after the last one
// in *next when next is not null.
void disasm_lines(FILE *out, uint32_t addr, uint32_t *next, int count);

// Decodes one instruction into its words ("%04x " groups; skipped when words is null) and its
// mnemonic with operands.
void disasm_to_fields(char *words, char *text, uint32_t addr, uint32_t *next);

// Appends one operand's text to buf (when not null, a DISASM_TEXT_SIZE buffer holding a
// string) or else prints it to out; answers the value of a branch displacement or immediate,
// 0 for other operands.
uint32_t disasm_operand(FILE *out, uint32_t opcode, uint32_t field, int mode, int size, char *buf);

// Prints the register dump and the instruction at the PC (to stdout when out is null); stores
// the address after that instruction in *next_pc when next_pc is not null.
void dump_registers(FILE *out, uint32_t *next_pc);
