// The host-interface status record as the frame statistics and the lamps fill it.
#include <gtest/gtest.h>

#include "host_ui.h"

namespace {

TEST(HostStatus, FrameStatisticsAreStoredForTheStatusLine)
{
    const int figures[][2] = {{500, 250}, {9999, 1000}, {0, 0}, {599, 1}};
    for (const auto &f : figures) {
        host_ui_frame_stats(f[0], f[1]);
        EXPECT_EQ(ui_status.frame_rate, f[0]);
        EXPECT_EQ(ui_status.cpu_idle, f[1]);
    }
}

// Each lamp lights at once and goes out after UI_LAMP_OFF_DELAY off reports in a row.
TEST(HostStatus, LampsGoOutOnlyAfterSeveralOffReports)
{
    struct Lamp {
        const char *name;
        void (*report)(int);
        uint8_t *lamp;
    } lamps[] = {{"hard disk", host_ui_hd_led, &ui_status.hd_led},
                 {"CD", host_ui_cd_led, &ui_status.cd_led}};
    for (const Lamp &l : lamps) {
        SCOPED_TRACE(l.name);
        l.report(2);
        EXPECT_EQ(*l.lamp, 2);
        for (int i = 1; i < UI_LAMP_OFF_DELAY; i++) {
            l.report(0);
            EXPECT_EQ(*l.lamp, 2) << "after " << i << " off reports";
        }
        l.report(1);   // activity again: the count starts over
        for (int i = 1; i < UI_LAMP_OFF_DELAY; i++)
            l.report(0);
        EXPECT_EQ(*l.lamp, 1);
        l.report(0);
        EXPECT_EQ(*l.lamp, 0);
        for (int i = 0; i < 3 * UI_LAMP_OFF_DELAY; i++)
            l.report(0);
        EXPECT_EQ(*l.lamp, 0);
    }
    EXPECT_EQ(ui_status.power_led, 0) << "the lamps are independent of the power LED";
}

} // namespace
