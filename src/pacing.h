// Real-time pacing: the frame's deadline in host time, the last line's hold that the run
// loops apply, the waits for the deadline, and the frame statistics.
#pragma once
#include <cstdint>

#include "events.h"
#include "options.h"

// The frame statistics.
struct frame_statistics {
    uint32_t last_frame_time;
    int32_t skip;
    uint32_t frame_count;
    uint64_t frame_time_sum;    // host ticks of the frames since the last figures
    uint64_t tick_total;        // host ticks of every counted frame
    uint64_t ms_total;          // tick_total in whole milliseconds
};

// Real-time pacing and the frame statistics. Written by the pacing functions and by the warp
// switch (warp_mode, the input component); the run loops read frame_last_line_flag after
// every instruction (advance_chipset_clock below).
struct pacing_state {
    uint32_t ticks_per_frame = 1000000 / 50;
    uint32_t frame_deadline = 0;          // host time at which the current frame should end
    uint32_t frame_last_line_flag = 0;    // the frame's last line runs at "max" CPU speed
    uint32_t deadline_rebase_pending = 0;
    uint32_t warp_mode = 0;
    uint32_t reported_rate = 0;
    int32_t rate_halved = 1;
    frame_statistics frame_stats = {};
};
extern pacing_state pacing;

// The figures of 32 counted frames that took frame_time_sum host ticks with idle ticks idle:
// the rate in tenths of a frame per second (0-9999) and the load per mille.
void frame_stats_figures(uint64_t frame_time_sum, uint32_t idle, int32_t *rate, int32_t *load);

// The pacing figures from the frame rate and the refresh-rate override (which sets the frame
// rate), then the host sound's rate.
void setup_frame_rate();
void rebase_frame_deadline();
void reset_frame_stats();
// The frame end's statistics step for a frame that ended at host time now (in ticks).
void frame_statistics_at(uint32_t now);
// The frame end's pacing: the statistics step, the wait for the frame's deadline in real
// time, and the count of frames left out of the statistics.
void pacing_frame_end();
// A pause ended: the frame in progress gets a whole frame from now, and the idle time is
// what it was before the pause (idle_before).
void resume_pacing(uint32_t idle_before);
// The line start: the line that begins is the frame's last (the run loops then hold the
// clock at "max" CPU speed while the host is ahead of the deadline).
inline void pacing_mark_last_line(bool on_last_line)
{
    pacing.frame_last_line_flag = on_last_line && current_prefs.cpu_speed == -1 && !pacing.deadline_rebase_pending;
}
// The chipset reset: the next frame is left out of the statistics.
void pacing_skip_next_frame();
// The warp switch: 0 off, else the frame rate preference to go back to.
void pacing_set_warp(uint32_t mode);
// The register dump's line on the frame statistics (when frames were counted).
void log_frame_time_average();

// The run loops' last-line rule: answers true while the host time is before frame_deadline,
// so that time reaching the line's end is dropped. A host time more than a second away from
// the deadline re-bases it first.
bool last_line_hold();
// The run loops' clock advance: the chipset clock moves by units, running the event slots
// that fall due on the way, except on the last line of a frame at maximum speed while the
// host is still ahead of the frame's deadline. The CIA bank's access delay and the cycle-exact
// bus use it too.
[[gnu::always_inline]] inline void advance_chipset_clock(uint32_t units)
{
    if (pacing.frame_last_line_flag && event_table[EV_HSYNC].due - cycle_clock <= units && last_line_hold())
        return;
    advance_event_clock(units);
}
// The CPU's waits on the last line's hold: the host waits for frame_deadline (sleeping until
// a fraction of a millisecond is left, as the frame pacing does), so that a wait hands the
// time over to real time instead of spinning on the hold.
void wait_for_frame_deadline();
