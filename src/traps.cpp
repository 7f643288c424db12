// Emulator traps: host functions called through A-line opcodes in the emulated ROM area, and
// the host request pipe's flag.
// Entry points: trap_add, trap_dispatch (the A-line handler), trap_table_reset,
// guest_call_pipe_init.
#include "traps.h"

#include "events.h"
#include "log.h"
#include "missing.h"
#include "newcpu.h"

trap_state traps;

void trap_table_reset()
{
    for (int i = 0; i < TRAP_TABLE_SIZE; i++)
        traps.trap_table[i] = trap_entry{nullptr, 0, nullptr};
    traps.trap_count = 0;
}

int trap_add(trap_handler handler, uint32_t flags, const char *name)
{
    // The set of traps is fixed by the code, so running out of numbers is a program fault.
    if (traps.trap_count >= TRAP_TABLE_SIZE) {
        log_message("Too many emulator traps\n");
        internal_error(__FILE__, __LINE__);
    }
    traps.trap_table[traps.trap_count] = trap_entry{handler, flags, name};
    return traps.trap_count++;
}

void trap_dispatch(int n, cpu_regs *r)
{
    if (n < 0 || n >= traps.trap_count || traps.trap_table[n].handler == nullptr) {
        log_message("Illegal emulator trap\n");
        return;
    }
    const trap_entry &t = traps.trap_table[n];
    run_deferred_work();
    if (t.name != nullptr && t.name[0] != '\0')
        log_message("TRAP: %s\n", t.name);
    dreg(r, 0) = t.handler(r);
}

void guest_call_pipe_init()
{
    traps.guest_call_pipe_pending.store(0);
}
