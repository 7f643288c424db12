// The built-in debugger, least form: it can be asked for and says it is absent. The console's
// break key, which would enter it, ends the run instead, so that Ctrl-C still stops the
// emulator; the debugger hotkey leaves the machine running.
// Entry points: debugger_activate and debugger_break_key (hotkey and break key), debugger_check
// (the main loop), debugger_report_absent, copper_debug_record and copper_record_flip.
#include "debug.h"

#include "log.h"
#include "run_requests.h"
#include "newcpu.h"

debugger_state debugger;

static bool absence_logged;
// Set by the break key; taken by debugger_check, which ends the run.
static std::atomic<int32_t> break_quit_pending;

void debugger_activate()
{
    // Runs in signal context: lock-free atomic updates only, no logging.
    static_assert(std::atomic<int32_t>::is_always_lock_free);
    static_assert(std::atomic<uint32_t>::is_always_lock_free);
    debugger.debugger_on = 1;
    cpu_loop.special_flag_requests.fetch_or(RUN_LOOP_BREAK);
}

void debugger_break_key()
{
    // The quit request comes first: the check that the break brings about finds it.
    break_quit_pending = 1;
    debugger_activate();
}

bool debugger_break_quit_pending()
{
    return break_quit_pending.load() != 0;
}

void debugger_report_absent()
{
    if (!absence_logged) {
        log_message("The built-in debugger is not part of this build.\n");
        absence_logged = true;
    }
}

void debugger_check()
{
    debugger.debugger_on = 0;
    debugger_report_absent();
    // The break key's quit, acted on at once: m68k_go calls this outside the run loop, where
    // the frame end would have brought a quit request. Any other request runs on.
    if (break_quit_pending.exchange(0) != 0)
        quit_now();
}

static copper_record_buffer copper_records[2];
static int copper_record_index;

copper_record_buffer *copper_record_current()
{
    return &copper_records[copper_record_index];
}

copper_record_buffer *copper_record_previous()
{
    return &copper_records[copper_record_index ^ 1];
}

// A full buffer keeps its first entries; the rest of the frame goes unrecorded.
void copper_debug_record(uint32_t address, int hpos, int vpos)
{
    copper_record_buffer *b = copper_record_current();
    if (b->count >= COPPER_RECORD_ENTRIES)
        return;
    b->entries[b->count++] = copper_record_entry{address, hpos, vpos};
}

void copper_record_flip()
{
    copper_record_index ^= 1;
    copper_record_current()->count = 0;
}
