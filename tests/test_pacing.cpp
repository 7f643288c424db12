// The pacing of frames to the host's clock on the whole chipset: the frame rate's figures,
// the frame deadline (waited for asleep, re-based when far away, moved at maximum speed, left
// to the host's vertical sync), the last-line flag and hold, and the frame statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "chipset_calls_fixture.h"
#include "custom.h"
#include "host_timer.h"
#include "host_ui.h"
#include "line_handler.h"
#include "support.h"

namespace {

// The machine's own pacing set-up, as the other whole-chipset tests have it.
using LastLineFlag = ChipsetCalls;
using FrameStatistics = ChipsetCalls;

// Paced to the host's clock at the chipset's own rate, without vertical sync or warp.
class FramePacing : public ChipsetCalls {
protected:
    void SetUp() override
    {
        ChipsetCalls::SetUp();
        // Both records alike: the frame end's display settings check takes a differing
        // pending value over (and reopens the host screen).
        current_prefs.gfx_vsync = pending_prefs.gfx_vsync = 0;
        current_prefs.gfx_fullscreen_amiga = pending_prefs.gfx_fullscreen_amiga = 0;
        current_prefs.cpu_speed = pending_prefs.cpu_speed = 0;
        pacing.warp_mode = 0;
        init_beam_timing();
    }
    void TearDown() override
    {
        pacing.warp_mode = 0;
        current_prefs.cpu_speed = 0;
        ChipsetCalls::TearDown();
    }
};

TEST_F(FramePacing, FiguresFollowTheRateAndWarp)
{
    EXPECT_EQ(pacing.ticks_per_frame, host_timer.timebase_hz / 50);
    EXPECT_EQ(pacing.reported_rate, 50u);
    pacing.warp_mode = 1;
    setup_frame_rate();
    EXPECT_EQ(pacing.ticks_per_frame, 1u);
    pacing.warp_mode = 0;
    setup_frame_rate();
    EXPECT_EQ(pacing.ticks_per_frame, host_timer.timebase_hz / 50);
}

TEST_F(FramePacing, ADeadlineFarAwayIsRebasedInsteadOfWaitedFor)
{
    // Three seconds ahead: the frame end would wait that long without the re-base.
    pacing.frame_deadline = host_clock_now() + 3 * host_timer.timebase_hz;
    run_to_frame_end();
    const int32_t left = static_cast<int32_t>(pacing.frame_deadline - host_clock_now());
    EXPECT_GT(left, 0);
    EXPECT_LE(left, static_cast<int32_t>(pacing.ticks_per_frame));
    // Three seconds behind: no racing to catch up either.
    pacing.frame_deadline = host_clock_now() - 3 * host_timer.timebase_hz;
    run_to_frame_end();
    const int32_t left2 = static_cast<int32_t>(pacing.frame_deadline - host_clock_now());
    EXPECT_GT(left2, 0);
    EXPECT_LE(left2, static_cast<int32_t>(pacing.ticks_per_frame));
}

TEST_F(FramePacing, MaximumSpeedMovesTheDeadlineAndFlagsTheLastLine)
{
    current_prefs.cpu_speed = pending_prefs.cpu_speed = -1;
    init_beam_timing();
    const uint32_t now = host_clock_now();
    pacing.frame_deadline = now + 10 * pacing.ticks_per_frame;
    pacing.deadline_rebase_pending = 0;
    run_to_frame_end();
    EXPECT_EQ(pacing.frame_deadline, now + 11 * pacing.ticks_per_frame) << "the deadline only moves on by one frame";
    pacing.frame_deadline = host_clock_now() - 5 * pacing.ticks_per_frame;   // late: re-based from now
    run_to_frame_end();
    EXPECT_LE(static_cast<int32_t>(pacing.frame_deadline - host_clock_now()), static_cast<int32_t>(pacing.ticks_per_frame));
    EXPECT_GE(static_cast<int32_t>(pacing.frame_deadline - host_clock_now()), 0);

    // The flag is up only during the last line; a re-base keeps it down until the next frame end.
    uint32_t flagged = 0;
    for (uint32_t line = 0; line < beam.lines_per_frame; line++) {
        if (pacing.frame_last_line_flag != 0) {
            flagged++;
            EXPECT_EQ(beam.vpos + 1, beam.lines_per_frame);
        }
        run_to_line_end();
    }
    EXPECT_EQ(flagged, 1u);
    LogCapture log;
    rebase_frame_deadline();
    EXPECT_NE(log.text().find("Resetting frame rate hack\n"), std::string::npos);
    EXPECT_EQ(pacing.deadline_rebase_pending, 1u);
    EXPECT_EQ(pacing.frame_last_line_flag, 0u);
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    EXPECT_EQ(pacing.frame_last_line_flag, 0u);
    run_to_line_end();
    EXPECT_EQ(pacing.deadline_rebase_pending, 0u);
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    EXPECT_EQ(pacing.frame_last_line_flag, 1u);
}

TEST_F(FramePacing, RebaseOnlyAtMaximumSpeed)
{
    current_prefs.cpu_speed = 0;
    pacing.deadline_rebase_pending = 0;
    LogCapture log;
    rebase_frame_deadline();
    EXPECT_EQ(pacing.deadline_rebase_pending, 0u);
    EXPECT_EQ(log.text().find("Resetting"), std::string::npos);
}

// A paced frame end waits for its deadline asleep: it ends at the deadline, not before, the
// next deadline is a frame from then, and the wait counts once as idle time.
TEST_F(FramePacing, AFrameEndSleepsUntilItsDeadline)
{
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    host_timer.idle_time = 0;
    const uint32_t start = host_clock_now();
    const uint32_t deadline = start + host_timer.timebase_hz / 20;
    pacing.frame_deadline = deadline;
    HostTimeSpent spent;
    run_to_line_end();
    const uint32_t end = host_clock_now();
    ASSERT_EQ(beam.vpos, 0u);
    EXPECT_GE(static_cast<int32_t>(end - deadline), 0) << "ended before the deadline";
    const int32_t next = static_cast<int32_t>(pacing.frame_deadline - end);
    EXPECT_LE(next, static_cast<int32_t>(pacing.ticks_per_frame));
    EXPECT_GT(next, static_cast<int32_t>(pacing.ticks_per_frame - host_timer.timebase_hz / 100));
    EXPECT_GE(host_timer.idle_time, deadline - start - host_timer.timebase_hz / 100) << "the wait is idle time";
    EXPECT_LE(host_timer.idle_time, end - start) << "counted twice";
    EXPECT_LT(spent.cpu_seconds(), 0.02);
}

// The last two milliseconds before a deadline, where a wait used to read the clock until it
// was reached, are slept too but for a fraction of a millisecond, and the deadline is still met.
TEST_F(FramePacing, TheLastMillisecondsBeforeADeadlineAreSleptNotSpun)
{
    constexpr int WAITS = 50;
    std::vector<int32_t> late;
    HostTimeSpent spent;
    for (int i = 0; i < WAITS; i++) {
        const uint32_t deadline = host_clock_now() + host_timer.timebase_hz / 500;
        pacing.frame_deadline = deadline;
        wait_for_frame_deadline();
        late.push_back(static_cast<int32_t>(host_clock_now() - deadline));
    }
    EXPECT_LT(spent.cpu_seconds(), 0.5 * spent.wall_seconds()) << "spun on the clock";
    std::sort(late.begin(), late.end());
    EXPECT_GE(late.front(), 0) << "a wait ended before its deadline";
    EXPECT_LT(late[WAITS / 2], static_cast<int32_t>(host_timer.timebase_hz / 2000)) << "the median wait ended late";
}

// At maximum speed the last-line flag is up during a frame's last line alone: the last line
// of a short frame, the extra line of a long one. At the paced speed it stays down.
TEST_F(LastLineFlag, OnlyOnTheLastLineAtMaximumSpeed)
{
    const struct {
        uint16_t long_frame;
        int frames;
    } cases[] = {{0, 2}, {0x8000, 1}};
    for (const auto &c : cases) {
        current_prefs.cpu_speed = pending_prefs.cpu_speed = -1;
        chipset_reset();
        pacing.deadline_rebase_pending = 0;
        beam.long_frame = c.long_frame;
        const uint32_t last = beam.lines_per_frame - (c.long_frame != 0 ? 0 : 1);
        for (int frame = 0; frame < c.frames; frame++) {
            int flagged = 0;
            do {
                EXPECT_EQ(pacing.frame_last_line_flag, beam.vpos == last ? 1u : 0u)
                    << "line " << beam.vpos << " long " << c.long_frame;
                flagged += pacing.frame_last_line_flag != 0;
                run_to_line_end();
            } while (beam.vpos != 0);
            EXPECT_EQ(flagged, 1) << "long " << c.long_frame;
            EXPECT_EQ(pacing.frame_last_line_flag, 0u) << "long " << c.long_frame;
        }
    }
    current_prefs.cpu_speed = pending_prefs.cpu_speed = 0;
    run_to_line_end();
    EXPECT_EQ(pacing.frame_last_line_flag, 0u);
    beam.long_frame = 0;
}

// The frame rate and the host load from the summed frame ticks and the idle time, for host
// clocks slow and fast.
TEST_F(FrameStatistics, FiguresStayDefined)
{
    const struct {
        const char *what;
        uint32_t hz;
        uint64_t sum;
        uint32_t idle;
        uint32_t warp;
        int32_t rate, load;
    } cases[] = {
        {"no time counted", 1000000, 0, 0, 0, 0, 1000},
        {"a sum below ten ticks", 1000000, 5, 0, 0, 9999, 1000},
        {"a huge rate is capped", 1000000, 32, 0, 0, 9999, 1000},
        {"50 frames per second, never idle", 1000000, 640000, 0, 0, 500, 1000},
        {"50 frames per second, half idle", 1000000, 640000, 320000, 0, 500, 500},
        {"25 frames per second: the load scales up", 1000000, 1280000, 0, 0, 250, 2000},
        {"25 frames per second, idle a quarter of the time", 1000000, 1280000, 320000, 0, 250, 1000},
        {"a fast host clock: no 32-bit overflow", 200000000, 128000000, 0, 0, 500, 1000},
        {"idle beyond the frame time", 1000000, 640000, 5000000, 0, 500, 0},
        {"idle beyond the frame time clamps at 0", 1000000, 640000, 1000000, 0, 500, 0},
        {"warp reports a full load", 1000000, 640000, 320000, 1, 500, 1000},
    };
    const uint32_t hz = host_timer.timebase_hz;
    for (const auto &c : cases) {
        host_timer.timebase_hz = c.hz;
        pacing.warp_mode = c.warp;
        pacing.reported_rate = 50;
        pacing.ticks_per_frame = c.hz / 50;
        int32_t rate = -1, load = -1;
        frame_stats_figures(c.sum, c.idle, &rate, &load);
        EXPECT_EQ(rate, c.rate) << c.what;
        EXPECT_EQ(load, c.load) << c.what;
    }
    host_timer.timebase_hz = hz;
    pacing.warp_mode = 0;
    init_beam_timing();
}

TEST_F(FrameStatistics, CountFromTheSecondFrameAfterAReset)
{
    reset_frame_stats();
    chipset_reset();   // stats_skip 1
    EXPECT_EQ(pacing.frame_stats.skip, 1);
    run_to_frame_end();
    EXPECT_EQ(pacing.frame_stats.frame_count, 0u);
    EXPECT_EQ(pacing.frame_stats.skip, 0);
    run_to_frame_end();
    EXPECT_EQ(pacing.frame_stats.frame_count, 1u);
    ui_status.frame_rate = -1;
    for (int i = 0; i < 31; i++)
        run_to_frame_end();
    EXPECT_EQ(pacing.frame_stats.frame_count, 32u);
    EXPECT_NE(ui_status.frame_rate, -1) << "the figures go out on the 32nd counted frame";
    EXPECT_EQ(pacing.frame_stats.frame_time_sum, 0u);
    EXPECT_EQ(host_timer.idle_time, 0u);
}

TEST_F(FramePacing, HostVsyncPacesAndTheLastLineHoldRebases)
{
    current_prefs.gfx_vsync = pending_prefs.gfx_vsync = 1;
    current_prefs.gfx_fullscreen_amiga = pending_prefs.gfx_fullscreen_amiga = 1;
    pacing.frame_deadline = host_clock_now() + 3 * host_timer.timebase_hz;
    const uint32_t deadline = pacing.frame_deadline;
    run_to_frame_end();
    EXPECT_EQ(pacing.frame_deadline, deadline) << "the display's vertical sync paces, the deadline stays";
    current_prefs.gfx_vsync = pending_prefs.gfx_vsync = 0;
    current_prefs.gfx_fullscreen_amiga = pending_prefs.gfx_fullscreen_amiga = 0;
    // The run loops' hold: a deadline more than a second away is re-based to now.
    pacing.frame_deadline = host_clock_now() + 3 * host_timer.timebase_hz;
    last_line_hold();
    EXPECT_LE(static_cast<int32_t>(host_clock_now() - pacing.frame_deadline), static_cast<int32_t>(host_timer.timebase_hz / 10));
    EXPECT_GE(static_cast<int32_t>(host_clock_now() - pacing.frame_deadline), 0);
    // A deadline just ahead holds; one just behind lets time run.
    pacing.frame_deadline = host_clock_now() + host_timer.timebase_hz / 2;
    EXPECT_TRUE(last_line_hold());
    pacing.frame_deadline = host_clock_now() - 10;
    EXPECT_FALSE(last_line_hold());
}

}   // namespace
