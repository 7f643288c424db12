// Host timing: the 1 MHz tick from CLOCK_MONOTONIC for the time base and the EClock, sleeps,
// and the wall-clock time.
// Entry points: host_clock_now, host_eclock_init and tb_calibrate (start-up), host_sleep_ms,
// host_timer.host_wallclock_source.
#include "host_timer.h"

#include <cerrno>
#include <ctime>

#include "amiga_interfaces.h"
#include "log.h"
#include "options.h"

static host_wallclock host_wallclock_now();

host_timer_state host_timer = {0, 0, 0, 0, host_wallclock_now};

uint32_t host_clock_now()
{
    return static_cast<uint32_t>(timer_read_eclock(nullptr));
}

int tb_calibrate()
{
    if (host_timer.timebase_ready)
        return 1;
    // Machines of kind 3 have an EClock that runs at the time-base rate; ours always does
    // (expansion_machine_kind answers 3), so the time base needs no measuring.
    if (expansion_machine_kind() == 3)
        timer_read_eclock(&host_timer.timebase_hz);
    log_message("Timebase frequency: %.6f MHz\n", host_timer.timebase_hz / 1000000.0);
    host_timer.timebase_ready = 1;
    return 1;
}

int host_eclock_init()
{
    if (!host_timer.eclock_ready) {
        timer_read_eclock(&host_timer.timebase_hz);
        log_message("EClock frequency:%.6f MHz\n", host_timer.timebase_hz / 1000000.0);
        host_timer.eclock_ready = 1;
    }
    return 1;
}

uint32_t tb_get_frequency()
{
    return host_timer.timebase_hz;
}

uint32_t host_timebase()
{
    return host_timer.timebase_hz;
}

static void sleep_counted(int seconds, int microseconds)
{
    uint32_t start = host_clock_now();
    timer_wait(seconds, microseconds);
    host_timer.idle_time += host_clock_now() - start;
}

void host_sleep_ms(int ms)
{
    sleep_counted(ms / 1000, (ms % 1000) * 1000);
}

void host_sleep_us(uint32_t us)
{
    sleep_counted(static_cast<int>(us / 1000000), static_cast<int>(us % 1000000));
}

// Marks in the preferences that the host sleep code is present.
void sleep_setup()
{
    current_prefs.sleep_word = 1;
}

void host_init_hook() {}

static host_wallclock host_wallclock_now()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return host_wallclock{static_cast<int64_t>(ts.tv_sec), static_cast<int32_t>(ts.tv_nsec / 1000)};
}
