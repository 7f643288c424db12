// The chipset event scheduler: six timed slots on one wrapping clock.
#pragma once
#include <cstdint>

struct event_slot {
    uint32_t active;
    uint32_t due;
    uint32_t previous;
    void (*handler)();
};

enum {
    EV_HSYNC,
    EV_COPPER,
    EV_AUDIO,
    EV_CIA,
    EV_BLITTER,
    EV_DISK,
    EV_MAX
};

// The furthest ahead of the clock a due time may lie (half the clock's range). A slot armed
// for a time behind the clock (further away than this) is overdue and runs at once.
constexpr uint32_t EVENT_HORIZON = 0x7FFFFFFFu;

extern uint32_t cycle_clock;
extern uint32_t next_event_time;
extern event_slot event_table[EV_MAX];

void schedule_next_event();
void run_due_events();
void setup_event_table();

// Advances the clock by t units, stopping at every due time to run the slots in order. The
// loop body runs only when a due time is reached, so the call costs nothing per instruction.
inline void advance_event_clock(uint32_t t)
{
    while (next_event_time - cycle_clock <= t) {
        t -= next_event_time - cycle_clock;
        cycle_clock = next_event_time;
        run_due_events();
        schedule_next_event();
    }
    cycle_clock += t;
}
