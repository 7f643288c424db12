#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "log.h"
#include "missing.h"
#include "support.h"

TEST(Log, MessagesGoToTheOpenLogFileWithoutDecoration)
{
    LogCapture cap;
    log_message("a %d b %s\n", 42, "x");
    log_message("no newline");
    EXPECT_EQ(cap.text(), "a 42 b x\nno newline");
}

TEST(Log, EmptyPathClosesTheLogFileAndFallsBackToStderr)
{
    char path[] = "/tmp/orvo-logfile-XXXXXX";
    close(mkstemp(path));
    FILE *saved = log_file;
    log_file = nullptr;
    log_set_file(path);
    ASSERT_NE(log_file, nullptr);
    log_message("to file\n");
    log_set_file("");
    EXPECT_EQ(log_file, nullptr);
    testing::internal::CaptureStderr();
    log_message("to stderr\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
    FILE *f = std::fopen(path, "r");
    char buf[64] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
    std::fclose(f);
    EXPECT_STREQ(buf, "to file\n");
    unlink(path);
    log_file = saved;
}

TEST(Log, UnopenableLogFileKeepsThePreviousDestination)
{
    FILE *saved = log_file;
    log_file = nullptr;
    log_set_file("/nonexistent-dir/x.log");
    EXPECT_EQ(log_file, nullptr);
    log_file = saved;
}

TEST(CheckedAllocationDeathTest, ExhaustedCallocReportsTheProductAndFails)
{
    EXPECT_EXIT(xcalloc(static_cast<size_t>(1) << 62, 8), testing::ExitedWithCode(EXIT_FAILURE_RUN),
                "xcalloc\\(0\\): virtual memory exhausted\nInternal error; file .*missing.cpp, line 41");
}

TEST(TextHelpers, XstrdupCopiesAndPassesNullThrough)
{
    EXPECT_EQ(xstrdup(nullptr), nullptr);
    const char original[] = "kick.rom";
    char *copy = xstrdup(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_STREQ(copy, "kick.rom");
    std::free(copy);
    copy = xstrdup("");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "");
    std::free(copy);
}

TEST(TextHelpers, CopyBoundedKeepsSizeMinusOneCharactersAndTerminates)
{
    char field[6];
    std::memset(field, 'x', sizeof field);
    copy_bounded(field, sizeof field, "abc");
    EXPECT_STREQ(field, "abc");
    copy_bounded(field, sizeof field, "abcdefgh");
    EXPECT_STREQ(field, "abcde");
    copy_bounded(field, sizeof field, "abcde");
    EXPECT_STREQ(field, "abcde");
    copy_bounded(field, 1, "abc");
    EXPECT_STREQ(field, "");
    field[0] = 'q';
    copy_bounded(field, 0, "abc");   // no room at all: nothing is written
    EXPECT_EQ(field[0], 'q');
}
