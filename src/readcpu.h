// Instruction definitions and their expansion into the 65,536-entry decoded table. This is a
// dependency-free library: the emulator and the handler generator both link it.
#pragma once
#include <cstdint>

// Addressing modes of the decoded records.
enum amode : uint8_t {
    Dreg, Areg, Aind, Aipi, Apdi, Ad16, Ad8r, absw, absl, PC16, PC8r, Immd,
    ImmB, ImmW, ImmL, ImmQ, NoOperand
};

// Field kinds of the definition patterns.
enum field_kind : uint8_t {
    FK_NONE = 0,
    FK_COND = 2,        // c
    FK_BCC_COND = 3,    // C
    FK_DIRECTION = 4,   // f
    FK_IMM8 = 5,        // i
    FK_BRANCH8 = 6,     // I
    FK_QUICK = 7,       // j
    FK_TRAP = 8,        // J
    FK_BKPT = 9,        // k
    FK_FPU_COND = 10,   // K
    FK_SRC_MODE = 11,   // s
    FK_SRC_REG = 12,    // S
    FK_DST_MODE = 13,   // d
    FK_DST_REG = 14,    // D
    FK_REG_r = 15,      // r
    FK_REG_R = 16,      // R
    FK_SIZE = 17,       // z
    FK_CACHE = 18       // p
};

struct instr_definition {
    uint32_t fixed_bits;
    int32_t field_count;
    uint8_t field_kinds[16];
    uint32_t fixed_mask;
    int32_t cpu_level;
    const char *text;
};

constexpr int INSTR_DEFINITION_COUNT = 179;
extern const instr_definition instr_definitions[INSTR_DEFINITION_COUNT];

struct mnemonic_entry {
    int id;
    const char *name;
};
extern const mnemonic_entry mnemonic_names[];
const char *mnemonic_text(int id);

// Source-field width classes (source_kind).
enum { SK_REG = 0, SK_IMM8 = 1, SK_TRAP = 2, SK_QUICK = 3, SK_BKPT = 4, SK_FPU_COND = 5, SK_CACHE = 7 };

struct instr {
    int32_t group_leader;   // -1 for a leader and for an opcode no definition produced
    uint8_t dest_value;     // 0xFF when none
    uint8_t source_value;   // 0xFF when none
    int8_t dest_shift;      // -1 when none
    int8_t source_shift;    // -1 when none
    uint8_t mnemonic_id;    // 0 (ILLEGAL): no instruction
    unsigned condition : 4;
    unsigned size : 2;      // 0 byte, 1 word, 2 long
    unsigned source_mode : 5;
    unsigned source_kind : 3;
    unsigned dest_mode : 5;
    unsigned has_source : 1;
    unsigned has_dest : 1;
    unsigned min_cpu_level : 3;
};

extern instr *instr_table;
extern int cpu_function_count;

// Where the library reports: "Double match" lines and internal errors. The emulator points
// these at its log and fatal-error path; the generator at stderr and exit.
extern void (*readcpu_log)(const char *text);
extern void (*readcpu_fatal)(const char *file, int line);

void parse_instr_definitions();
// The same expansion for any list of definitions (parse_instr_definitions uses the built-in one).
void parse_definition_list(const instr_definition *defs, int count);
void merge_shared_handlers();
int parse_amode_name(const char *name);
