// What the FPU instruction tests share: a machine with every register cleared and the
// command words of the general group.
#pragma once
#include <cstdint>

#include "fpu.h"
#include "handler_test_support.h"
#include "newcpu.h"

namespace fpu_test {

using namespace handler_test;

// A machine of the given cpu_type with every integer and FPU register cleared; A7 is the
// stack of the mode that sr selects.
inline void fpu_machine(int cpu, uint32_t sr = 0x2700)
{
    machine(cpu, sr);
    for (int i = 0; i < 16; i++)
        regs.regs[i] = 0;
    areg(&regs, 7) = sr & 0x2000 ? SSP : USP;
    for (double &f : regs.fp_regs)
        f = 0.0;
    fpu_reset(&regs);
}

// The PC stacked by the exception just taken (every 68020 frame has it at A7 + 2).
inline uint32_t stacked_pc() { return get_long(areg(&regs, 7) + 2); }

// Opcode of the general group with an effective address.
inline uint16_t fpp(int mode, int reg) { return static_cast<uint16_t>(0xF200 | (mode << 3) | reg); }

// Command words of the general group.
inline uint16_t reg_to_reg(int src, int dst, int opmode)
{
    return static_cast<uint16_t>((src << 10) | (dst << 7) | opmode);
}
inline uint16_t to_reg(int format, int dst, int opmode)
{
    return static_cast<uint16_t>(0x4000 | (format << 10) | (dst << 7) | opmode);
}
inline uint16_t from_reg(int format, int src, int k = 0)
{
    return static_cast<uint16_t>(0x6000 | (format << 10) | (src << 7) | k);
}

} // namespace fpu_test
