#include "events.h"

#include "audio.h"
#include "blitter.h"
#include "cia.h"
#include "copper.h"
#include "custom_beam.h"
#include "disk.h"

uint32_t cycle_clock;
uint32_t next_event_time;
event_slot event_table[EV_MAX];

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
    for (int i = 0; i < EV_MAX; i++) {
        if (event_table[i].active && due_distance(event_table[i].due) == 0)
            event_table[i].handler();
    }
}

// Called at every reset: all slots off, then the horizontal sync armed one line ahead.
// Due times of the other slots keep their old values.
void setup_event_table()
{
    next_event_time = 0;
    for (int i = 0; i < EV_MAX; i++) {
        event_table[i].active = 0;
        event_table[i].previous = 0;
    }
    event_table[EV_HSYNC].handler = hsync_event_handler;
    event_table[EV_COPPER].handler = copper_handler;
    event_table[EV_AUDIO].handler = audio_event_handler;
    event_table[EV_CIA].handler = cia_event_handler;
    event_table[EV_BLITTER].handler = blitter_event_handler;
    event_table[EV_DISK].handler = disk_index_event;

    event_table[EV_HSYNC].active = 1;
    event_table[EV_HSYNC].due = cycle_clock + beam.cck_per_line * 512u;
    schedule_next_event();
}
