// Long multiply and divide, 68000 divide timing, MOVEC, the MMU stubs and RESET.
#pragma once
#include <cstdint>

struct cpu_regs;

// MULU.L/MULS.L of the source with the D register in extension bits 14-12.
void mul_long(uint32_t opcode, uint32_t src, uint16_t extra);
// DIVU.L/DIVS.L; instr_addr goes into the divide-by-zero frame.
void div_long(uint32_t opcode, uint32_t src, uint16_t extra, uint32_t instr_addr);
// 68000 cycle counts of DIVU.W and DIVS.W (-4 for a zero divisor).
int32_t divu_cycles_000(uint32_t dividend, uint16_t divisor);
int32_t divs_cycles_000(int32_t dividend, int16_t divisor);
// MOVEC: 1 when done, 0 after raising the illegal instruction for a register this CPU lacks.
int movec_from_control(uint32_t regno, uint32_t *dst);
int movec_to_control(uint32_t regno, const uint32_t *src);
// PFLUSH and PTEST are only logged; other opcodes are illegal.
void mmu_instruction_stub(uint32_t opcode, cpu_regs *r);
// The opcodes of the 68040 MMU group that are instructions: PFLUSH and PTEST.
inline bool mmu_opcode_known(uint32_t opcode)
{
    return (opcode & 0x0FE0) == 0x500 || (opcode & 0x0FD8) == 0x548;
}
void reset_instruction();
