// Host timing: a steadily increasing 1 MHz tick from CLOCK_MONOTONIC stands in for both the
// PowerPC time base and timer.device's EClock, so no calibration ever runs.
#pragma once
#include <cstdint>

// The host clock in ticks of timebase_hz, wrapping 32-bit.
uint32_t host_clock_now();
int tb_calibrate();
int host_eclock_init();
uint32_t tb_get_frequency();
uint32_t host_timebase();
// Sleep at least ms milliseconds, or us microseconds, adding the ticks slept to idle_time.
void host_sleep_ms(int ms);
void host_sleep_us(uint32_t us);
void sleep_setup();
void host_init_hook();

// The host's wall-clock time: seconds since 1 January 1970 and microseconds. The clock chip
// and the time-of-day host mode read it through host_wallclock_source (the host's clock
// unless a test replaces it to inject a time).
struct host_wallclock {
    int64_t seconds;
    int32_t microseconds;
};

// Host timing's state: the time base's rate and whether the time base and the EClock are set
// up; the host time spent idle, in ticks (host_sleep_ms, the beam's wait for the frame's
// deadline and the display driver's buffer flip add to it; the frame statistics read it); and
// the wall-clock source.
struct host_timer_state {
    uint32_t timebase_hz;
    uint32_t timebase_ready;
    uint32_t eclock_ready;
    uint32_t idle_time;
    host_wallclock (*host_wallclock_source)();
};
extern host_timer_state host_timer;
