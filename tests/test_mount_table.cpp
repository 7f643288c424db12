// The mount table: units added from configuration lines and letter options, their refusals,
// and the lines written back for them.
#include <gtest/gtest.h>

#include <cstring>

#include "cmdline.h"
#include "config_support.h"

namespace {

// The tests feed mount units in by three routes, direct unit_add calls, configuration text and
// letter options, and then check the stored units, the logged refusals or the lines written back.
// The two text routes work on the global current_prefs, so the fixture resets it around each test,
// and loops over accepted lines reset it again between cases. Tests that call unit_add themselves
// use a table of their own and free it. The round-trip tests load a file, write it, load the
// result and write again, and expect the same text both times.
class MountTable : public testing::Test {
protected:
    void SetUp() override
    {
        // HOME goes before the reset, so nothing the reset or a later load takes from the
        // environment can differ with the user who runs the tests.
        unsetenv("HOME");
        reset_config_state();
    }
    void TearDown() override { reset_config_state(); }
    // The pointer is fetched again on each call, so a test does not hold on to a table that a
    // reset in between may have replaced.
    const mount_table *table() const { return current_prefs.mount_table; }
};

// Collects the writer's output in a memory stream. The prefix is the directory that the writer
// replaces with $(FILE_PATH) at the start of a path.
std::string units_written(const mount_table *t, const char *prefix)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    units_write_config(t, "$(FILE_PATH)", prefix, f);
    // The stream has to be closed before buf and len are read: open_memstream sets them only on a
    // flush or close. The buffer then belongs to the caller, hence the free after the copy.
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

// Lets an absent text be compared and printed like any other. Null and an empty string stay
// different, so a unit that stores "" where null is expected fails.
const char *text_or_none(const char *s)
{
    return s ? s : "(none)";
}

// The fields stand in the order of unit_add's arguments, and the case tables fill them by
// position, so a reordering here would silently shift the numbers. The texts are borrowed and must
// outlive the check.
struct unit_expect {
    const char *device;
    const char *volume;
    const char *path;
    int read_only, sectors, surfaces, reserved, block_size, boot_priority;
    const char *filesys;
};

// The checks do not stop at the first mismatch, so one run shows all differing fields. Callers
// that loop set a SCOPED_TRACE first, because a failure reported from here does not name its case.
void expect_unit(const mount_unit &u, const unit_expect &e)
{
    EXPECT_STREQ(text_or_none(u.device_name), text_or_none(e.device));
    EXPECT_STREQ(text_or_none(u.volume_name), text_or_none(e.volume));
    EXPECT_STREQ(text_or_none(u.path), text_or_none(e.path));
    EXPECT_EQ(u.read_only, e.read_only);
    EXPECT_EQ(u.sectors, e.sectors);
    EXPECT_EQ(u.surfaces, e.surfaces);
    EXPECT_EQ(u.reserved, e.reserved);
    EXPECT_EQ(u.block_size, e.block_size);
    EXPECT_EQ(u.boot_priority, e.boot_priority);
    EXPECT_STREQ(text_or_none(u.filesys_file), text_or_none(e.filesys));
}

TEST_F(MountTable, UnitAddCopiesItsTextsAndRefusesTheTwentyFirst)
{
    mount_table *t = mount_table_alloc();
    EXPECT_EQ(t->unit_count, 0);
    char path[32] = "/data/dir";
    char volume[32] = "Vol";
    // unit_add returns null on success and the text of the refusal otherwise.
    EXPECT_EQ(unit_add(t, nullptr, volume, path, 1, 0, 0, 0, 0, 0, nullptr), nullptr);
    // Overwriting the caller's buffers shows that the table holds its own copies; a stored pointer
    // would now read "changed".
    std::strcpy(path, "changed");
    std::strcpy(volume, "changed");
    EXPECT_STREQ(t->units[0].path, "/data/dir");
    EXPECT_STREQ(t->units[0].volume_name, "Vol");
    // One unit is in already, so the loop starts at 1 and fills the table exactly. All of these
    // share the name DH9: a duplicate device name is not refused.
    for (int i = 1; i < MAX_MOUNT_UNITS; i++)
        EXPECT_EQ(unit_add(t, "DH9", nullptr, "/x.hdf", 0, 32, 1, 2, 512, 0, "fs"), nullptr);
    EXPECT_STREQ(unit_add(t, nullptr, "V", "/y", 0, 0, 0, 0, 0, 0, nullptr),
                 "Maximum number of file systems mounted");
    EXPECT_EQ(t->unit_count, MAX_MOUNT_UNITS);
    mount_table_free(t);
}

TEST_F(MountTable, UnitAddRefusesAnEmptyPath)
{
    mount_table *t = mount_table_alloc();
    EXPECT_STREQ(unit_add(t, nullptr, "V", "", 0, 0, 0, 0, 0, 0, nullptr),
                 "No path given for the file system or hard file");
    // For a null path or a null table only some refusal is required, not a particular wording.
    EXPECT_NE(unit_add(t, nullptr, "V", nullptr, 0, 0, 0, 0, 0, 0, nullptr), nullptr);
    EXPECT_NE(unit_add(nullptr, nullptr, "V", "/p", 0, 0, 0, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(t->unit_count, 0);
    mount_table_free(t);
}

// Each unit is written twice, first in the new form and then in the old one, which has no room for
// the boot priority or the file system. With the prefix "PROGDIR:HardFiles/", the path
// "PROGDIR:HardFiles/work" becomes "$(FILE_PATH)/work", while "/abs/data" stays as it is. A
// missing device name leaves nothing before the colon, and a missing file system leaves the
// closing comma.
TEST_F(MountTable, WrittenLinesOfDirectoriesAndImages)
{
    mount_table *t = mount_table_alloc();
    unit_add(t, "DH0", "Work", "PROGDIR:HardFiles/work", 0, 0, 0, 0, 0, 3, nullptr);
    unit_add(t, nullptr, "Data", "/abs/data", 1, 0, 0, 0, 0, 0, nullptr);
    unit_add(t, "DH1", nullptr, "PROGDIR:HardFiles/a.hdf", 1, 32, 1, 2, 512, -1, "L:FFS");
    unit_add(t, nullptr, nullptr, "/b.hdf", 0, 63, 16, 2, 512, 0, nullptr);
    EXPECT_EQ(units_written(t, "PROGDIR:HardFiles/"),
              "filesystem2=rw,DH0:Work:$(FILE_PATH)/work,3\n"
              "filesystem=rw,Work:$(FILE_PATH)/work\n"
              "filesystem2=ro,:Data:/abs/data,0\n"
              "filesystem=ro,Data:/abs/data\n"
              "hardfile2=ro,DH1:$(FILE_PATH)/a.hdf,32,1,2,512,-1,L:FFS\n"
              "hardfile=ro,32,1,2,512,$(FILE_PATH)/a.hdf\n"
              "hardfile2=rw,:/b.hdf,63,16,2,512,0,\n"
              "hardfile=rw,63,16,2,512,/b.hdf\n");
    EXPECT_EQ(units_written(nullptr, "x"), "");
    mount_table_free(t);
}

TEST_F(MountTable, ConfigurationLinesAddUnits)
{
    struct mount_case {
        const char *key;
        const char *value;
        unit_expect unit;
    };
    // In "rw,DH0:Work:Work:Projects,0" the first two colons end the device and the volume, and the
    // later one belongs to the path. Numbers may be hexadecimal: 0x20 gives 32 sectors. In
    // hardfile2 a priority of "3x" counts as 3 and an empty one as 0, but in both cases the file
    // system after it is dropped. $(FILE_PATH)/a.hdf expands without doubling the slash.
    const mount_case cases[] = {
        {"filesystem2", "rw,DH0:Work:Work:Projects,0",
         {"DH0", "Work", "Work:Projects", 0, 0, 0, 0, 0, 0, nullptr}},
        {"filesystem2", "RO,:Vol:/p,-5", {nullptr, "Vol", "/p", 1, 0, 0, 0, 0, -5, nullptr}},
        {"hardfile2", "ro,DH1:$(FILE_PATH)/a.hdf,32,1,2,512,0,",
         {"DH1", nullptr, "PROGDIR:HardFiles/a.hdf", 1, 32, 1, 2, 512, 0, nullptr}},
        {"hardfile2", "rw,DH2:/b.hdf,0x20,1,2,512,2,L:FFS,ignored",
         {"DH2", nullptr, "/b.hdf", 0, 32, 1, 2, 512, 2, "L:FFS"}},
        {"hardfile2", "rw,DH2:/b.hdf,32,1,2,512,7",
         {"DH2", nullptr, "/b.hdf", 0, 32, 1, 2, 512, 7, nullptr}},
        {"hardfile2", "rw,DH2:/b.hdf,32,1,2,512,3x,L:FFS",
         {"DH2", nullptr, "/b.hdf", 0, 32, 1, 2, 512, 3, nullptr}},
        {"hardfile2", "rw,DH2:/b.hdf,32,1,2,512,,L:FFS",
         {"DH2", nullptr, "/b.hdf", 0, 32, 1, 2, 512, 0, nullptr}},
        {"filesystem", "read-only,Vol:/host/dir",
         {nullptr, "Vol", "/host/dir", 1, 0, 0, 0, 0, 0, nullptr}},
        {"filesystem", "1,Vol:C:/dir", {nullptr, "Vol", "C:/dir", 1, 0, 0, 0, 0, 0, nullptr}},
        {"filesystem", "ReadWrite,Vol:$(FILE_PATH)",
         {nullptr, "Vol", "PROGDIR:HardFiles/", 0, 0, 0, 0, 0, 0, nullptr}},
    };
    for (const mount_case &c : cases) {
        // Without this the units would pile up past the expected one, and the old-form cases at
        // the end could be ignored because new-form lines came before them.
        reset_config_state();
        EXPECT_EQ(parse_logged(c.key, c.value), "") << c.key << "=" << c.value;
        // Must stop the test on failure, since units[0] is read next.
        ASSERT_EQ(table()->unit_count, 1) << c.key << "=" << c.value;
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        expect_unit(table()->units[0], c.unit);
        // A mount line is a handled line, remembered but not written back as unknown.
        ASSERT_NE(current_prefs.config_lines, nullptr);
        EXPECT_EQ(current_prefs.config_lines->unknown, 0);
    }
}

TEST_F(MountTable, MalformedLinesAreRefusedWithTheirMessage)
{
    // The near misses mark the limits: "readonly" is refused although "read-only" is accepted,
    // hardfile2 needs the comma before its priority even though the priority may be empty, and an
    // empty geometry number is refused. A filesystem2 priority of "x" is refused as well.
    const std::pair<const char *, const char *> cases[] = {
        {"hardfile", "rw,32,1,2"},
        {"hardfile", "rw,32,1,x,512,/p"},
        {"hardfile", "rw"},
        {"filesystem", "rw,NoColon"},
        {"filesystem", "maybe,V:/p"},
        {"filesystem2", "readonly,DH0:V:/p,0"},
        {"filesystem2", "rw,DH0:V:/p"},
        {"filesystem2", "rw,DH0:V:/p,x"},
        {"filesystem2", "rw,DH0:V"},
        {"hardfile2", "rw,DH0:x.hdf,32,1,2,512"},
        {"hardfile2", "rw,DH0:x.hdf,32,1,2"},
        {"hardfile2", "rw,x.hdf,32,1,2,512,0"},
        {"hardfile2", "rw,DH0:x.hdf,32,,2,512,0"},
    };
    for (const auto &c : cases) {
        reset_config_state();
        EXPECT_EQ(parse_logged(c.first, c.second), "Invalid filesystem/hardfile specification.\n")
            << c.first << "=" << c.second;
        EXPECT_EQ(table()->unit_count, 0);
    }
}

TEST_F(MountTable, OldFormsAreIgnoredOnceTheNewSyntaxWasSeen)
{
    // One filesystem2 line is enough to silence both old forms, the hardfile line included, so
    // three lines give one unit. This is what lets the writer put out both forms without mounting
    // everything twice.
    temp_file file("filesystem2=rw,DH0:Work:Work:Projects,0\nfilesystem=rw,Work:Work:Projects\n"
                   "hardfile=rw,32,1,2,512,/x.hdf\n");
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
    EXPECT_EQ(table()->unit_count, 1);
    // A new full read clears the flag.
    temp_file old("filesystem=rw,Old:/old\n");
    ASSERT_EQ(config_load_file(&current_prefs, old.path.c_str(), nullptr), 1);
    // Two, because loading adds to the table and the unit from the first file is still there.
    EXPECT_EQ(table()->unit_count, 2);
}

TEST_F(MountTable, WrittenUnitsReadBackTheSame)
{
    temp_file file("filesystem2=rw,DH0:Work:$(FILE_PATH)/work,3\n"
                   "filesystem2=ro,:Data:/abs/data,0\n"
                   "hardfile2=ro,DH1:$(FILE_PATH)/a.hdf,32,1,2,512,-1,L:FFS\n"
                   "hardfile2=rw,:/b.hdf,63,16,2,512,0,\n");
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
    std::string first = written_config(&current_prefs);
    EXPECT_NE(first.find("hardfile2=ro,DH1:$(FILE_PATH)/a.hdf,32,1,2,512,-1,L:FFS\n"
                         "hardfile=ro,32,1,2,512,$(FILE_PATH)/a.hdf\n"),
              std::string::npos);
    temp_file again(first);
    reset_config_state();
    ASSERT_EQ(config_load_file(&current_prefs, again.path.c_str(), nullptr), 1);
    // The saved text holds eight mount lines for these four units; the old-form half is skipped on
    // reading.
    EXPECT_EQ(table()->unit_count, 4);
    EXPECT_EQ(written_config(&current_prefs), first);
}

// Mount lines have no quoting: a path with a comma (or a device or volume name with a
// colon) would read back as another unit or none, so it is refused wherever it comes from.
TEST_F(MountTable, TextsThatWouldBreakTheirLineAreRefused)
{
    const std::string path_refusal =
        "The path of a file system or hard file cannot hold a comma or a line end";
    const std::string name_refusal = "A device or volume name cannot hold a colon or a line end";
    const std::string length_refusal =
        "The names and paths of a file system or hard file are too long for its configuration line";
    // One character too long: the path has CONFIG_LINE_SIZE - 130 characters, and with "DH0" the
    // texts come to CONFIG_LINE_SIZE - 127, where CONFIG_LINE_SIZE - 128 is still accepted.
    const std::string long_path = "/" + std::string(CONFIG_LINE_SIZE - 128 - 3, 'p');   // 3: "DH0"
    const std::string longer_path = long_path + "/x";
    // An empty second text means that the line is accepted. In the old forms the path runs to the
    // end of the line, so "/hd/a,b.hdf" arrives with its comma and is refused.
    const std::pair<const char *, std::string> lines[] = {
        {"hardfile=rw,32,1,2,512,/hd/a,b.hdf", path_refusal},
        {"hardfile=0,32,1,2,512,/img,with,commas.hdf", path_refusal},
        {"filesystem=rw,Work:/a,b", path_refusal},
        {"hardfile2=rw,DH0:/hd/a.hdf,32,1,2,512,0,L:a,b", ""},   // the file system is cut at its comma
    };
    for (const auto &l : lines) {
        reset_config_state();
        temp_file file(std::string(l.first) + "\n");
        LogCapture cap;
        // The load reports success even when a mount line in it is refused; only the log and the
        // unit count tell.
        ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
        if (l.second.empty()) {
            EXPECT_EQ(table()->unit_count, 1) << l.first;
        } else {
            EXPECT_EQ(table()->unit_count, 0) << l.first;
            EXPECT_NE(cap.text().find("Error: " + l.second + "\n"), std::string::npos) << l.first << cap.text();
        }
    }
    struct add_case {
        const char *device, *volume, *path, *filesys;
        std::string refusal;
    };
    // The second path would, when written, end its own line and start another hardfile line that
    // mounts "/x". A comma in the file system name is reported with the path's message.
    const add_case adds[] = {
        {nullptr, nullptr, "/a,b.hdf", nullptr, path_refusal},
        {nullptr, nullptr, "/a\nhardfile=rw,1,1,1,512,/x", nullptr, path_refusal},
        {"DH0", nullptr, "/a.hdf", "L:F,S", path_refusal},
        {"DH:0", nullptr, "/a.hdf", nullptr, name_refusal},
        {nullptr, "Vol:ume", "/dir", nullptr, name_refusal},
        {nullptr, "Vol\n", "/dir", nullptr, name_refusal},
        {"DH0", nullptr, long_path.c_str(), nullptr, length_refusal},
        {"DH0", nullptr, longer_path.c_str(), "L:FFS", length_refusal},
    };
    for (const auto &a : adds) {
        mount_table *t = mount_table_alloc();
        const char *refusal = unit_add(t, a.device, a.volume, a.path, 0, 32, 1, 2, 512, 0, a.filesys);
        // A null result becomes an empty text first, because a std::string cannot be built from a
        // null pointer.
        EXPECT_EQ(std::string(refusal ? refusal : ""), a.refusal) << a.path;
        EXPECT_EQ(t->unit_count, 0) << a.path;
        mount_table_free(t);
    }
    reset_config_state();
    LogCapture cap;
    // Letter options log the bare refusal, without the "Error: " that a configuration file load
    // puts before it.
    cmdline_letter_option(&current_prefs, 'W', "32:1:2:512:/hd/a,b.hdf");
    EXPECT_EQ(table()->unit_count, 0);
    EXPECT_EQ(cap.text(), path_refusal + "\n");
}

// What the reader accepts reads back the same after a save: colons in paths, commas in
// device and volume names.
TEST_F(MountTable, AcceptedTextsSurviveASaveAndReload)
{
    // The longest path a unit may have beside its device name.
    const std::string longest = "/" + std::string(CONFIG_LINE_SIZE - 128 - 4, 'q');
    temp_file file("filesystem2=rw,D,H0:Vol, ume:/a:b/c d,2\n"
                   "hardfile2=ro,D,H1:/x:y/z.hdf,32,1,2,512,-3,L:FFS\n"
                   "filesystem=rw,Old, vol:/o:p\n"
                   "hardfile2=rw,DH0:" + longest + ",32,1,2,512,0,\n");
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
    // Three from four lines: the old-form filesystem line follows new-form ones and is ignored.
    ASSERT_EQ(table()->unit_count, 3);
    std::string first = written_config(&current_prefs);
    temp_file again(first);
    reset_config_state();
    ASSERT_EQ(config_load_file(&current_prefs, again.path.c_str(), nullptr), 1);
    ASSERT_EQ(table()->unit_count, 3);
    expect_unit(table()->units[0], {"D,H0", "Vol, ume", "/a:b/c d", 0, 0, 0, 0, 0, 2, nullptr});
    expect_unit(table()->units[1], {"D,H1", nullptr, "/x:y/z.hdf", 1, 32, 1, 2, 512, -3, "L:FFS"});
    // This unit sits exactly on the length limit, so it also shows that the longest accepted line
    // is read back uncut.
    expect_unit(table()->units[2], {"DH0", nullptr, longest.c_str(), 0, 32, 1, 2, 512, 0, nullptr});
    EXPECT_EQ(written_config(&current_prefs), first);
}

TEST_F(MountTable, TwentyFirstConfiguredUnitIsRefused)
{
    std::string text;
    for (int i = 0; i < 21; i++)
        text += "filesystem2=rw,DH" + std::to_string(i) + ":V" + std::to_string(i) + ":/d,0\n";
    temp_file file(text);
    LogCapture cap;
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
    EXPECT_EQ(table()->unit_count, 20);
    // Units keep the order of their lines, so the last place holds DH19 and DH20 is the one turned
    // away.
    EXPECT_STREQ(table()->units[19].device_name, "DH19");
    EXPECT_NE(cap.text().find("Error: Maximum number of file systems mounted\n"), std::string::npos);
}

TEST_F(MountTable, LetterOptionsAddUnits)
{
    struct letter_case {
        std::vector<const char *> words;
        unit_expect unit;
    };
    // -M mounts read-only and -m read-write, with the argument attached or as the next word. -W
    // takes four numbers and then the path, so "63:16:2:1024:C:/a:b.hdf" gives 63 sectors, 16
    // surfaces, 2 reserved, blocks of 1024 and the path "C:/a:b.hdf".
    const letter_case cases[] = {
        {{"-M", "Work:Data:"}, {nullptr, "Work", "Data:", 1, 0, 0, 0, 0, 0, nullptr}},
        {{"-MWork:Data:"}, {nullptr, "Work", "Data:", 1, 0, 0, 0, 0, 0, nullptr}},
        {{"-m", "Vol:/host/dir"}, {nullptr, "Vol", "/host/dir", 0, 0, 0, 0, 0, 0, nullptr}},
        {{"-W", "32:1:2:512:/path/x.hdf"},
         {nullptr, nullptr, "/path/x.hdf", 0, 32, 1, 2, 512, 0, nullptr}},
        {{"-W63:16:2:1024:C:/a:b.hdf"},
         {nullptr, nullptr, "C:/a:b.hdf", 0, 63, 16, 2, 1024, 0, nullptr}},
    };
    for (const letter_case &c : cases) {
        reset_config_state();
        // The first word is the program's name, as in a real argv. The words are string literals
        // behind a const_cast, so the parser must not write to them.
        std::vector<char *> argv = {const_cast<char *>("kyt")};
        for (const char *w : c.words)
            argv.push_back(const_cast<char *>(w));
        LogCapture cap;
        parse_cmdline(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(cap.text(), "");
        ASSERT_EQ(table()->unit_count, 1) << c.words[0];
        SCOPED_TRACE(c.words[0]);
        expect_unit(table()->units[0], c.unit);
    }
}

TEST_F(MountTable, BadLetterOptionsAddNothing)
{
    const std::pair<const char *, const char *> cases[] = {
        {"NoColon", "Usage: [-m | -M] VOLNAME:mount_point\n"},
    };
    for (const auto &c : cases) {
        LogCapture cap;
        // The result is 1 for a refused argument just as for an accepted one, so it cannot be used
        // to detect the failure.
        EXPECT_EQ(cmdline_letter_option(&current_prefs, 'm', c.first), 1);
        EXPECT_EQ(cap.text(), c.second);
    }
    // "32:1:2:512" has all its numbers but no path, and ":::::" has enough colons but no numbers.
    const char *bad_hardfiles[] = {"32:1:2", "32:1:2:512", ":::::", "32"};
    for (const char *arg : bad_hardfiles) {
        LogCapture cap;
        cmdline_letter_option(&current_prefs, 'W', arg);
        EXPECT_EQ(cap.text(), "Bad hardfile parameter specified - type \"kyt -h\" for help.\n")
            << arg;
    }
    EXPECT_EQ(table()->unit_count, 0);
    LogCapture cap;
    // A lone colon passes the check for VOLNAME:mount_point and is refused only for its empty
    // path, so the message is that of unit_add and not the usage text.
    cmdline_letter_option(&current_prefs, 'M', ":");
    EXPECT_EQ(cap.text(), "No path given for the file system or hard file\n");
}

TEST_F(MountTable, TwentyFirstLetterUnitIsRefused)
{
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(cmdline_letter_option(&current_prefs, 'm', "V:/d"), 1);
    LogCapture cap;
    cmdline_letter_option(&current_prefs, 'W', "32:1:2:512:/x.hdf");
    EXPECT_EQ(cap.text(), "Maximum number of file systems mounted\n");
    EXPECT_EQ(table()->unit_count, 20);
}

TEST_F(MountTable, WorkingTableFollowsTheConfiguredOne)
{
    EXPECT_EQ(working_mount_table, nullptr);
    units_start();
    // The working table is the configured one itself, not a copy, so a change to one shows in the
    // other.
    EXPECT_EQ(working_mount_table, current_prefs.mount_table);
    units_free();
    EXPECT_EQ(working_mount_table, nullptr);
    units_start();
    units_stop();
    EXPECT_EQ(working_mount_table, nullptr);
    // Freeing the configured table also drops it as the working one.
    units_start();
    mount_table_free(current_prefs.mount_table);
    // The freed pointer must be cleared here, or the reset in TearDown would find a table that no
    // longer exists.
    current_prefs.mount_table = nullptr;
    EXPECT_EQ(working_mount_table, nullptr);
}

}  // namespace
