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

// The traps' state: the table and its count, and the host request pipe's pending flag. Host
// threads queue requests for the emulation thread and set the flag; while it is non-zero the
// chipset raises the ports interrupt at every line start (the beam's line handler reads it),
// and an interrupt server in the ROM area drains the pipe through a trap.
struct trap_state {
    trap_entry trap_table[TRAP_TABLE_SIZE];
    int trap_count;
    std::atomic<int> guest_call_pipe_pending;
};
extern trap_state traps;

// Creates the pipe, empty.
void guest_call_pipe_init();

// Empties the table (every start-up pass builds it again).
void trap_table_reset();
// Adds a trap and answers its number (0-4095). Every handler runs on the emulation thread.
int trap_add(trap_handler handler, uint32_t flags, const char *name);
// Runs trap n and puts its handler's result in D0. The A-line opcode of the stub selects n.
void trap_dispatch(int n, cpu_regs *r);
