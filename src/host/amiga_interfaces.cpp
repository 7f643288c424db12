// The stand-in host interfaces: timer.device and expansion.library on POSIX clocks.
// Entry points: host_get_timer_interface and host_get_expansion_interface (the host entry),
// timer_read_eclock, timer_wait, expansion_machine_kind.
#include "amiga_interfaces.h"

#include <cerrno>
#include <ctime>

// Provides a microsecond clock, timed waits and two static interface records. The look-ups return
// null while their flag here is set, and the records are never freed, so dropping one does
// nothing.
host_interface_faults host_interfaces;

static host_interface timer_interface = {"timer.device", 1};
static host_interface expansion_interface = {"expansion.library", 1};

host_interface *host_get_timer_interface()
{
    return host_interfaces.host_timer_interface_missing ? nullptr : &timer_interface;
}

host_interface *host_get_expansion_interface()
{
    return host_interfaces.host_expansion_interface_missing ? nullptr : &expansion_interface;
}

void host_drop_interface(host_interface *) {}

uint64_t timer_read_eclock(uint32_t *frequency)
{
    if (frequency != nullptr)
        *frequency = 1000000;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole microseconds only: 3 s and 500,000,999 ns give 3,500,000.
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void timer_wait(int seconds, int microseconds)
{
    timespec ts{seconds, static_cast<long>(microseconds) * 1000};
    // nanosleep stores the unslept time back into ts, so a wait interrupted by a signal resumes
    // with the remainder. Other errors end it.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int expansion_machine_kind()
{
    return 3;
}
