// Real-time pacing: the frame's deadline in host time, the run loops' last-line hold, the
// waits for the deadline (sleeping rather than spinning), the frame end's pacing and the
// frame statistics. Entry points: setup_frame_rate, last_line_hold, wait_for_frame_deadline,
// rebase_frame_deadline, reset_frame_stats, frame_statistics_at, pacing_frame_end,
// resume_pacing, pacing_mark_last_line, pacing_skip_next_frame, pacing_set_warp and
// log_frame_time_average.
#include "pacing.h"

#include "beam.h"
#include "host_drivers.h"
#include "host_timer.h"
#include "host_ui.h"
#include "log.h"
#include "options.h"

pacing_state pacing;

// Signed difference of two readings of the wrapping host clock.
static inline int64_t host_diff(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a - b);
}

// The pacing figures from the frame rate and the refresh-rate override.
static void pacing_figures()
{
    pacing.reported_rate = 0;
    int32_t override = current_prefs.refresh_override;
    if (override != 0) {
        beam_set_frame_rate(static_cast<uint32_t>(override));
        if (current_prefs.gfx_vsync && current_prefs.gfx_fullscreen_amiga) {
            pacing.rate_halved = 1;
            if (override > 85) {
                beam_set_frame_rate(static_cast<uint32_t>(override) >> 1);
                pacing.rate_halved = -1;
            }
        }
    }
    pacing.reported_rate = beam_frame_rate();
    pacing.ticks_per_frame = pacing.warp_mode ? 1 : host_timer.timebase_hz / beam_frame_rate();
    if (pacing.ticks_per_frame == 0)
        pacing.ticks_per_frame = 1;
}

void setup_frame_rate()
{
    pacing_figures();
    if (current_prefs.sound_output > 1)
        host_sound.set_rate(static_cast<int32_t>(beam_frame_rate()));
}

bool last_line_hold()
{
    uint32_t now = host_clock_now();
    int64_t d = host_diff(now, pacing.frame_deadline);
    if (d > static_cast<int64_t>(host_timer.timebase_hz) || d < -static_cast<int64_t>(host_timer.timebase_hz))
        pacing.frame_deadline = now;
    return d < 0;
}

void rebase_frame_deadline()
{
    if (current_prefs.cpu_speed != -1)
        return;
    pacing.deadline_rebase_pending = 1;
    pacing.frame_last_line_flag = 0;
    pacing.frame_deadline = host_clock_now() + pacing.ticks_per_frame;
    log_message("Resetting frame rate hack\n");
}

void reset_frame_stats()
{
    pacing.frame_stats.frame_count = 0;
    pacing.frame_stats.frame_time_sum = 0;
    pacing.frame_stats.skip = 2;
    pacing.frame_stats.last_frame_time = host_clock_now();
    host_timer.idle_time = 0;
}

void log_frame_time_average()
{
    const frame_statistics &s = pacing.frame_stats;
    if (s.frame_count > 0) {
        log_message("Average frame time: %f ms [frames: %d time: %d]\n",
                    static_cast<double>(s.ms_total) / s.frame_count, static_cast<int>(s.frame_count),
                    static_cast<int>(s.ms_total));
    }
}

void frame_stats_figures(uint64_t frame_time_sum, uint32_t idle, int32_t *rate_out, int32_t *load_out)
{
    uint64_t hz = host_timer.timebase_hz != 0 ? host_timer.timebase_hz : 1;
    double load = 1000.0;
    if (idle != 0) {
        load = 1000.0 - static_cast<double>(idle) * 1000.0 / (32.0 * pacing.ticks_per_frame);
        load = load < 0 ? 0 : load > 1000 ? 1000 : load;
    }
    uint64_t tenths = frame_time_sum / 10;
    uint64_t rate = frame_time_sum == 0 ? 0 : tenths == 0 ? 9999 : hz * 32 / tenths;
    if (rate > 9999)
        rate = 9999;
    if (rate > 0 && rate < static_cast<uint64_t>(pacing.reported_rate) * 10)
        load *= static_cast<double>(pacing.reported_rate) * 10.0 / static_cast<double>(rate);
    int32_t load_permille = static_cast<int32_t>(load);
    if (pacing.warp_mode && load_permille < 1000)
        load_permille = 1000;
    *rate_out = static_cast<int32_t>(rate);
    *load_out = load_permille;
}

// The millisecond total is formed from the sum of the durations in host ticks: a sum of
// durations each cut to whole milliseconds would lose half a millisecond a frame.
void frame_statistics_at(uint32_t now)
{
    uint32_t duration = now - pacing.frame_stats.last_frame_time;
    pacing.frame_stats.last_frame_time = now;
    if (pacing.frame_stats.skip != 0)
        return;
    pacing.frame_stats.frame_count++;
    pacing.frame_stats.frame_time_sum += duration;
    pacing.frame_stats.tick_total += duration;
    uint32_t hz = host_timer.timebase_hz != 0 ? host_timer.timebase_hz : 1;
    pacing.frame_stats.ms_total = pacing.frame_stats.tick_total * 1000 / hz;
    if (pacing.frame_stats.frame_count % 32 != 0)
        return;
    int32_t rate, load;
    frame_stats_figures(pacing.frame_stats.frame_time_sum, host_timer.idle_time, &rate, &load);
    host_ui_frame_stats(rate, load);
    host_timer.idle_time = 0;
    pacing.frame_stats.frame_time_sum = 0;
}

// The waits for frame_deadline sleep rather than spin: in steps of 1 ms while more than 2 ms
// are left, then the rest in one step that ends early by the host's usual wake-up delay, and
// only that last part is waited for by reading the clock. So the frame still ends at its
// deadline (a sleep alone ends late by the wake-up delay, and every late frame end pushes the
// next deadline back), and the host spends a fraction of a millisecond awake per frame.
static constexpr int64_t SLEEP_STEPS_UNTIL_MS = 2;
static constexpr int64_t WAKE_UP_MARGIN_US = 200;

// Host ticks of the given microseconds, and back.
static int64_t ticks_of_us(int64_t us)
{
    return us * host_timer.timebase_hz / 1000000;
}

static uint32_t us_of_ticks(int64_t ticks)
{
    return host_timer.timebase_hz == 0 ? 0 : static_cast<uint32_t>(ticks * 1000000 / host_timer.timebase_hz);
}

// Sleeps in 1 ms steps until at most 2 ms are left before frame_deadline (a deadline more
// than a second away either way is moved to now).
static void sleep_until_near_deadline()
{
    const int64_t second = host_timer.timebase_hz;
    const int64_t near = ticks_of_us(SLEEP_STEPS_UNTIL_MS * 1000);
    for (;;) {
        uint32_t now = host_clock_now();
        int64_t d = host_diff(now, pacing.frame_deadline);
        if (d > second || d < -second) {
            pacing.frame_deadline = now;
            d = 0;
        }
        if (d >= -near)
            break;
        host_sleep_ms(1);
    }
}

// Waits for frame_deadline itself: sleeps for the time left but the wake-up margin, then
// reads the clock until the deadline. Answers the host time at which it was reached (a
// deadline more than a second away either way becomes that time); *polling_start is the time
// the clock reading began.
static uint32_t reach_deadline(uint32_t *polling_start)
{
    const int64_t second = host_timer.timebase_hz;
    const int64_t left = -host_diff(host_clock_now(), pacing.frame_deadline);
    const int64_t margin = ticks_of_us(WAKE_UP_MARGIN_US);
    if (left > margin && left <= second)
        host_sleep_us(us_of_ticks(left - margin));
    *polling_start = host_clock_now();
    for (;;) {
        uint32_t e = host_clock_now();
        int64_t d = host_diff(e, pacing.frame_deadline);
        if (d > second || d < -second) {
            pacing.frame_deadline = e;
            return e;
        }
        if (d >= 0)
            return e;
    }
}

void wait_for_frame_deadline()
{
    sleep_until_near_deadline();
    uint32_t polling_start;
    reach_deadline(&polling_start);
}

// Waits for the end of the frame in real time. A late frame is not made up later: the next
// deadline is a frame from the time this one was reached. The sleeps count themselves as idle
// time; the clock reading at the end is counted here.
static void pace_frame()
{
    const prefs_record &p = current_prefs;
    if (p.gfx_vsync && p.gfx_fullscreen_amiga)
        return;
    if (p.cpu_speed == -1) {
        pacing.frame_deadline += pacing.ticks_per_frame;
        uint32_t now = host_clock_now();
        if (host_diff(now, pacing.frame_deadline) > 0 || pacing.deadline_rebase_pending)
            pacing.frame_deadline = now + pacing.ticks_per_frame;
        pacing.deadline_rebase_pending = 0;
        return;
    }
    sleep_until_near_deadline();
    uint32_t polling_start;
    uint32_t e = reach_deadline(&polling_start);
    pacing.frame_deadline = e + pacing.ticks_per_frame;
    host_timer.idle_time += host_clock_now() - polling_start;
}

void pacing_frame_end()
{
    frame_statistics_at(host_clock_now());
    pace_frame();
    if (pacing.frame_stats.skip > 0)
        pacing.frame_stats.skip--;
}

// The time a pause took is no frame's: the frame in progress gets a whole frame from now, its
// length in the statistics starts now, and the pause's sleeps are not counted as idle time.
void resume_pacing(uint32_t idle_before)
{
    const uint32_t now = host_clock_now();
    pacing.frame_deadline = now + pacing.ticks_per_frame;
    pacing.frame_stats.last_frame_time = now;
    host_timer.idle_time = idle_before;
}

void pacing_skip_next_frame()
{
    pacing.frame_stats.skip = 1;
}

void pacing_set_warp(uint32_t mode)
{
    pacing.warp_mode = mode;
}
