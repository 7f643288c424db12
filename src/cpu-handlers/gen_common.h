// What the generic and prefetch back ends of the handler generator share: text formatting,
// the operands of a decoded record and the names of the helpers both families call.
#pragma once
#include <cstdint>
#include <string>

#include "readcpu.h"

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Names of the operand sizes in the handlers (SZ_B, SZ_W, SZ_L of cpu_ops.h).
extern const char *const size_names[3];

// One operand of the instruction as the handler evaluates it.
struct operand {
    int mode = NoOperand;  // amode of the decoder
    int size = 0;          // operand size
    int off = 0;           // offset of its first extension word from the opcode
    std::string reg;       // expression of its register number, empty when it has none
};

// Bytes of extension words the operand's mode takes.
int ext_length(int mode, int size);

bool is_memory(int mode);

// Expression of a register field at bit `shift` of the opcode; empty for a field elsewhere.
std::string reg_expr(int shift);

// The operands of a group leader's record in instruction order (the source first), with the
// offsets of their extension words and the instruction's length.
struct operand_layout {
    operand src, dst;
    int sz = 0;   // operand size of the record
    int len = 2;  // instruction length in bytes

    explicit operand_layout(const instr &rec);
};

// Builder of one handler body.
struct body_builder {
    std::string text;
    void line(const std::string &s) { text += "    " + s + "\n"; }
};

// First line of every handler body: the mnemonic and the opcode of the group.
std::string handler_comment(uint32_t opcode, const instr &rec);

// Call of a two-operand ALU helper as a format taking the size name, the source and the
// destination (ADD, SUB, AND, OR, EOR, CMP, ADDX, SUBX, ABCD, SBCD, CMPM); null for another
// mnemonic.
const char *alu_call_format(int mnemonic);

// The alu_shift instantiation of a register or memory shift or rotate.
std::string shift_function(int mnemonic, int size);

// The bit operation of BTST, BCHG, BCLR and BSET.
const char *bit_op_name(int mnemonic);
