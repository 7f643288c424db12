// What the FPU instruction tests share: a machine with every register cleared and the
// command words of the general group.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "fpu.h"
#include "handler_test_support.h"
#include "newcpu.h"

namespace fpu_test {

using namespace handler_test;

// Where the tests keep their operands.
constexpr uint32_t DATA = 0x6000;

// A machine of the given cpu_type with every integer and FPU register cleared; A7 is the
// stack of the mode that sr selects.
inline void fpu_machine(int cpu, uint32_t sr = 0x2700)
{
    machine(cpu, sr);
    for (int i = 0; i < 16; i++)
        m68k.regs[i] = 0;
    areg(&m68k, 7) = sr & 0x2000 ? SSP : USP;
    for (double &f : m68k.fp_regs)
        f = 0.0;
    fpu_reset(&m68k);
}

// The PC stacked by the exception just taken (every 68020 frame has it at A7 + 2).
inline uint32_t stacked_pc() { return get_long(areg(&m68k, 7) + 2); }

// An unsupported FPU command raises the line-F exception and changes nothing: these values
// are set before it (in supervisor mode) and checked after it.
inline void set_line_f_witnesses(uint32_t d0)
{
    flat_cpu_set_state(&m68k, 0x2700, USP, SSP);
    areg(&m68k, 0) = DATA;
    dreg(&m68k, 0) = d0;
    m68k.fp_regs[0] = 2;
    m68k.fpu_last_result = 3;
}

// The line-F exception (vector 11) was taken with the frame's PC at the instruction, and what
// set_line_f_witnesses set is unchanged.
inline void expect_line_f_and_nothing_changed(uint32_t d0)
{
    EXPECT_EQ(guest_pc(&m68k), handler_of(11));
    EXPECT_EQ(stacked_pc(), CODE);
    EXPECT_EQ(areg(&m68k, 0), DATA);
    EXPECT_EQ(dreg(&m68k, 0), d0);
    EXPECT_EQ(m68k.fp_regs[0], 2.0);
    EXPECT_EQ(m68k.fpu_last_result, 3.0);
}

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
