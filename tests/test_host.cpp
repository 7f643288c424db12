#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "amiga_interfaces.h"
#include "host_io.h"
#include "host_main.h"
#include "host_timer.h"
#include "log.h"
#include "missing.h"
#include "support.h"

TEST(HostEntryDeathTest, MissingTimerOrExpansionInterfaceEndsWithCode20)
{
    char arg0[] = "kyt";
    char *argv[] = {arg0, nullptr};
    EXPECT_EXIT(
        {
            host_interfaces.host_timer_interface_missing = true;
            host_main(1, argv);
        },
        testing::ExitedWithCode(EXIT_NO_HOST_INTERFACE), "");
    EXPECT_EXIT(
        {
            host_interfaces.host_expansion_interface_missing = true;
            host_main(1, argv);
        },
        testing::ExitedWithCode(EXIT_NO_HOST_INTERFACE), "");
}

TEST(HostPaths, TemporaryDirectoryStandsForT)
{
    char out[256];
    setenv("TMPDIR", "/var/tmp/x", 1);
    host_resolve_path("T:Orvo.log", out, sizeof out);
    EXPECT_STREQ(out, "/var/tmp/x/Orvo.log");
    unsetenv("TMPDIR");
    host_resolve_path("T:Orvo.log", out, sizeof out);
    EXPECT_STREQ(out, "/tmp/Orvo.log");
    host_resolve_path("dir/file", out, sizeof out);
    EXPECT_STREQ(out, "dir/file");
}

TEST(HostFiles, TruncateChangesTheLengthAndReportsSuccess)
{
    char path[] = "/tmp/orvo-trunc-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_EQ(write(fd, "0123456789", 10), 10);
    close(fd);
    EXPECT_NE(host_truncate(path, 4), 0);
    struct stat st;
    ASSERT_EQ(stat(path, &st), 0);
    EXPECT_EQ(st.st_size, 4);
    EXPECT_NE(host_truncate(path, 100), 0);
    ASSERT_EQ(stat(path, &st), 0);
    EXPECT_EQ(st.st_size, 100);
    unlink(path);
    EXPECT_EQ(host_truncate("/nonexistent-dir/file", 0), 0);
}

TEST(HostFiles, DeviceContextThatCannotOpenLeavesNothingBehind)
{
    host_io_context ctx{};
    int err = host_io_context_open("/nonexistent-dir/device", 0, &ctx);
    EXPECT_GT(err, 0);
    EXPECT_EQ(ctx.port, nullptr);
    EXPECT_EQ(ctx.request, nullptr);
    EXPECT_EQ(ctx.buffer, nullptr);

    ASSERT_EQ(host_io_context_open("/dev/null", 0, &ctx), 0);
    EXPECT_NE(ctx.port, nullptr);
    EXPECT_EQ(ctx.request->reply_port, ctx.port);
    EXPECT_NE(ctx.buffer, nullptr);
    host_io_context_close(&ctx);
    EXPECT_EQ(ctx.request, nullptr);
}

TEST(HostTiming, EClockAndTimeBaseAreTheOneMegahertzTickAndSetUpOnce)
{
    LogCapture cap;
    host_timer.timebase_hz = 0;
    host_timer.eclock_ready = 0;
    host_eclock_init();
    host_eclock_init();
    EXPECT_EQ(cap.text(), "EClock frequency:1.000000 MHz\n");
    EXPECT_EQ(host_timer.timebase_hz, 1000000u);

    LogCapture cap2;
    host_timer.timebase_ready = 0;
    tb_calibrate();
    tb_calibrate();
    EXPECT_EQ(cap2.text(), "Timebase frequency: 1.000000 MHz\n");
    EXPECT_EQ(tb_get_frequency(), 1000000u);
    EXPECT_EQ(host_timebase(), 1000000u);
}

TEST(HostTiming, SleepsCountTheirTicksAsIdleTime)
{
    const struct {
        const char *what;
        void (*sleep)();
        uint32_t at_least;
    } cases[] = {
        {"3 ms", [] { host_sleep_ms(3); }, 3000},
        {"1500 us", [] { host_sleep_us(1500); }, 1500},
        {"1.2 s in microseconds", [] { host_sleep_us(1200000); }, 1200000},
    };
    for (const auto &c : cases) {
        host_timer.idle_time = 0;
        uint32_t before = host_clock_now();
        c.sleep();
        uint32_t after = host_clock_now();
        EXPECT_GE(host_timer.idle_time, c.at_least) << c.what;
        EXPECT_LE(host_timer.idle_time, after - before) << c.what;
    }
}

// Started from an icon (no arguments) the log goes to "T:Orvo.log" in the temporary directory.
TEST(HostEntryDeathTest, StartedFromAnIconLogsToTheTemporaryDirectory)
{
    char dir[] = "/tmp/orvo-icon-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string log_path = std::string(dir) + "/Orvo.log";
    char *argv[] = {nullptr};
    EXPECT_EXIT(
        {
            setenv("TMPDIR", dir, 1);
            if (chdir(dir) != 0)
                std::exit(99);
            std::exit(host_main(0, argv));
        },
        testing::ExitedWithCode(EXIT_FAILURE_RUN), "");
    std::ifstream in(log_path);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "Orvo 0.8.29-WIP3");
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(rest.find("Failed to load Kickstart image 'kick.rom'"), std::string::npos) << rest;
    unlink(log_path.c_str());
    rmdir(dir);
}
