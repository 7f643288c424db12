// Our own stand-in for the host operating-system interfaces the program takes at start:
// timer.device (EClock and timed waits) and expansion.library (machine information), built on
// POSIX clocks. Tests can make either interface missing to exercise the start-up failure.
#pragma once
#include <cstdint>

struct host_interface {
    const char *name;
    int version;
};

// Set by tests: the next look-up of that interface fails.
struct host_interface_faults {
    bool host_timer_interface_missing;
    bool host_expansion_interface_missing;
};
extern host_interface_faults host_interfaces;

host_interface *host_get_timer_interface();        // "timer.device", "main" version 1
host_interface *host_get_expansion_interface();    // "expansion.library", "main" version 1
void host_drop_interface(host_interface *iface);

// The EClock counter (1 MHz, from CLOCK_MONOTONIC); stores its frequency when asked.
uint64_t timer_read_eclock(uint32_t *frequency);
// Waits at least the given time.
void timer_wait(int seconds, int microseconds);
// The machine-information query: kind 3 means the time base runs at the EClock's rate.
int expansion_machine_kind();
