// The effective-address decoding that the FPU's instructions share.
#pragma once
#include <cstdint>

struct cpu_regs;

enum fpu_ea_kind : int {
    FEA_BAD,    // a mode-7 form without an operand
    FEA_DREG,
    FEA_AREG,
    FEA_AIND,   // addr = An
    FEA_AIPI,   // addr = An; the user steps it
    FEA_APDI,   // addr = An; the user steps it
    FEA_MEM,    // (d16,An), indexed, absolute and PC-relative: addr is the operand's address
    FEA_IMM     // addr = the guest PC, where the immediate starts
};

struct fpu_ea {
    int kind;
    int reg;        // register field of the opcode
    uint32_t addr;
};

// Decodes opcode bits 5-0. Extension words are read at pc_host, which moves past them; the
// register modes and FEA_BAD read none.
fpu_ea fpu_decode_ea(cpu_regs *r, uint32_t opcode);

// An unsupported form: the PC goes back to the instruction at insn_addr and the
// illegal-instruction handling runs.
void fpu_unsupported(uint32_t opcode, cpu_regs *r, uint32_t insn_addr);
