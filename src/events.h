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

// The chipset clock counts COLOUR_CLOCK_UNITS event-time units per colour clock (256 per CPU
// cycle); a right shift by COLOUR_CLOCK_SHIFT turns units into colour clocks.
constexpr int COLOUR_CLOCK_SHIFT = 9;
constexpr uint32_t COLOUR_CLOCK_UNITS = 1u << COLOUR_CLOCK_SHIFT;

extern uint32_t cycle_clock;
extern uint32_t next_event_time;
extern event_slot event_table[EV_MAX];

// The slots change only through these: a slot's owner arms it for a due time, disarms it,
// moves the due time of an armed slot, and notes where its interval starts (previous). Other
// files read the table.
inline void event_arm(int slot, uint32_t due)
{
    event_table[slot].active = 1;
    event_table[slot].due = due;
}
inline void event_disarm(int slot) { event_table[slot].active = 0; }
inline void event_move_due(int slot, uint32_t due) { event_table[slot].due = due; }
inline void event_start_interval(int slot) { event_table[slot].previous = cycle_clock; }
// The slot's interval starts again at the clock, its due time as far from it as from the
// interval's start before.
inline void event_restart_interval(int slot)
{
    event_slot &s = event_table[slot];
    s.due += cycle_clock - s.previous;
    s.previous = cycle_clock;
}

void schedule_next_event();
void run_due_events();

// Work a component has left behind the clock (the cycle-exact blitter's colour clocks while
// the CPU spends time on a quiet bus): set by that component, run and cleared before any due
// event and before host code looks at the machine.
extern void (*deferred_work)();
inline void run_deferred_work()
{
    if (void (*work)() = deferred_work) {
        deferred_work = nullptr;
        work();
    }
}
void setup_event_table();

// Makes handler the handler of slot from the next setup_event_table on. With setup_distance
// the slot runs from the start: every set-up arms it that many units ahead. Called through
// event_registration.
void event_set_handler(int slot, void (*handler)(), uint32_t (*setup_distance)() = nullptr);

// The owner of a slot registers its handler once, at program start-up, with one object of
// this type in its own file, so that the scheduler never names a component:
//     static const event_registration copper_event(EV_COPPER, copper_handler);
struct event_registration {
    event_registration(int slot, void (*handler)(), uint32_t (*setup_distance)() = nullptr)
    {
        event_set_handler(slot, handler, setup_distance);
    }
};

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

// Moves the clock on by t units in which no due time falls (the caller has made sure of it):
// no slot runs.
[[gnu::always_inline]] inline void event_clock_pass(uint32_t t) { cycle_clock += t; }

// Work left behind the clock (deferred_work) runs at its own times through
// event_clock_run_behind: the work is handed an event_clock_behind, the clock reads as the
// time last given to its at(), and afterwards the clock stands where it stood before. Nothing
// else may move the clock meanwhile.
class event_clock_behind {
public:
    [[gnu::always_inline]] void at(uint32_t t) const { cycle_clock = t; }

private:
    event_clock_behind() = default;
    template <class Work> friend void event_clock_run_behind(Work &&work);
};
template <class Work> [[gnu::always_inline]] inline void event_clock_run_behind(Work &&work)
{
    const uint32_t kept = cycle_clock;
    work(event_clock_behind{});
    cycle_clock = kept;
}
