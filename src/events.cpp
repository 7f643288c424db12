// The chipset event scheduler: six timed slots on one wrapping clock. The slots' owners give
// their handlers through event_registration objects at program start-up; the scheduler names
// none of them.
// Entry points: setup_event_table (every reset), schedule_next_event (after a slot changes),
// run_due_events, event_set_handler, and advance_event_clock (events.h, inline in the run
// loops).
#include "events.h"

uint32_t cycle_clock;
uint32_t next_event_time;
void (*deferred_work)();
event_slot event_table[EV_MAX];

namespace {

// What each slot's owner registered: its handler and, for a slot that runs from the start,
// the distance from the set-up to its first run.
struct slot_owner {
    void (*handler)();
    uint32_t (*setup_distance)();
};
slot_owner slot_owners[EV_MAX];

} // namespace

void event_set_handler(int slot, void (*handler)(), uint32_t (*setup_distance)())
{
    if (slot < 0 || slot >= EV_MAX)
        return;
    slot_owners[slot] = {handler, setup_distance};
}

// Distance from the clock to a due time. Due times are read in a window around the clock:
// up to EVENT_HORIZON units ahead is the future; anything else is behind the clock (a slot
// armed late, for a time already passed) and counts as due now, at distance 0, instead of
// waiting for the clock to wrap to it.
static inline uint32_t due_distance(uint32_t due)
{
    uint32_t d = due - cycle_clock;
    return d <= EVENT_HORIZON ? d : 0;
}

// The earliest due time of the armed slots, measured from the clock so that a wrap of the
// clock changes nothing. With no slot armed the next event lies as far ahead as the clock
// allows (cycle_clock - 1).
void schedule_next_event()
{
    uint32_t nearest = 0xFFFFFFFFu;
    for (int i = 0; i < EV_MAX; i++) {
        if (event_table[i].active) {
            uint32_t d = due_distance(event_table[i].due);
            if (d < nearest)
                nearest = d;
        }
    }
    next_event_time = cycle_clock + nearest;
}

// Runs, in table order, the armed slots that are due now or overdue.
void run_due_events()
{
    run_deferred_work();
    for (int i = 0; i < EV_MAX; i++) {
        if (event_table[i].active && due_distance(event_table[i].due) == 0)
            event_table[i].handler();
    }
}

// Called at every reset: every slot gets its owner's handler and goes off, then the slots
// that run from the start (the horizontal sync, one line ahead) are armed. Due times of the
// other slots keep their old values.
void setup_event_table()
{
    next_event_time = 0;
    for (int i = 0; i < EV_MAX; i++) {
        event_table[i].active = 0;
        event_table[i].previous = 0;
        event_table[i].handler = slot_owners[i].handler;
    }
    for (int i = 0; i < EV_MAX; i++) {
        if (slot_owners[i].setup_distance != nullptr) {
            event_table[i].active = 1;
            event_table[i].due = cycle_clock + slot_owners[i].setup_distance();
        }
    }
    schedule_next_event();
}
