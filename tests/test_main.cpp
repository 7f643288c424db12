/*
 * Checks the quit and reset requests, the restart settings, the clamping of display sizes and the
 * version banner. The request tests write to the global emulator object, so each of them puts
 * quit_state back to running at its end, and the restart test puts restart_mode back as well. The
 * clamp test builds a fresh prefs_record for every case, and the banner test needs a child process
 * because the function it calls exits.
 */
#include <gtest/gtest.h>

#include "main.h"
#include "missing.h"
#include "options.h"

struct RequestCase {
    int32_t before;
    const char *request;   // "reset", "hard", "quit"
    int32_t after;
};

TEST(Requests, PendingRequestsWinOverResetsAndQuitOverridesAll)
{
    // A reset request takes effect only from the running state: a pending hard reset is not
    // weakened by a soft one, and RESET_NOW stays as it is. Quit replaces a pending reset.
    const RequestCase cases[] = {
        {QUIT_STATE_RUNNING, "reset", RESET_REQUESTED},
        {QUIT_STATE_RUNNING, "hard", HARD_RESET_REQUESTED},
        {HARD_RESET_REQUESTED, "reset", HARD_RESET_REQUESTED},
        {QUIT_REQUESTED, "reset", QUIT_REQUESTED},
        {QUIT_REQUESTED, "hard", QUIT_REQUESTED},
        {RESET_REQUESTED, "quit", QUIT_REQUESTED},
        {QUIT_STATE_RUNNING, "quit", QUIT_REQUESTED},
        {RESET_NOW, "reset", RESET_NOW},
    };
    for (const auto &c : cases) {
        emulator.quit_state = c.before;
        if (std::string(c.request) == "reset")
            request_reset(0);
        else if (std::string(c.request) == "hard")
            request_reset(1);
        else
            request_quit();
        EXPECT_EQ(emulator.quit_state, c.after) << c.before << " " << c.request;
    }
    emulator.quit_state = QUIT_STATE_RUNNING;
}

TEST(Requests, RestartStoresModeAndName)
{
    emulator.quit_state = QUIT_STATE_RUNNING;
    request_restart(0, "other.cfg");
    EXPECT_EQ(emulator.quit_state, QUIT_REQUESTED);
    EXPECT_EQ(emulator.restart_mode, RESTART_WITHOUT_FRONT_END);
    EXPECT_STREQ(emulator.restart_config_name, "other.cfg");
    // A null name must clear the stored one, so "other.cfg" gives way to an empty string.
    request_restart(1, nullptr);
    EXPECT_EQ(emulator.restart_mode, RESTART_AS_CONFIGURED);
    EXPECT_STREQ(emulator.restart_config_name, "");
    request_restart(-1, nullptr);
    EXPECT_EQ(emulator.restart_mode, RESTART_WITH_FRONT_END);
    emulator.quit_state = QUIT_STATE_RUNNING;
    emulator.restart_mode = RESTART_NONE;
}

TEST(DisplaySizes, ClampRaisesMinimaRoundsWidthAndCapsBoth)
{
    // Widths round up to a multiple of 8, so 321 becomes 328, and heights are held between 200 and
    // 1280. Rounding 65529 up would give 65536, so it stops at 65528.
    struct Case {
        int32_t w, h, want_w, want_h;
    } cases[] = {
        {100, 100, 320, 200}, {321, 240, 328, 240}, {640, 2000, 640, 1280},
        {4000, 200, 4000, 200}, {1000, 100, 1000, 200}, {328, 1280, 328, 1280},
        // Widths beyond what SDL's 16-bit sizes hold stop at the widest multiple of 8 below 65536.
        {60000, 1280, 60000, 1280}, {65521, 1280, 65528, 1280}, {65528, 1280, 65528, 1280},
        {65529, 200, 65528, 200}, {INT32_MAX, 1280, 65528, 1280}, {INT32_MIN, 100, 320, 200},
    };
    for (const auto &c : cases) {
        prefs_record *p = new prefs_record{};
        p->gfx_width_fullscreen = c.w;
        p->gfx_height_fullscreen = c.h;
        p->gfx_width_windowed = c.w;
        p->gfx_height_windowed = c.h;
        clamp_display_sizes(p);
        EXPECT_EQ(p->gfx_width_fullscreen, c.want_w);
        EXPECT_EQ(p->gfx_height_fullscreen, c.want_h);
        EXPECT_EQ(p->gfx_width_windowed, c.want_w);
        EXPECT_EQ(p->gfx_height_windowed, c.want_h);
        delete p;
    }
}

TEST(VersionDeathTest, VersionPrintsBannerBuildDateAndNoticeThenExitsZero)
{
    // The pattern is matched against what the child writes to stderr.
    EXPECT_EXIT(print_version_and_exit(), testing::ExitedWithCode(0),
                "^\nOrvo 0.8.29-WIP3\nBuild date: Jul 31 2006 16:00:22\nOrvo is an Amiga emulator");
}
