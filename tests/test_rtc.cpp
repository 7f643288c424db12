// The battery-backed clock: time registers for an injected host time, the stored registers,
// and the battery memory with its flash file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "host_timer.h"
#include "memory.h"
#include "memory_fixture.h"
#include "missing.h"
#include "options.h"
#include "rom_maker.h"
#include "rtc.h"
#include "support.h"

namespace {

host_wallclock injected;
host_wallclock injected_clock() { return injected; }

// The clock block mapped at 0xDC0000, the host time taken from `injected` in UTC.
class Rtc : public MemoryMap {
protected:
    void SetUp() override
    {
        MemoryMap::SetUp();
        setenv("TZ", "UTC0", 1);
        tzset();
        saved_ = host_timer.host_wallclock_source;
        host_timer.host_wallclock_source = injected_clock;
        mem.ext_rom_256k_mapped = 0;
        rtc_forget_battery_memory();
    }
    void TearDown() override
    {
        host_timer.host_wallclock_source = saved_;
        mem.ext_rom_256k_mapped = 0;
        rtc_forget_battery_memory();
        MemoryMap::TearDown();
    }
    static void use_flash(const std::string &path)
    {
        copy_bounded(current_prefs.flash_file, sizeof current_prefs.flash_file, path.c_str());
        mem.ext_rom_256k_mapped = 1;
    }
    host_wallclock (*saved_)();
};

int64_t utc(int year, int month, int day, int hour, int minute, int second)
{
    tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<int64_t>(timegm(&t));
}

TEST_F(Rtc, TimeRegistersForAnInjectedTime)
{
    struct Case {
        int64_t when;
        uint8_t regs[13];
    } cases[] = {
        // 2006-03-15 13:47:29, a Wednesday.
        {utc(2006, 3, 15, 13, 47, 29), {9, 2, 7, 4, 3, 1, 5, 1, 3, 0, 6, 10, 3}},
        // 1999-12-31 23:59:58, a Friday.
        {utc(1999, 12, 31, 23, 59, 58), {8, 5, 9, 5, 3, 2, 1, 3, 2, 1, 9, 9, 5}},
        // 2026-10-04 00:00:00, a Sunday.
        {utc(2026, 10, 4, 0, 0, 0), {0, 0, 0, 0, 0, 0, 4, 0, 0, 1, 6, 12, 0}},
    };
    for (const Case &c : cases) {
        injected = {c.when, 123456};
        for (int reg = 0; reg < 13; reg++)
            EXPECT_EQ(get_byte(0xDC0003 + 4 * static_cast<uint32_t>(reg)), c.regs[reg])
                << "time " << c.when << " register " << reg;
    }
    // Every read takes the time anew.
    injected = {utc(2006, 3, 15, 13, 47, 29), 0};
    EXPECT_EQ(get_byte(0xDC0003), 9u);
    injected.seconds += 1;
    EXPECT_EQ(get_byte(0xDC0003), 0u);
    EXPECT_EQ(get_byte(0xDC0007), 3u);
}

TEST_F(Rtc, LayoutOfTheRegisterBlock)
{
    injected = {utc(2006, 3, 15, 13, 47, 29), 0};
    struct Case {
        uint32_t addr;
        uint32_t value;
    } cases[] = {
        {0xDC002F, 10}, {0xDC002B, 6}, {0xDC0001, 0}, {0xDC0002, 0}, {0xDC0000, 0},
        {0xDC0043, 9},   // the 64 bytes repeat
        {0xDC8003, 9},   // also over the upper half without battery memory
        {0xDCFFEF, 10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(get_byte(c.addr), c.value) << std::hex << c.addr;
    // Word and long reads are built from bytes, most significant first.
    EXPECT_EQ(get_word(0xDC0002), 0x0009u);
    EXPECT_EQ(get_long(0xDC0000), 0x00000009u);
    EXPECT_EQ(get_long(0xDC0028), 0x00000006u);
}

TEST_F(Rtc, StoredRegistersKeepWhatIsWritten)
{
    put_byte(0xDC0037, 9);
    put_byte(0xDC003B, 0);
    put_byte(0xDC003F, 4);
    EXPECT_EQ(get_byte(0xDC0037), 9u);
    EXPECT_EQ(get_byte(0xDC003B), 0u);
    EXPECT_EQ(get_byte(0xDC003F), 4u);
    put_byte(0xDC0037, 1);
    put_word(0xDC003A, 0x0002);
    put_long(0xDC007C, 0x00000005);
    EXPECT_EQ(get_byte(0xDC0037), 1u);
    EXPECT_EQ(get_byte(0xDC003B), 2u);
    EXPECT_EQ(get_byte(0xDC003F), 5u);
    // The time registers cannot be set.
    injected = {utc(2006, 3, 15, 13, 47, 29), 0};
    put_byte(0xDC0003, 1);
    EXPECT_EQ(get_byte(0xDC0003), 9u);
    put_byte(0xDC0037, 9);
    put_byte(0xDC003B, 0);
    put_byte(0xDC003F, 4);
}

TEST_F(Rtc, BatteryMemoryIsWrittenThroughAndReadBackInTheNextRun)
{
    TempDir dir;
    std::string path = dir.file("kyt.nvr");
    bytes initial(4096, 0);
    initial[5] = 0xA5;
    initial[0x7FF] = 0x3C;
    initial[0x800] = 0x99;   // past the 2 KB: never seen
    write_plain(path, initial);
    use_flash(path);

    // Loaded at the first use; mirrored every 4 KB, the upper 2 KB of each 4 KB read 0.
    EXPECT_EQ(get_byte(0xDC8005), 0xA5u);
    EXPECT_EQ(get_byte(0xDCF005), 0xA5u);
    EXPECT_EQ(get_byte(0xDC87FF), 0x3Cu);
    EXPECT_EQ(get_byte(0xDC8800), 0u);
    EXPECT_EQ(get_word(0xDC8004), 0x00A5u);

    put_byte(0xDC8010, 0x42);
    put_word(0xDCA020, 0x1234);   // offset 0x020 through a mirror
    put_byte(0xDC8900, 0x77);     // upper half: ignored
    bytes after = read_all(path);
    ASSERT_EQ(after.size(), 4096u);   // never truncated
    EXPECT_EQ(after[0x10], 0x42);
    EXPECT_EQ(after[0x20], 0x12);
    EXPECT_EQ(after[0x21], 0x34);
    EXPECT_EQ(after[0x900], 0x00);
    EXPECT_EQ(after[0x800], 0x99);

    // The same byte again writes nothing: the file changed behind our back stays as it is.
    bytes changed = after;
    changed[0x10] = 0xEE;
    write_plain(path, changed);
    put_byte(0xDC8010, 0x42);
    EXPECT_EQ(read_all(path)[0x10], 0xEE);

    // The next run (the memory as at program start) reads what the file holds.
    rtc_forget_battery_memory();
    EXPECT_EQ(get_byte(0xDC8021), 0x34u);
    EXPECT_EQ(get_byte(0xDC8010), 0xEEu);
}

TEST_F(Rtc, ShortFlashFileGrowsWithoutLosingAnything)
{
    TempDir dir;
    std::string path = dir.file("short.nvr");
    write_plain(path, bytes{1, 2, 3});
    use_flash(path);
    EXPECT_EQ(get_byte(0xDC8002), 3u);
    EXPECT_EQ(get_byte(0xDC8003), 0u);
    put_byte(0xDC8100, 0x55);
    bytes after = read_all(path);
    ASSERT_EQ(after.size(), 0x101u);
    EXPECT_EQ(after[2], 3);
    EXPECT_EQ(after[0x100], 0x55);
}

TEST_F(Rtc, MissingFlashFileIsReportedOnceAndNotCreated)
{
    TempDir dir;
    std::string path = dir.file("missing.nvr");
    use_flash(path);
    LogCapture log;
    EXPECT_EQ(get_byte(0xDC8000), 0u);
    put_byte(0xDC8000, 7);
    put_byte(0xDC8001, 8);
    EXPECT_EQ(get_byte(0xDC8000), 7u);   // kept in memory for the run
    std::string text = log.text();
    size_t first = text.find("Flash file " + path + " cannot be");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("Flash file", first + 1), std::string::npos);
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

// Flash files that cannot serve are reported once and the memory keeps what is written for
// the run. Anything but a regular file is refused at the first use: a directory, or a device
// that would feed endless data (a FIFO, which would block the access, is run end to end in
// the startup tests). A file read at the first use may be unwritable later: a directory in
// its place then, which no user can open for writing.
TEST_F(Rtc, FlashFilesThatCannotServeAreReportedOnce)
{
    TempDir dir;
    const struct {
        const char *what;
        std::string path;
        bool replaced_after_the_first_use;
        uint32_t first_byte;
        const char *message;
    } cases[] = {
        {"a directory", dir.file("nvr.d"), false, 0, " cannot be opened (not a regular file)"},
        {"a device", "/dev/zero", false, 0, " cannot be opened (not a regular file)"},
        {"a file that became a directory", dir.file("kyt.nvr"), true, 9, " cannot be opened for writing"},
    };
    ASSERT_EQ(mkdir(cases[0].path.c_str(), 0755), 0);
    write_plain(cases[2].path, bytes{9});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        rtc_forget_battery_memory();
        use_flash(c.path);
        LogCapture log;
        EXPECT_EQ(get_byte(0xDC8000), c.first_byte);
        if (c.replaced_after_the_first_use) {
            ASSERT_EQ(unlink(c.path.c_str()), 0);
            ASSERT_EQ(mkdir(c.path.c_str(), 0755), 0);
        }
        put_byte(0xDC8000, 1);
        put_byte(0xDC8001, 2);
        EXPECT_EQ(get_byte(0xDC8000), 1u);
        EXPECT_EQ(get_byte(0xDC8001), 2u);
        std::string text = log.text();
        size_t first = text.find("Flash file " + c.path + c.message);
        ASSERT_NE(first, std::string::npos) << text;
        EXPECT_EQ(text.find("Flash file", first + 1), std::string::npos) << text;
    }
}

} // namespace
