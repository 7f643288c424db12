// The 68000 prefetch model's bus and queue discipline, on top of the shared operation layer.
//
// The model keeps the chip's two-word prefetch queue in cpu_regs: prefetch_op holds the word
// at the instruction's PC (the opcode being executed), prefetch_ext the word after it. Every
// instruction word is read through the memory banks exactly once, as a refill of that queue;
// handlers never read the instruction stream through pc_host, which only carries the PC.
// Word and long data addresses are tested for bit 0 by the handlers before the access.
#pragma once
#include <cstdint>

#include "cpu-handlers/cpu_ops.h"
#include "cpu_muldiv.h"
#include "exceptions.h"

// Data accesses are bank accesses; the instruction stream is read only through the queue, so
// the policy has no ext_word or ext_long.
struct prefetch_access : bank_access {};

// Takes the extension word at pc + off, which the queue holds in prefetch_ext, and refills
// prefetch_ext with the word after it.
inline uint32_t pf_take(cpu_regs *r, uint32_t pc, int off)
{
    uint32_t w = r->prefetch_ext;
    r->prefetch_ext = static_cast<uint16_t>(get_word(pc + static_cast<uint32_t>(off) + 2));
    return w;
}

// Closing refill of an instruction of len bytes: the queued word at pc + len becomes the next
// opcode and the word after it is read.
inline void pf_close(cpu_regs *r, uint32_t pc, int len)
{
    r->prefetch_op = r->prefetch_ext;
    r->prefetch_ext = static_cast<uint16_t>(get_word(pc + static_cast<uint32_t>(len) + 2));
}

// Refill at a flow target: the target word fills both queue words, then the word after it.
inline void pf_target_refill(cpu_regs *r, uint32_t target)
{
    r->prefetch_op = r->prefetch_ext = static_cast<uint16_t>(get_word(target));
    r->prefetch_ext = static_cast<uint16_t>(get_word(target + 2));
}

// DIVU.W/DIVS.W of the model: N, Z, V and C are cleared first, so a zero divisor leaves them
// all clear. Answers false for a zero divisor, with Dn unchanged.
template <bool SIGNED> inline bool pf_divide(cpu_regs *r, uint32_t s, uint32_t reg)
{
    r->cc_flags = 0;
    if ((s & 0xFFFF) == 0)
        return false;
    return alu_div<SIGNED>(r, s, reg);
}
