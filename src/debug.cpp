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

int copper_recording;
uint32_t channel_enable_mask = 0xF;
uint32_t sprite_enable_mask = 0xFF;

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
