// Emulator traps: host functions that Amiga code calls through A-line opcodes placed in the
// emulated ROM area.
#pragma once
#include <atomic>
#include <cstdint>

struct cpu_regs;

using trap_handler = uint32_t (*)(cpu_regs *r);

struct trap_entry {
    trap_handler handler;
    uint32_t flags;
    const char *name;   // a literal; null or empty for a trap that is not logged
};

constexpr int TRAP_TABLE_SIZE = 4096;
extern trap_entry trap_table[TRAP_TABLE_SIZE];
extern int trap_count;

// The host request pipe's pending flag: host threads queue requests for the emulation thread
// and set it; while it is non-zero the chipset raises the ports interrupt at every line
// start, and an interrupt server in the ROM area drains the pipe through a trap.
extern std::atomic<int> guest_call_pipe_pending;

// Creates the pipe, empty.
void guest_call_pipe_init();

// Empties the table (every start-up pass builds it again).
void trap_table_reset();
// Adds a trap and answers its number (0-4095). Every handler runs on the emulation thread.
int trap_add(trap_handler handler, uint32_t flags, const char *name);
// Runs trap n and puts its handler's result in D0. The A-line opcode of the stub selects n.
void trap_dispatch(int n, cpu_regs *r);
