// Instruction definitions and their expansion into the 65,536-entry decoded table. This is a
// dependency-free library: the emulator and the handler generator both link it.
#pragma once
#include <cstdint>

// Addressing modes of the decoded records, and of the handlers' operand helpers.
enum amode : uint8_t {
    Dreg, Areg, Aind, Aipi, Apdi, Ad16, Ad8r, absw, absl, PC16, PC8r, Immd,
    ImmB, ImmW, ImmL, ImmQ, NoOperand,
    // Handler forms only, never in a record: Ad8r and PC8r as the 68020 and up decode them,
    // brief or full extension format. Their address moves pc_host past the extension word and
    // its displacements, so the operands after them take their offsets from the new pc_host.
    Ad8rFull, PC8rFull
};

// Names of the modes Dreg to Immd, as the definitions and the generated handlers write them.
extern const char *const amode_names[Immd + 1];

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

// Mnemonic ids of the decoded records (instr::mnemonic_id); mnemonic_names gives their text.
enum instr_mnemonic : uint8_t {
    M_ILLEGAL = 0, M_OR = 1, M_AND = 2, M_EOR = 3, M_ORSR = 4, M_ANDSR = 5, M_EORSR = 6, M_SUB = 7,
    M_SUBA = 8, M_SUBX = 9, M_SBCD = 10, M_ADD = 11, M_ADDA = 12, M_ADDX = 13, M_ABCD = 14,
    M_NEG = 15, M_NEGX = 16, M_NBCD = 17, M_CLR = 18, M_NOT = 19, M_TST = 20, M_BTST = 21,
    M_BCHG = 22, M_BCLR = 23, M_BSET = 24, M_CMP = 25, M_CMPM = 26, M_CMPA = 27, M_MVPRM = 28,
    M_MVPMR = 29, M_MOVE = 30, M_MOVEA = 31, M_MVSR2 = 32, M_MV2SR = 33, M_SWAP = 34, M_EXG = 35,
    M_EXT = 36, M_MVMEL = 37, M_MVMLE = 38, M_TRAP = 39, M_MVR2USP = 40, M_MVUSP2R = 41,
    M_RESET = 42, M_NOP = 43, M_STOP = 44, M_RTE = 45, M_RTD = 46, M_LINK = 47, M_UNLK = 48,
    M_RTS = 49, M_TRAPV = 50, M_RTR = 51, M_JSR = 52, M_JMP = 53, M_BSR = 54, M_BCC = 55,
    M_LEA = 56, M_PEA = 57, M_DBCC = 58, M_SCC = 59, M_DIVU = 60, M_DIVS = 61, M_MULU = 62,
    M_MULS = 63, M_ASR = 64, M_ASL = 65, M_LSR = 66, M_LSL = 67, M_ROL = 68, M_ROR = 69,
    M_ROXL = 70, M_ROXR = 71, M_ASRW = 72, M_ASLW = 73, M_LSRW = 74, M_LSLW = 75, M_ROLW = 76,
    M_RORW = 77, M_ROXLW = 78, M_ROXRW = 79, M_CHK = 80, M_CHK2 = 81, M_MOVEC2 = 82, M_MOVE2C = 83,
    M_CAS = 84, M_CAS2 = 85, M_DIVL = 86, M_MULL = 87, M_BFTST = 88, M_BFEXTU = 89, M_BFCHG = 90,
    M_BFEXTS = 91, M_BFCLR = 92, M_BFFFO = 93, M_BFSET = 94, M_BFINS = 95, M_PACK = 96,
    M_UNPK = 97, M_TAS = 98, M_BKPT = 99, M_CALLM = 100, M_RTM = 101, M_TRAPCC = 102,
    M_MOVES = 103, M_FPP = 104, M_FDBCC = 105, M_FSCC = 106, M_FTRAPCC = 107, M_FBCC = 108,
    M_FSAVE = 109, M_FRESTORE = 110, M_CINVL = 111, M_CINVP = 112, M_CINVA = 113, M_CPUSHL = 114,
    M_CPUSHP = 115, M_CPUSHA = 116, M_MOVE16 = 117, M_MMUOP = 118
};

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

// A record that owns a handler: it leads its group (the opcodes that decode the same but for
// their register fields) and holds an instruction.
inline bool is_group_leader(const instr &rec)
{
    return rec.group_leader == -1 && rec.mnemonic_id != M_ILLEGAL;
}

// A record that takes its group leader's handler in a table of CPU level `level`.
inline bool shares_leader_handler(const instr &rec, int level)
{
    return rec.mnemonic_id != M_ILLEGAL && static_cast<int>(rec.min_cpu_level) <= level &&
           rec.group_leader != -1;
}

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
