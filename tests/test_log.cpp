#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kyt_run.h"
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

// How many bytes of a log a terminal takes as controls: C0 but newline and tab, and DEL.
static int raw_controls_in(const std::string &log)
{
    int found = 0;
    for (char ch : log) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
            found++;
    }
    return found;
}

// Control bytes are shown as \xNN in lower-case hex, wherever in the text they come from;
// newline, tab, a backslash and printable UTF-8 stay as they are. A byte 0x80-0x9F outside
// a well-formed UTF-8 sequence and the UTF-8 form of U+0080-U+009F are C1 controls to 8-bit
// and to UTF-8 terminals; a lone 0xA0-0xFF (a Latin-1 letter) is no control.
TEST(Log, ControlBytesAreShownEscaped)
{
    const struct {
        std::string text, shown;
    } cases[] = {
        {"\x1b]0;TITLE\a\x1b[2J", "\\x1b]0;TITLE\\x07\\x1b[2J"},
        {"line\tcolumn\nnext\n", "line\tcolumn\nnext\n"},
        {"a\rb\bc\x7f" "d\x01\x1f", "a\\x0db\\x08c\\x7fd\\x01\\x1f"},
        {"C:\\x1b\\dir", "C:\\x1b\\dir"},
        {"\x9b" "2J \x80 \x9f", "\\x9b2J \\x80 \\x9f"},
        {"\xc2\x9b" "2J \xc2\x85", "\\xc2\\x9b2J \\xc2\\x85"},
        {"\xc2\xa0 \xc3\xa9 \xc4\x81 \xe2\x82\xac \xf0\x9f\x98\x80", "\xc2\xa0 \xc3\xa9 \xc4\x81 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"caf\xe9 \xff", "caf\xe9 \xff"},
        {"\xc0\x9b \xe0\x80\x9b \xed\xa0\x80", "\xc0\\x9b \xe0\\x80\\x9b \xed\xa0\\x80"},
        {"cut \xe2\x82", "cut \xe2\\x82"},
    };
    for (const auto &c : cases) {
        LogCapture cap;
        log_message("%s", c.text.c_str());
        EXPECT_EQ(cap.text(), c.shown) << c.shown;
    }
    LogCapture cap;
    log_message("[%c]", 0);
    EXPECT_EQ(cap.text(), "[\\x00]");
}

// A message longer than any working buffer comes out whole, every control in it escaped.
TEST(Log, LongMessageIsShownWhole)
{
    std::string text, shown;
    for (int i = 0; i < 5000; i++) {
        text += i % 7 == 0 ? std::string("\x1b") : std::string(1, static_cast<char>('a' + i % 26));
        shown += i % 7 == 0 ? std::string("\\x1b") : std::string(1, static_cast<char>('a' + i % 26));
    }
    LogCapture cap;
    log_message("<%s>\n", text.c_str());
    EXPECT_EQ(cap.text(), "<" + shown + ">\n");
}

// Outside text reaches the log through the real program: the options file, the command
// line's settings, names and letters. None of it reaches the terminal as a control byte; the
// messages show it escaped.
TEST(Log, OutsideTextReachesTheLogEscaped)
{
    std::mt19937 random(43);
    std::string noise(1 << 20, '\0');
    for (char &c : noise)
        c = static_cast<char>(random() & 0xFF);
    const std::string title = "\x1b]0;TITLE\a\x1b[2J";
    const std::string title_shown = "\\x1b]0;TITLE\\x07\\x1b[2J";
    const struct {
        const char *source;
        std::vector<std::string> args;
        KytFiles files;
        std::vector<std::string> expect;
    } cases[] = {
        {"options file, unknown line", {}, {{".kytrc", title + "\n"}},
         {"CFGFILE: line was incomplete with only " + title_shown + "\n"}},
        {"options file, over-long line", {}, {{".kytrc", title + std::string(3000, 'x') + "\n"}},
         {"Configuration line longer than 2559 characters ignored: " + title_shown + std::string(40 - title.size(), 'x') +
          "...\n"}},
        {"-s key", {"-s", title + "key=1"}, {}, {"unknown config entry: '" + title_shown + "key=1'\n"}},
        {"-r name", {"-r", title + ".rom"}, {}, {"Failed to load Kickstart image '" + title_shown + ".rom'\n"}},
        {"-f name", {"-f", title + ".cfg"}, {}, {"Opening cfgfile '" + title_shown + ".cfg'...failed\n"}},
        {"option letter", {"-\x1b"}, {}, {"Unknown option `-\\x1b'!\n"}},
        {"1 MB of random bytes as .kytrc", {}, {{".kytrc", noise}}, {"\\x1b", "\\x9b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-s", "use_gui=no"});
        KytRun r = run_kyt(args, c.files);
        EXPECT_EQ(raw_controls_in(r.log), 0) << r.log.substr(0, 4000);
        for (const std::string &text : c.expect)
            EXPECT_NE(r.log.find(text), std::string::npos) << text << "\n" << r.log.substr(0, 4000);
    }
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
