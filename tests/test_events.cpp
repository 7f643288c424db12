/*
 * Runs the chipset's event scheduler with recording handlers in place of the real ones and checks
 * which slots run, in what order and at what clock value. A test writes due times into
 * event_table, has schedule_next_event bring next_event_time up to date, then moves cycle_clock
 * with advance_event_clock; the handlers append to calls and call_times, which the test compares.
 * The table, the clock and both lists are globals, so the fixture resets them before a test
 * starts. Times are 32-bit and wrap, so due times are judged by their distance from the clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio.h"
#include "blitter.h"
#include "cia.h"
#include "copper.h"
#include "disk.h"
#include "events.h"
#include "line_handler.h"

namespace {

// Parallel lists: entry i of calls and entry i of call_times describe the same handler run.
std::vector<std::string> calls;
std::vector<uint32_t> call_times;

void record(const char *name)
{
    calls.push_back(name);
    // Read inside the handler, so it shows the clock the scheduler had set for that slot, not the
    // end of the step.
    call_times.push_back(cycle_clock);
}

// The scheduler leaves active as it is, so a one-shot handler must clear its own flag;
// h_audio_periodic below stays armed just by moving its due time.
void h_hsync() { record("hsync"); event_table[EV_HSYNC].active = 0; }
void h_copper() { record("copper"); event_table[EV_COPPER].active = 0; }
void h_audio() { record("audio"); event_table[EV_AUDIO].active = 0; }
void h_cia() { record("cia"); event_table[EV_CIA].active = 0; }
void h_blitter() { record("blitter"); event_table[EV_BLITTER].active = 0; }
void h_disk() { record("disk"); event_table[EV_DISK].active = 0; }

// Slots disarm themselves after one run unless a test re-arms them.
void install_recorders()
{
    event_table[EV_HSYNC].handler = h_hsync;
    event_table[EV_COPPER].handler = h_copper;
    event_table[EV_AUDIO].handler = h_audio;
    event_table[EV_CIA].handler = h_cia;
    event_table[EV_BLITTER].handler = h_blitter;
    event_table[EV_DISK].handler = h_disk;
}

void arm(int slot, uint32_t due)
{
    event_table[slot].active = 1;
    event_table[slot].due = due;
    // next_event_time is a stored value; without this call the clock would still run towards the
    // previous event.
    schedule_next_event();
}

class EventScheduler : public ::testing::Test {
protected:
    void SetUp() override
    {
        cycle_clock = 0;
        // Must come before the lines below: it installs the real handlers and arms the horizontal
        // sync, both of which the fixture then undoes.
        setup_event_table();
        for (auto &s : event_table)
            s.active = 0;
        install_recorders();
        schedule_next_event();
        calls.clear();
        call_times.clear();
    }
};

TEST_F(EventScheduler, SetupArmsOnlyTheHorizontalSyncOneLineAhead)
{
    // A clock other than zero and junk in the slots show which fields the setup writes: due is
    // relative to the clock and is set for the first slot alone.
    cycle_clock = 0x12345678;
    for (auto &s : event_table) {
        s.active = 1;
        s.previous = 77;
        s.due = 5;
    }
    setup_event_table();
    EXPECT_EQ(event_table[EV_HSYNC].active, 1u);
    EXPECT_EQ(event_table[EV_HSYNC].due, 0x12345678u + beam.cck_per_line * 512u);
    for (int i = 1; i < EV_MAX; i++) {
        EXPECT_EQ(event_table[i].active, 0u) << i;
        EXPECT_EQ(event_table[i].due, 5u) << "due times keep their old values";
    }
    for (auto &s : event_table)
        EXPECT_EQ(s.previous, 0u);
    EXPECT_EQ(next_event_time, event_table[EV_HSYNC].due);
    EXPECT_EQ(event_table[EV_HSYNC].handler, &hsync_event_handler);
    EXPECT_EQ(event_table[EV_COPPER].handler, &copper_handler);
    EXPECT_EQ(event_table[EV_CIA].handler, &cia_event_handler);
    EXPECT_EQ(event_table[EV_BLITTER].handler, &blitter_event_handler);
    EXPECT_EQ(event_table[EV_AUDIO].handler, &audio_event_handler);
    EXPECT_EQ(event_table[EV_DISK].handler, &disk_index_event);
}

TEST_F(EventScheduler, AnInstructionShortOfTheDueTimeOnlyAddsToTheClock)
{
    arm(EV_HSYNC, 1000);
    advance_event_clock(999);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(cycle_clock, 999u);
    advance_event_clock(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(call_times[0], 1000u) << "the handler sees the clock exactly at its due time";
    EXPECT_EQ(cycle_clock, 1000u);
}

TEST_F(EventScheduler, ExactlyTheDistanceRunsTheSlotAndTheRestCarriesOn)
{
    arm(EV_HSYNC, 1000);
    // The step is split at the due time: 1000 units up to the handler, then the remaining 500.
    advance_event_clock(1500);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(call_times[0], 1000u);
    EXPECT_EQ(cycle_clock, 1500u);
}

TEST_F(EventScheduler, SlotsDueTogetherRunInTableOrder)
{
    // Armed out of table order, so the result cannot come from the order of arming.
    arm(EV_BLITTER, 300);
    arm(EV_CIA, 300);
    arm(EV_DISK, 300);
    arm(EV_COPPER, 300);
    advance_event_clock(400);
    EXPECT_EQ(calls, (std::vector<std::string>{"copper", "cia", "blitter", "disk"}));
}

TEST_F(EventScheduler, SlotsRunAtTheirOwnDueTimesWithinOneStep)
{
    arm(EV_DISK, 100);
    arm(EV_COPPER, 250);
    arm(EV_AUDIO, 180);
    advance_event_clock(1000);
    EXPECT_EQ(calls, (std::vector<std::string>{"disk", "audio", "copper"}));
    EXPECT_EQ(call_times, (std::vector<uint32_t>{100, 180, 250}));
    EXPECT_EQ(cycle_clock, 1000u);
}

TEST_F(EventScheduler, NoActiveSlotPutsTheNextEventJustBehindTheClock)
{
    cycle_clock = 5000;
    schedule_next_event();
    EXPECT_EQ(next_event_time, 4999u);
    // From 5000 the next event at 4999 is 0xFFFFFFFF units ahead, so this step is the longest that
    // still falls short of it.
    advance_event_clock(0xFFFFFFFEu);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(cycle_clock, 5000u + 0xFFFFFFFEu);
}

TEST_F(EventScheduler, DueTimesAcrossTheWrapOfTheClock)
{
    cycle_clock = 0xFFFFFFF0u;
    arm(EV_CIA, 0x10);
    EXPECT_EQ(next_event_time, 0x10u);
    // From 0xFFFFFFF0 to 0x10 is 0x20 units, so 0x1F stops one short.
    advance_event_clock(0x1F);
    EXPECT_TRUE(calls.empty());
    advance_event_clock(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(call_times[0], 0x10u);
}

TEST_F(EventScheduler, NearestSlotIsChosenByDistanceNotByValue)
{
    // Numerically 0x20 is smaller, but 0xFFFFFFF8 is due first from this clock.
    cycle_clock = 0xFFFFFFF0u;
    arm(EV_COPPER, 0x20);
    arm(EV_BLITTER, 0xFFFFFFF8u);
    EXPECT_EQ(next_event_time, 0xFFFFFFF8u);
    advance_event_clock(0x40);
    EXPECT_EQ(calls, (std::vector<std::string>{"blitter", "copper"}));
}

TEST_F(EventScheduler, ASlotArmedBehindTheClockRunsAtOnceAndOnlyOnce)
{
    const struct {
        uint32_t clock, due;
        bool overdue;
    } cases[] = {
        {1000, 999, true},
        {1000, 0, true},
        {5, 0xFFFFFFF0u, true},                       // behind, across the wrap
        {1000, 1000 - EVENT_HORIZON, true},           // as far behind as a due time can be
        {1000, 1000 + EVENT_HORIZON + 1, true},       // beyond the horizon is behind
        {1000, 1000 + EVENT_HORIZON, false},          // the furthest future due time
        {0xFFFFFFF0u, 0x10, false},                   // ahead, across the wrap
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "clock " << c.clock << " due " << c.due);
        // Empties the lists and disarms the slot left over from the previous case.
        SetUp();
        cycle_clock = c.clock;
        arm(EV_AUDIO, c.due);
        // An overdue slot pulls the next event to the clock itself, never behind it.
        EXPECT_EQ(next_event_time, c.overdue ? c.clock : c.due);
        advance_event_clock(8);
        if (c.overdue) {
            EXPECT_EQ(calls, (std::vector<std::string>{"audio"}));
            EXPECT_EQ(call_times, (std::vector<uint32_t>{c.clock})) << "at the clock it was armed at";
        } else {
            EXPECT_TRUE(calls.empty());
        }
        EXPECT_EQ(cycle_clock, c.clock + 8);
    }
}

void h_audio_periodic()
{
    record("audio");
    // Counts from the old due time, not from the clock, so late periods are made up instead of
    // dropped.
    event_table[EV_AUDIO].due += 40;
    schedule_next_event();
}

TEST_F(EventScheduler, AnOverduePeriodicSlotCatchesUpItsMissedPeriodsAtOnce)
{
    // Due 100 units ago with a period of 40: runs for -100, -60 and -20 now, then at +20.
    event_table[EV_AUDIO].handler = h_audio_periodic;
    cycle_clock = 5000;
    arm(EV_AUDIO, 4900);
    advance_event_clock(30);
    // Due times 4900, 4940 and 4980 all run at 5000; 5020 falls inside the step and 5060 lies
    // beyond its end at 5030.
    EXPECT_EQ(call_times, (std::vector<uint32_t>{5000, 5000, 5000, 5020}));
    EXPECT_EQ(event_table[EV_AUDIO].due, 5060u);
    EXPECT_EQ(cycle_clock, 5030u);
}

void h_hsync_arms_blitter_now()
{
    record("hsync");
    event_table[EV_HSYNC].active = 0;
    event_table[EV_BLITTER].active = 1;
    event_table[EV_BLITTER].due = cycle_clock;
    schedule_next_event();
}

void h_blitter_arms_copper_now()
{
    record("blitter");
    event_table[EV_BLITTER].active = 0;
    event_table[EV_COPPER].active = 1;   // earlier in the order: runs in a second walk
    event_table[EV_COPPER].due = cycle_clock;
    schedule_next_event();
}

TEST_F(EventScheduler, SlotsArmedForNowByAHandlerRunAtTheSameTime)
{
    event_table[EV_HSYNC].handler = h_hsync_arms_blitter_now;
    event_table[EV_BLITTER].handler = h_blitter_arms_copper_now;
    arm(EV_HSYNC, 64);
    advance_event_clock(100);
    EXPECT_EQ(calls, (std::vector<std::string>{"hsync", "blitter", "copper"}));
    EXPECT_EQ(call_times, (std::vector<uint32_t>{64, 64, 64}));
    EXPECT_EQ(cycle_clock, 100u);
}

TEST_F(EventScheduler, RunDueEventsWalksTheArmedSlotsDueNowOrOverdue)
{
    // The slots are set by hand and the walk is called directly, without next_event_time. CIA is
    // one unit early, audio is due but not active, and the blitter is at the furthest future time.
    cycle_clock = 50;
    event_table[EV_COPPER].active = 1;
    event_table[EV_COPPER].due = 50;
    event_table[EV_CIA].active = 1;
    event_table[EV_CIA].due = 51;
    event_table[EV_AUDIO].active = 0;
    event_table[EV_AUDIO].due = 50;
    event_table[EV_BLITTER].active = 1;
    event_table[EV_BLITTER].due = 50 + EVENT_HORIZON;
    event_table[EV_DISK].active = 1;
    event_table[EV_DISK].due = 49;
    run_due_events();
    EXPECT_EQ(calls, (std::vector<std::string>{"copper", "disk"}));
}

void h_hsync_periodic()
{
    record("hsync");
    event_table[EV_HSYNC].due += 227 * 512;
    schedule_next_event();
}

TEST_F(EventScheduler, ARearmingSlotRunsOncePerPeriodOverManySteps)
{
    event_table[EV_HSYNC].handler = h_hsync_periodic;
    arm(EV_HSYNC, 227 * 512);
    // 4540 steps of 256 units make 1162240, which is ten lines of 116224, so the last step lands
    // exactly on the tenth due time.
    for (int i = 0; i < 227 * 2 * 10; i++)
        advance_event_clock(256);   // one CPU cycle at a time: ten lines
    ASSERT_EQ(calls.size(), 10u);
    for (size_t i = 0; i < call_times.size(); i++)
        EXPECT_EQ(call_times[i], (i + 1) * 227u * 512u);
}

}  // namespace
