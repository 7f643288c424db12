// What a family back end of the handler generator writes for one group leader.
#pragma once
#include <cstdint>
#include <string>

struct instr;

struct handler_code {
    std::string body;     // statements of the handler; it sees `opcode` and `regs`
    int figure = -1;      // CPU cycles of the base form, -1 when not known
    int privileged = -1;  // 1 when the handler checks for supervisor mode, -1 when not known
    bool full_extension = false;  // an operand decoded through the 68020 extension formats
    bool word_long_write = false; // the handler writes memory in words or longs
    bool memory_write = false;    // the handler writes memory at all
};

// The generic family of the five generic tables (levels 0-4): answers false for a leader it
// does not cover (the FPU groups have a back end of their own).
bool generic_write(uint32_t opcode, const instr &rec, int level, handler_code &out);

// Statements that every generated handler file of the generic family starts with.
extern const char *const generic_prologue;

// The 68000 prefetch-model family of op_table_000_pf: answers false for a leader or level it
// does not cover.
bool prefetch_write(uint32_t opcode, const instr &rec, int level, handler_code &out);

// Statements that every generated handler file starts with for the prefetch family.
extern const char *const prefetch_prologue;

// The 68000 cycle-exact family of op_table_000_ce: answers false for a leader or level it does
// not cover.
bool cycle_exact_write(uint32_t opcode, const instr &rec, int level, handler_code &out);

// Statements that every generated handler file starts with for the cycle-exact family.
extern const char *const cycle_exact_prologue;

// The FPU handlers of op_table_020_fpu and op_table_040 (levels 3 and 4): answers false for
// every other mnemonic and level.
bool fpu_write(uint32_t opcode, const instr &rec, int level, handler_code &out);

// Statements that every generated handler file starts with for the FPU handlers.
extern const char *const fpu_prologue;
