// The 68000 prefetch model's bus discipline, on top of the shared operation layer.
//
// Every access, the refills of the prefetch pair (prefetch_take, prefetch_close and
// prefetch_refill of cpu_ops.h) among them, is one access of the memory banks: a host load or
// store where the slot is plain memory (the refills from the plain PC block), else one call of
// the bank. Word and long data addresses are tested for bit 0 by the handlers before the
// access.
#pragma once
#include <cstdint>

#include "cpu-handlers/cpu_ops.h"
#include "cpu_muldiv.h"
#include "exceptions.h"

// Data accesses and refills are bank accesses; the instruction stream is read only through the
// prefetch pair, so the policy has no ext_word or ext_long.
struct prefetch_access : bank_access {};

// DIVU.W/DIVS.W of the model: N, Z, V and C are cleared first, so a zero divisor leaves them
// all clear. Answers false for a zero divisor, with Dn unchanged.
template <bool SIGNED> inline bool pf_divide(cpu_regs *r, uint32_t s, uint32_t reg)
{
    r->cc_flags = 0;
    if ((s & 0xFFFF) == 0)
        return false;
    return alu_div<SIGNED>(r, s, reg);
}
