// The built-in debugger's entries that the rest of the system calls.
#pragma once
#include <atomic>
#include <cstdint>

// Non-zero while the debugger wants control; m68k_go then calls debugger_check.
extern std::atomic<int32_t> debugger_on;
// Non-zero: take_exception reports every exception on the console.
extern int32_t debugger_trace_exceptions;

// Asks the debugger to take control at the next instruction. Async-signal-safe: the break
// handler calls it.
void debugger_activate();
// The debugger's turn in the main loop. This build has no debugger: the first time it logs
// so, and every time it ends the run as an acted-on quit request does.
void debugger_check();
