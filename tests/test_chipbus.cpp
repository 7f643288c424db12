// The cycle-exact CPU bus: which colour clock a CPU access takes on a line with refresh,
// copper, bitplane and other DMA, the time it spends, step_cycle_exact's colour clocks with
// the copper brought along, and the last line's hold while the host is ahead of real time.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "bitplanes.h"
#include "blitter.h"
#include "chipbus.h"
#include "chipset_calls_fixture.h"
#include "chipset_fixture.h"
#include "copper.h"
#include "custom.h"
#include "events.h"
#include "host_timer.h"
#include "line_handler.h"
#include "newcpu.h"
#include "options.h"
#include "support.h"

namespace {

constexpr uint32_t DATA = 0x3000;

class ChipBus : public ChipsetMachine {
protected:
    void SetUp() override
    {
        ChipsetMachine::SetUp();
        chip_start_up_once();
        fresh_display(0);
        blt.blitter_state = 0;
        current_prefs.cpu_cycle_exact = pending_prefs.cpu_cycle_exact = 1;
        chip_bus.cpu_wait_count = 0;
        // A line start: the line end cleared the map and marked the refresh slots.
        run_to_line(0x20);
    }
    void TearDown() override
    {
        current_prefs.cpu_cycle_exact = pending_prefs.cpu_cycle_exact = 0;
        pacing.frame_last_line_flag = 0;
        ChipsetMachine::TearDown();
    }
    // The copper list started at 0x2000 by the CPU's COPJMP1 at colour clock h, copper DMA on.
    static void start_copper(std::initializer_list<uint16_t> list, int h)
    {
        uint32_t a = 0x2000;
        for (uint16_t w : list) {
            put_word(a, w);
            a += 2;
        }
        put_long(0xDFF080, 0x2000);
        put_word(0xDFF096, 0x8280);
        beam_to(h);
        put_word(0xDFF088, 0);
    }
    // The colour clocks of the current line the CPU took.
    static std::vector<int> cpu_slots() { return slots_marked(0x40); }
};

TEST_F(ChipBus, TheLineStartsWithTheRefreshSlotsMarked)
{
    ASSERT_EQ(current_hpos(), 0);
    for (int h = 0; h < LINE_DMA_SLOTS; h++)
        EXPECT_EQ(chip_bus.line_dma_slots[h], h == 1 || h == 3 || h == 5 || h == 7 ? 0x01 : 0x00) << h;
}

// Each access starts at a colour clock of the line, looks at the next ones in turn and takes
// the first that is free; one more colour clock passes after it.
TEST_F(ChipBus, AccessesWaitPastTheRefreshSlots)
{
    const struct {
        int start;   // hpos before the access
        int taken;   // the colour clock the CPU got
    } cases[] = {
        {0, 2}, {1, 2}, {2, 4}, {3, 4}, {4, 6}, {6, 8}, {7, 8}, {8, 9}, {0x40, 0x41},
    };
    for (int kind = 0; kind < 3; kind++) {
        for (const auto &c : cases) {
            run_to_line(static_cast<uint32_t>(beam.vpos + 1));
            beam_to(c.start);
            put_word(DATA, 0xA55A);
            uint32_t before = cycle_clock;
            if (kind == 0)
                EXPECT_EQ(cpu_chip_read_wait(DATA, 1), 0xA55Au);
            else if (kind == 1)
                cpu_chip_write_wait(DATA + 1, 0, 0x33);
            else
                EXPECT_EQ(cpu_chip_read_wait(0, -1), 0u);
            EXPECT_EQ(get_word(DATA), kind == 1 ? 0xA533u : 0xA55Au);
            EXPECT_EQ(cpu_slots(), std::vector<int>{c.taken}) << "start " << c.start << " kind " << kind;
            EXPECT_EQ(cycle_clock - before, static_cast<uint32_t>(c.taken + 1 - c.start) * 512)
                << "start " << c.start << " kind " << kind;
            EXPECT_EQ(chip_bus.cpu_wait_count, 0);
        }
    }
}

// Slots another DMA user marked (the copper at every second colour clock, sprites, disk,
// audio) hold the CPU back the same way.
TEST_F(ChipBus, MarkedSlotsLeaveTheCpuTheFreeOnesBetween)
{
    for (uint8_t mark : {0x02, 0x04, 0x10, 0x20}) {
        run_to_line(static_cast<uint32_t>(beam.vpos + 1));
        beam_to(0x20);
        for (int h = 0x20; h < 0x40; h += 2)
            chip_bus.line_dma_slots[h] = mark;
        for (int k = 0; k < 4; k++)
            cpu_chip_read_wait(DATA, 1);
        EXPECT_EQ(cpu_slots(), (std::vector<int>{0x21, 0x23, 0x25, 0x27})) << int{mark};
        EXPECT_EQ(current_hpos(), 0x28) << int{mark};
    }
}

// Six lores planes leave two colour clocks of every eight to the CPU inside the fetch.
TEST_F(ChipBus, BitplaneFetchHoldsTheCpuBack)
{
    put_word(0xDFF100, 0x6200);
    for (int k = 0; k < 6; k++)
        put_long(0xDFF0E0 + 4 * static_cast<uint32_t>(k), 0x10000 + 0x1000 * static_cast<uint32_t>(k));
    put_word(0xDFF096, 0x8300);
    run_to_line(0x41);
    beam_to(0x40);
    for (int k = 0; k < 4; k++)
        cpu_chip_read_wait(DATA, 1);
    // The pattern from 0x38 is free, 4, 6, 2, free, 3, 5, 1.
    EXPECT_EQ(cpu_slots(), (std::vector<int>{0x44, 0x48, 0x4C, 0x50}));
    for (int h : cpu_slots())
        EXPECT_EQ(bitplane_slot_owner(h), 0) << h;
}

TEST_F(ChipBus, StepCycleExactSpendsWholeColourClocksWithTheCopperAlong)
{
    // MOVEs to COLOR00 from colour clock 0x10.
    start_copper({0x0180, 0x0111, 0x0180, 0x0222, 0x0180, 0x0333, 0x0180, 0x0444, 0xFFFF, 0xFFFE}, 0x10);
    uint32_t start = cycle_clock;
    const struct {
        int32_t units;
        uint32_t spent;
    } cases[] = {{0, 0}, {-0x400, 0}, {INT32_MIN, 0}, {1, 512}, {0x200, 512}, {0x201, 1024}, {0x400, 1024}};
    for (const auto &c : cases) {
        uint32_t before = cycle_clock;
        step_cycle_exact(c.units);
        EXPECT_EQ(cycle_clock - before, c.spent) << c.units;
    }
    // Every colour clock brought the copper up to the beam: its fetches are marked up to it.
    int h = current_hpos();
    EXPECT_EQ(cycle_clock - start, 3072u);
    int last_fetch = -1;
    for (int c = 0; c < LINE_DMA_SLOTS; c++) {
        if (chip_bus.line_dma_slots[c] & 0x10)
            last_fetch = c;
    }
    EXPECT_GT(last_fetch, 0x10);
    EXPECT_LE(last_fetch, h);
    EXPECT_GE(cop_state.hpos, h);
}

// A copper asleep on a WAIT is woken and run by the step itself.
TEST_F(ChipBus, StepCycleExactRunsAWaitingCopper)
{
    start_copper({0x2041, 0xFFFE, 0x0180, 0x0F00, 0xFFFF, 0xFFFE}, 0x04);
    step_cycle_exact(0x200 * 0x30);
    EXPECT_LT(cop_state.ip, 0x2008u) << "still waiting at 0x34";
    step_cycle_exact(0x200 * 0x30);
    EXPECT_GE(cop_state.ip, 0x2008u) << "the MOVE after the WAIT is done";
    EXPECT_FALSE(event_table[EV_COPPER].active);
}

// On the frame's last line at "max" speed, while the host is ahead of the frame's deadline,
// CPU time passes without the beam moving.
TEST_F(ChipBus, LastLineHoldsTheClockWhileTheHostIsAhead)
{
    beam_to(static_cast<int>(beam.cck_per_line) - 1);
    pacing.frame_last_line_flag = 1;
    pacing.frame_deadline = host_clock_now() + host_timer.timebase_hz / 2;
    uint32_t before = cycle_clock;
    step_cycle_exact(0x400);
    EXPECT_EQ(cycle_clock, before);
    // Once real time has caught up the clock moves again.
    pacing.frame_deadline = host_clock_now() - 1;
    step_cycle_exact(0x200);
    EXPECT_EQ(current_hpos(), 0);
}

// A quit, reset or break waiting to be acted on ends the wait for a slot: the access takes the
// colour clock it has reached, busy or not, and costs its two colour clocks. Without one it
// waits for the first free slot.
TEST_F(ChipBus, AWaitingAccessGivesWayToAPendingRequest)
{
    const struct {
        const char *what;
        int32_t quit;
        uint32_t flags, asked;
        int taken;
    } cases[] = {
        {"no request", QUIT_STATE_RUNNING, 0, 0, 0x51},
        {"quit asked", QUIT_REQUESTED, 0, 0, 0x41},
        {"hard reset to be acted on", HARD_RESET_NOW, RUN_LOOP_BREAK, 0, 0x41},
        {"break key", QUIT_STATE_RUNNING, 0, RUN_LOOP_BREAK, 0x41},
        {"break bit", QUIT_STATE_RUNNING, RUN_LOOP_BREAK, 0, 0x41},
    };
    for (const auto &c : cases) {
        run_to_line(static_cast<uint32_t>(beam.vpos + 1));
        beam_to(0x40);
        for (int h = 0x41; h <= 0x50; h++)
            chip_bus.line_dma_slots[h] = 0x10;
        emulator.quit_state = c.quit;
        m68k.special_flags = c.flags;
        cpu_loop.special_flag_requests = c.asked;
        uint32_t before = cycle_clock;
        cpu_chip_read_wait(DATA, 1);
        EXPECT_EQ(cpu_slots(), std::vector<int>{c.taken}) << c.what;
        EXPECT_EQ(cycle_clock - before, static_cast<uint32_t>(c.taken + 1 - 0x40) * 512) << c.what;
        EXPECT_EQ(cpu_loop.special_flag_requests.load(), c.asked) << "left for the run loop: " << c.what;
        emulator.quit_state = QUIT_STATE_RUNNING;
        m68k.special_flags = 0;
        cpu_loop.special_flag_requests = 0;
    }
}

// On the last line's hold an access that finds its slot busy does not spin: the host sleeps
// until the frame's deadline, then the beam moves on to a free slot of the next line.
TEST_F(ChipBus, ABusyAccessOnTheLastLineHoldSleepsUntilTheDeadline)
{
    beam_to(static_cast<int>(beam.cck_per_line) - 1);
    chip_bus.line_dma_slots[beam.cck_per_line - 1] = 0x10;
    pacing.frame_last_line_flag = 1;
    pacing.frame_deadline = host_clock_now() + host_timer.timebase_hz / 10;
    HostTimeSpent spent;
    cpu_chip_read_wait(DATA, 1);
    EXPECT_GE(spent.wall_seconds(), 0.095);
    EXPECT_LT(spent.cpu_seconds(), 0.04) << "spun on the hold";
    EXPECT_EQ(cpu_slots(), std::vector<int>{0}) << "the first colour clock of the next line";
    EXPECT_EQ(current_hpos(), 1);
}

// With HTOTAL 0xFF a line has 256 colour clocks: an access at the line's last colour clock
// (the map's last byte) ends at the next line's start, whose map it then finds.
TEST_F(ChipBus, LongestLineUsesTheWholeMap)
{
    fresh_display(CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE);
    put_word(0xDFF1C0, 0xFF);
    put_word(0xDFF1C8, 0x137);
    put_word(0xDFF1CA, 27);
    put_word(0xDFF1DC, 0x0080);
    init_beam_timing();
    run_to_line(static_cast<uint32_t>(beam.vpos + 1));
    run_to_line(static_cast<uint32_t>(beam.vpos + 1));
    uint32_t line = beam.vpos;
    ASSERT_EQ(beam.cck_per_line, 256u);
    beam_to(254);
    uint32_t before = cycle_clock;
    cpu_chip_read_wait(DATA, 1);
    EXPECT_EQ(cycle_clock - before, 1024u);
    EXPECT_EQ(current_hpos(), 0);
    EXPECT_EQ(beam.vpos, line + 1);
    for (int k = 0; k < 3; k++)
        cpu_chip_read_wait(DATA, 1);
    EXPECT_EQ(beam.vpos, line + 1);
    EXPECT_EQ(cpu_slots(), (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(current_hpos(), 7);
}

} // namespace

// ==== On the whole chipset, its host display calls recorded (chipset_calls_fixture.h) ====

namespace {

using ChipBusLines = ChipsetCalls;

TEST_F(ChipBusLines, CycleExactLinesStepTheBlitterAndMarkTheRefreshSlots)
{
    current_prefs.blitter_cycle_exact = 1;
    run_to_line_end();
    calls.clear();
    chip_bus.line_dma_slots[20] = 0x40;
    run_to_line_end();
    // The blitter's line step does nothing without the cycle-exact blitter; the slot map shows
    // the line's cycle-exact work: cleared, with the refresh slots marked.
    for (int slot = 0; slot < 12; slot++)
        EXPECT_EQ(chip_bus.line_dma_slots[slot], (slot & 1) && slot <= 7 ? 0x01 : 0x00) << slot;
    EXPECT_EQ(chip_bus.line_dma_slots[20], 0);
}

}   // namespace
