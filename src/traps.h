// Emulator traps: host functions called from line-A opcodes in the emulated ROM area.
#pragma once

struct cpu_regs;

void trap_dispatch(int n, cpu_regs *r);
