// The built-in debugger, least form: it can be asked for, says it is absent, and ends the run,
// so that the break key still stops the emulator.
#include "debug.h"

#include "log.h"
#include "main.h"
#include "newcpu.h"

std::atomic<int32_t> debugger_on;
int32_t debugger_trace_exceptions;

static bool absence_logged;

void debugger_activate()
{
    // Runs in signal context: lock-free atomic updates only, no logging.
    static_assert(std::atomic<int32_t>::is_always_lock_free);
    static_assert(std::atomic<uint32_t>::is_always_lock_free);
    debugger_on = 1;
    special_flag_requests.fetch_or(SPCFLAG_BRK);
}

void debugger_check()
{
    debugger_on = 0;
    if (!absence_logged) {
        log_message("The built-in debugger is not part of this build.\n");
        absence_logged = true;
    }
    // A quit, acted on at once: m68k_go calls this outside the run loop, where the frame end
    // would have brought a quit request.
    quit_state = 1;
}
