// The built-in debugger's entries that the rest of the system calls.
#pragma once
#include <atomic>
#include <cstdint>

// The debugger's switches, written by the debugger and read by the run loop (debugger_on),
// exception processing (debugger_trace_exceptions), the copper and the beam's frame end
// (copper_recording), the audio channels (channel_enable_mask) and the sprites
// (sprite_enable_mask).
struct debugger_state {
    // Non-zero while the debugger wants control; m68k_go then calls debugger_check.
    std::atomic<int32_t> debugger_on;
    // Non-zero: take_exception reports every exception on the console.
    int32_t debugger_trace_exceptions;
    // While non-zero the copper reports every executed MOVE, satisfied WAIT and evaluated SKIP
    // for the debugger's copper listing, and the frame end switches between the two record
    // buffers.
    int copper_recording;
    // Masks the debugger may change: the audio channels that play and the sprites that show.
    uint32_t channel_enable_mask = 0xF;
    uint32_t sprite_enable_mask = 0xFF;
};
extern debugger_state debugger;

// Asks the debugger to take control at the next instruction (the debugger hotkey, a start in
// the debugger). Async-signal-safe.
void debugger_activate();
// The console's break key (the interrupt signal's handler calls it): asks for the debugger
// and, as this build has none, for the end of the run. Async-signal-safe.
void debugger_break_key();
// True from the break key until debugger_check has ended the run: a paused emulation, whose
// run loop does not reach debugger_check, leaves its pause for it.
bool debugger_break_quit_pending();
// The debugger's turn in the main loop. This build has no debugger: the first time it logs
// so; after the break key it ends the run as an acted-on quit request does, else the
// emulation runs on.
void debugger_check();
// Says, once in a run, that this build has no debugger; a start in the debugger (-D) then
// runs on without it.
void debugger_report_absent();

// The copper recording of the debugger's copper listing (while copper_recording is set).
struct copper_record_entry {
    uint32_t address;   // of the instruction
    int hpos;
    int vpos;
};
constexpr int COPPER_RECORD_ENTRIES = 2048;
struct copper_record_buffer {
    int count;
    copper_record_entry entries[COPPER_RECORD_ENTRIES];
};
// The buffer of the frame being recorded, and that of the previous frame.
copper_record_buffer *copper_record_current();
copper_record_buffer *copper_record_previous();
void copper_debug_record(uint32_t address, int hpos, int vpos);
void copper_record_flip();

