// The floating-point unit's registers and state.
#pragma once
#include <cstdint>

struct cpu_regs;

// The FPSR as the guest sees it.
uint32_t fpu_status_word(cpu_regs *r);
