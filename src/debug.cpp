// The built-in debugger, least form: it can be asked for, says it is absent, and lets the
// emulation go on.
#include "debug.h"

#include <atomic>

#include "log.h"
#include "newcpu.h"

volatile std::sig_atomic_t debugger_on;
int32_t debugger_trace_exceptions;

static bool absence_logged;

void debugger_activate()
{
    // Runs in signal context: lock-free atomic updates only, no logging.
    static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);
    std::atomic_ref<uint32_t>(regs.special_flags).fetch_or(SPCFLAG_BRK);
    debugger_on = 1;
}

void debugger_check()
{
    if (!absence_logged) {
        log_message("The built-in debugger is not part of this build.\n");
        absence_logged = true;
    }
    debugger_on = 0;
}
