// Configuration files: defaults written out, reading, round trips, path abbreviations, the
// extra parameters and the guest's lookup of configuration lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "config_support.h"
#include "kyt_run.h"
#include "log.h"
#include "rom_maker.h"
#include "memory.h"
#include "prefs.h"

namespace {

// Most tests here write to the global current_prefs, so it is reset both before and after each one
// and no setting leaks into the next. A HOME set by a test lasts until the next SetUp removes it.
class ConfigFile : public testing::Test {
protected:
    void SetUp() override
    {
        // HOME goes first so that the reset and the test body both run without a home directory.
        // Tests that need one set it themselves.
        unsetenv("HOME");
        reset_config_state();
    }
    void TearDown() override { reset_config_state(); }
};

bool has_line(const std::string &text, const std::string &line)
{
    // The newline put in front lets the first line match like any other, and the one behind
    // demands the whole line: "cpu_type=68020" is not found in a text that holds
    // "cpu_type=68020/68881". A last line without its newline does not count.
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST_F(ConfigFile, DefaultsWriteTheDocumentedLines)
{
    std::string out = written_config(&current_prefs);
    for (const char *line : {"chipmem_size=1", "bogomem_size=2", "cpu_type=68000", "cpu_speed=real",
                             "chipset=ecs_agnus", "collision_level=playfields", "sound_output=exact",
                             "joyport0=mouse", "joyport1=kbd1", "use_gui=yes",
                             "config_description=KYT default configuration",
                             "config_version=0.8.29", "ppc.use_tbc=yes", "sdl.map_raw_keys=false",
                             "kickstart_rom_file=kick.rom", "amiga.rom_path=PROGDIR:Roms/",
                             "floppy2type=-1", "maprom=0x0", "kbd_lang=us", "sound_channels=stereo",
                             "keyboard_leds=numlock:none,capslock:none,scrolllock:none"})
        EXPECT_TRUE(has_line(out, line)) << line;
    // A default record has no value for these keys, and the writer leaves their lines out instead
    // of writing them empty.
    EXPECT_EQ(out.find("config_info="), std::string::npos);
    EXPECT_EQ(out.find("filesys_no_fsdb"), std::string::npos);
    EXPECT_EQ(out.find("diskimage"), std::string::npos);
    EXPECT_EQ(out.find("filesystem"), std::string::npos);
}

TEST_F(ConfigFile, DefaultConfigurationRoundTripsByteForByte)
{
    std::string first = written_config(&current_prefs);
    temp_file file(first);
    // The reset between writing and reading ensures that the second text comes from a fresh record
    // plus the file, not from lines left over from before.
    reset_config_state();
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
    EXPECT_EQ(written_config(&current_prefs), first);
}

TEST_F(ConfigFile, FixtureSettingEveryKeyRoundTripsByteForByte)
{
    setenv("HOME", "/home/tester", 1);
    // SetUp reset the state while HOME was unset; this second reset rebuilds it with HOME in place
    // before the fixture is read.
    reset_config_state();
    std::string fixture = read_file(std::string(ORVO_SOURCE_DIR) + "/tests/data/every_key.cfg");
    // Stops here if the fixture could not be read or is empty, since the later comparisons would
    // then say nothing about the keys.
    ASSERT_FALSE(fixture.empty());
    temp_file file(fixture);
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);

    // Paths are expanded on reading and abbreviated again on writing.
    EXPECT_STREQ(current_prefs.rom_path, "/home/tester/Roms/");
    EXPECT_STREQ(current_prefs.kickstart_rom_file, "/home/tester/Roms/kick31.rom");
    EXPECT_STREQ(current_prefs.flash_file, "/home/tester/Roms/flash.nvr");
    EXPECT_STREQ(current_prefs.floppy[2], "/home/tester/Floppies/sub/three.adf");
    ASSERT_NE(current_prefs.mount_table, nullptr);
    ASSERT_EQ(current_prefs.mount_table->unit_count, 2);
    EXPECT_STREQ(current_prefs.mount_table->units[0].path, "/home/tester/HardFiles/work");
    // Level 3 with 24-bit addressing is what the text "68ec020/68881" stands for; the plain
    // "68020/68881" has the same level with the flag at 0.
    EXPECT_EQ(current_prefs.cpu_type, 3);
    EXPECT_EQ(current_prefs.cpu_24bit_addressing, 1);
    EXPECT_EQ(current_prefs.bogomem_size, 0x180000u);

    std::string first = written_config(&current_prefs);
    // The comparison is by bytes, so the fixture must list its keys in the writer's order and
    // spelling. A key added to the writer's output has to be added to the fixture at the same
    // place.
    EXPECT_EQ(first, fixture);

    // A second pass reads the program's own output into a reset record, which shows that writing
    // and reading settle on one text.
    temp_file again(first);
    reset_config_state();
    ASSERT_EQ(config_load_file(&current_prefs, again.path.c_str(), nullptr), 1);
    EXPECT_EQ(written_config(&current_prefs), first);
}

// Just levels 2 and 3 spell the address space out, with "ec" for 24 bits. For the other levels in
// the table both flag values give the same text.
TEST_F(ConfigFile, CpuTypeIsWrittenWithItsAddressSpace)
{
    struct cpu_case {
        int level;
        int addr24;
        const char *line;
    };
    const cpu_case cases[] = {
        {3, 1, "cpu_type=68ec020/68881"}, {3, 0, "cpu_type=68020/68881"},
        {2, 1, "cpu_type=68ec020"},       {2, 0, "cpu_type=68020"},
        {0, 1, "cpu_type=68000"},         {0, 0, "cpu_type=68000"},
        {1, 1, "cpu_type=68010"},         {1, 0, "cpu_type=68010"},
        {4, 1, "cpu_type=68040"},         {4, 0, "cpu_type=68040"},
        {6, 1, "cpu_type=68060"},         {6, 0, "cpu_type=68060"},
    };
    for (const cpu_case &c : cases) {
        current_prefs.cpu_type = c.level;
        current_prefs.cpu_24bit_addressing = c.addr24;
        EXPECT_TRUE(has_line(written_config(&current_prefs), c.line)) << c.line;
    }
}

// Chip memory is written in units of 0x80000 bytes, rounded down: 0x200000 gives 4, and 0x40000
// gives 0. A speed of -1 is "max", a positive one goes out under the key finegrain_cpu_speed, and
// 0 or another negative such as -7 falls back to "real".
TEST_F(ConfigFile, WrittenSizesAndSpeeds)
{
    struct size_case {
        uint32_t chip;
        int32_t speed;
        const char *chip_line;
        const char *speed_line;
    };
    const size_case cases[] = {
        {0x40000, -1, "chipmem_size=0", "cpu_speed=max"},
        {0x80000, 0, "chipmem_size=1", "cpu_speed=real"},
        {0x200000, -7, "chipmem_size=4", "cpu_speed=real"},
        {0x100000, 4, "chipmem_size=2", "finegrain_cpu_speed=4"},
    };
    for (const size_case &c : cases) {
        current_prefs.chipmem_size = c.chip;
        current_prefs.cpu_speed = c.speed;
        std::string out = written_config(&current_prefs);
        EXPECT_TRUE(has_line(out, c.chip_line)) << c.chip_line;
        EXPECT_TRUE(has_line(out, c.speed_line)) << c.speed_line;
    }
}

// Out-of-range values must still give a well-formed line. A choice without a name leaves the text
// after "=" empty, kbd_lang falls back to "FOO", and a negative mixing delay is written as 0.
TEST_F(ConfigFile, WrittenChoicesWithoutANameAreLeftEmpty)
{
    current_prefs.gfx_linemode = 3;
    current_prefs.keyboard_leds[1] = -1;
    current_prefs.kbd_lang = 9;
    // Joystick ports count from 100 and mice from 200, so 150 is written as joy50 and 299 as
    // mouse99.
    current_prefs.joyport0 = 150;
    current_prefs.joyport1 = 299;
    current_prefs.sound_stereo_mixing_delay = -3;
    std::string out = written_config(&current_prefs);
    EXPECT_TRUE(has_line(out, "gfx_linemode="));
    EXPECT_TRUE(has_line(out, "keyboard_leds=numlock:none,capslock:,scrolllock:none"));
    EXPECT_TRUE(has_line(out, "kbd_lang=FOO"));
    EXPECT_TRUE(has_line(out, "joyport0=joy50"));
    EXPECT_TRUE(has_line(out, "joyport1=mouse99"));
    EXPECT_TRUE(has_line(out, "sound_stereo_mixing_delay=0"));

    // An LED with no name reads back as the same unnamed LED.
    parse_logged("keyboard_leds", "numlock:none,capslock:,scrolllock:none");
    EXPECT_EQ(current_prefs.keyboard_leds[1], -1);
}

// Bits 1 and 2 name the two ECS chips and together give "ecs". Bit 4 outranks them: both 7 and 4
// alone are written as "aga".
TEST_F(ConfigFile, ChipsetMaskIsWrittenByItsBits)
{
    const std::pair<uint32_t, const char *> cases[] = {
        {0, "chipset=ocs"}, {1, "chipset=ecs_agnus"}, {2, "chipset=ecs_denise"},
        {3, "chipset=ecs"}, {7, "chipset=aga"},       {4, "chipset=aga"}};
    for (const auto &c : cases) {
        current_prefs.chipset = c.first;
        EXPECT_TRUE(has_line(written_config(&current_prefs), c.second)) << c.second;
    }
}

TEST_F(ConfigFile, CommentsAndBlankLinesOnlyReadSuccessfully)
{
    current_prefs.config_version = 0x123456;
    // The copy is the expected result. Its version is set to 0 because a read clears that field
    // before it looks at the lines, and this file has no config_version line to set it again.
    prefs_record *before = new prefs_record(current_prefs);
    before->config_version = 0;
    temp_file file("# a comment\n\n   \n\t\r\n#x=1\n");
    int type = 0;
    LogCapture cap;
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), &type), 1);
    // The log is compared whole, so blank lines, even those of spaces, tabs and a carriage return,
    // must be skipped without the "incomplete" message.
    EXPECT_EQ(cap.text(), "Opening cfgfile '" + file.path + "'...okay.\n");
    // A file that names no type counts as both hardware and host, which is 1 + 2 = 3.
    EXPECT_EQ(type, 3);
    // A comparison of the raw bytes covers the pointers too: config_lines must still hold the same
    // address, so no line was prepended or replaced.
    EXPECT_EQ(std::memcmp(before, &current_prefs, sizeof(prefs_record)), 0);
    delete before;
}

TEST_F(ConfigFile, MissingFileFailsWithItsMessage)
{
    // Both values start non-zero to show that they are cleared even though the file cannot be
    // opened; a caller can't rely on the old ones after a failure.
    current_prefs.config_version = 5;
    int type = 1;
    LogCapture cap;
    EXPECT_EQ(config_load_file(&current_prefs, "/nonexistent/x.cfg", &type), 0);
    EXPECT_EQ(cap.text(), "Opening cfgfile '/nonexistent/x.cfg'...failed\n");
    EXPECT_EQ(current_prefs.config_version, 0u);
    EXPECT_EQ(type, 0);
}

TEST_F(ConfigFile, LineSplittingAndComments)
{
    // A "#" starts a comment in the first column only: "#y=2" is skipped, but the indented "
    // #x=1" is read as a line with the key "#x". Blanks are trimmed later, when the line is split.
    temp_file file("  #x=1\n#y=2\nkey = value  \r\na=b=c\nnoequals\n\tgfx_framerate\t=\t3\t\n");
    LogCapture cap;
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
    std::string log = cap.text();
    EXPECT_TRUE(reported_unknown(log, "#x", "1"));
    EXPECT_EQ(log.find("'#y"), std::string::npos);
    EXPECT_TRUE(reported_unknown(log, "key", "value"));
    // The first "=" splits the line, so the value may itself contain more of them.
    EXPECT_TRUE(reported_unknown(log, "a", "b=c"));
    // A line without "=" is reported and dropped, and the reading goes on: gfx_framerate on the
    // line after it still takes effect.
    EXPECT_NE(log.find("CFGFILE: line was incomplete with only noequals\n"), std::string::npos);
    EXPECT_EQ(current_prefs.gfx_framerate, 3);
    // Unknown lines are written back newest first.
    std::string out = written_config(&current_prefs);
    // Both neighbours are part of the search text, so the unknown lines must stand in exactly this
    // place, with nothing between them and no trace of "noequals".
    EXPECT_NE(out.find("config_version=0.8.29\na=b=c\nkey=value\n#x=1\namiga.rom_path"),
              std::string::npos);
}

TEST_F(ConfigFile, SplitLineTrimsBothSides)
{
    char key[64], value[64];
    // Blanks, tabs and line ends go from both ends of the key and of the value, while a space
    // inside the key stays.
    EXPECT_EQ(config_split_line(" \tk k \r= v=w \n", key, value), 1);
    EXPECT_STREQ(key, "k k");
    EXPECT_STREQ(value, "v=w");
    LogCapture cap;
    EXPECT_EQ(config_split_line("just text", key, value), 0);
    EXPECT_EQ(cap.text(), "CFGFILE: line was incomplete with only just text\n");
}

TEST_F(ConfigFile, TextsKeep255CharactersAndOverlongLinesAreRefusedWhole)
{
    // The line buffer holds 2559 characters: a line of that length is read, one more is
    // refused with one message, and no part of it is taken for a line of its own.
    std::string fits = "config_info=" + std::string(CONFIG_LINE_SIZE - 1 - 12, 'v');
    struct overlong_case {
        const char *name;
        std::string line;
    };
    // The first two cases put exactly 2559 characters before "kickstart_rom_file=evil.rom". A
    // reader that took the overlong line in pieces of one buffer would see that tail as a setting
    // of its own. In the fourth case the key and "=" take 19 characters, so 2541 letters give
    // 2560, one over the limit.
    const std::vector<overlong_case> cases = {
        {"a value hiding a key",
         "config_description=" + std::string(2540, 'd') + "kickstart_rom_file=evil.rom"},
        {"a key hiding a key", std::string(2559, 'k') + "kickstart_rom_file=evil.rom"},
        {"a long path", "kickstart_rom_file=" + std::string(2600, 'p')},
        {"one character too many", "kickstart_rom_file=" + std::string(CONFIG_LINE_SIZE - 19, 'q')},
        {"at the end without a newline", "kickstart_rom_file=" + std::string(5000, 'e')},
    };
    for (const auto &c : cases) {
        reset_config_state();
        // This case must end the file: it has no newline and no floppy0 line behind it, so the
        // reader has to find the end of the overlong line at the end of the file.
        bool last = std::string(c.name) == "at the end without a newline";
        std::string text = fits + "\n" + c.line + (last ? "" : "\nfloppy0=after.adf\n");
        temp_file file(text);
        LogCapture cap;
        ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1) << c.name;
        std::string log = cap.text();
        // The line fits the buffer, but the text field keeps 255 of its 2547 characters.
        EXPECT_EQ(std::string(current_prefs.config_info), std::string(255, 'v')) << c.name;
        // The refused line must leave its setting at the default, not at a shortened value.
        EXPECT_STREQ(current_prefs.kickstart_rom_file, "kick.rom") << c.name;
        EXPECT_STREQ(current_prefs.config_description, "KYT default configuration") << c.name;
        if (!last) {
            EXPECT_STREQ(current_prefs.floppy[0], "after.adf") << c.name << ": the rest is read";
        }
        // The message quotes the first 40 characters of the line, enough to find it in the file.
        std::string message = "Configuration line longer than 2559 characters ignored: " +
                              c.line.substr(0, 40) + "...\n";
        size_t at = log.find(message);
        EXPECT_NE(at, std::string::npos) << c.name << ": " << log;
        // The search starts again behind the first message, so a second one for the same line
        // would be found.
        EXPECT_EQ(log.find("Configuration line longer", at + 1), std::string::npos) << c.name;
        // "evil" in the log would mean that the tail was parsed, and "incomplete" that a piece
        // without "=" was split as a line.
        EXPECT_EQ(log.find("evil"), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(log.find("incomplete"), std::string::npos) << c.name << ": " << log;
    }
}

// A line of exactly the buffer's length, without a newline at the end of the file, is whole.
TEST_F(ConfigFile, LastLineFillingTheBufferIsRead)
{
    // 2540 letters behind the 19 characters of the key and "=" make 2559. A full buffer without a
    // newline looks like the start of an overlong line until the reader sees that the file has
    // ended.
    std::string path(CONFIG_LINE_SIZE - 1 - 19, 'r');
    temp_file file("kickstart_rom_file=" + path);
    LogCapture cap;
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
    EXPECT_EQ(std::string(current_prefs.kickstart_rom_file), std::string(255, 'r'));
    EXPECT_EQ(cap.text().find("longer"), std::string::npos) << cap.text();
}

TEST_F(ConfigFile, RepeatedUnknownKeyIsKeptAndReportedOnce)
{
    // Keys are compared without regard to case, so FOO repeats foo. The first line is the one kept
    // and reported; the second is dropped silently.
    temp_file file("foo=1\nFOO=2\n");
    LogCapture cap;
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
    std::string log = cap.text();
    EXPECT_TRUE(reported_unknown(log, "foo", "1"));
    EXPECT_FALSE(reported_unknown(log, "FOO", "2"));
    int count = 0;
    for (config_line *n = current_prefs.config_lines; n; n = n->next)
        count++;
    EXPECT_EQ(count, 1);
}

// The repeat test compares whole keys: an unknown key that is the part before the dot of a
// later one (or of a target the host parser knows) does not hide that line, whichever comes
// first; the same whole key in another case is still one line. Every unknown line is saved.
TEST_F(ConfigFile, UnknownKeysSharingThePartBeforeTheDotAreAllSaved)
{
    const struct {
        const char *file;
        std::vector<std::string> saved;   // the unknown lines written back, newest first
    } cases[] = {
        {"a=1\na.b=2\n", {"a.b=2", "a=1"}},
        {"a.b=2\na=1\n", {"a=1", "a.b=2"}},
        {"a=1\na.b=2\na.c=3\nA.B=4\n", {"a.c=3", "a.b=2", "a=1"}},
        {"sdl=1\nsdl.unheard_of=2\n", {"sdl.unheard_of=2", "sdl=1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        reset_config_state();
        temp_file file(c.file);
        LogCapture cap;
        ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
        // The expected block runs from the version line to amiga.rom_path, so a missing, extra or
        // misplaced unknown line breaks the match. In the third case A.B=4 repeats a.b and must
        // not appear.
        std::string block = "config_version=0.8.29\n";
        for (const std::string &line : c.saved) {
            block += line + "\n";
            // The saved lines also serve as the expected messages: each is cut at its "=" into the
            // key and value that must have been reported.
            size_t eq = line.find('=');
            EXPECT_TRUE(reported_unknown(cap.text(), line.substr(0, eq), line.substr(eq + 1))) << cap.text();
        }
        EXPECT_NE(written_config(&current_prefs).find(block + "amiga.rom_path"), std::string::npos)
            << written_config(&current_prefs);
    }
}

// Repeated keys are found through an index of the list; it follows whichever list a record
// holds, lines prepended from outside the reader (the letter options), and a reset.
TEST_F(ConfigFile, RepeatedKeysAreFoundInTheRecordsOwnList)
{
    auto count = [](const prefs_record &p) {
        int n = 0;
        for (const config_line *l = p.config_lines; l; l = l->next)
            n++;
        return n;
    };
    // Options parsed directly enter the same list as lines read from a file, so the repeat check
    // applies here too and FOO is not added.
    config_parse_option(&current_prefs, "foo", "1", 0);
    config_parse_option(&current_prefs, "FOO", "2", 0);
    EXPECT_EQ(count(current_prefs), 1);

    // The zeroed record starts with an empty list. That foo is unknown in it, although
    // current_prefs already holds foo, shows that the index is not shared between records.
    prefs_record *other = static_cast<prefs_record *>(std::calloc(1, sizeof(prefs_record)));
    EXPECT_FALSE(config_line_key_known(other, "foo"));
    config_parse_option(other, "Foo", "3", 0);
    config_parse_option(other, "bar", "4", 0);
    EXPECT_EQ(count(*other), 2);
    EXPECT_TRUE(config_line_key_known(&current_prefs, "fOO"));
    EXPECT_FALSE(config_line_key_known(&current_prefs, "bar"));

    // This line is linked in by hand, bypassing config_parse_option. The index must notice that
    // the head of the list has changed, or "R" would not be found.
    config_line *letter = new_config_line("r", "x.rom", 0);
    letter->next = current_prefs.config_lines;
    current_prefs.config_lines = letter;
    EXPECT_TRUE(config_line_key_known(&current_prefs, "R"));
    EXPECT_FALSE(config_line_key_known(other, "r"));
    std::free(other);

    reset_config_state();
    EXPECT_FALSE(config_line_key_known(&current_prefs, "foo"));
    // After the reset foo must count as new again. An index that still remembered the old list
    // would drop this line, leaving nothing to count.
    config_parse_option(&current_prefs, "foo", "5", 0);
    EXPECT_EQ(count(current_prefs), 1);
    EXPECT_STREQ(current_prefs.config_lines->value, "5");
}

TEST_F(ConfigFile, ObsoleteKeysAreDroppedWithTheirMessage)
{
    struct obsolete_case {
        const char *key;
        const char *log;
    };
    // Exact names are matched without regard to case and reported in lower case. Longer keys are
    // caught by how they begin, such as gfx_opengl_ and gfx_3d; gfx_3 is too short for that and
    // falls through to the unknown keys.
    const obsolete_case cases[] = {
        {"accuracy", "obsolete config entry 'accuracy'\n"},
        {"Sound_Max_Buf", "obsolete config entry 'sound_max_buf'\n"},
        {"gfx_opengl", "obsolete config entry 'gfx_opengl'\n"},
        {"gfx_opengl_whatever", "obsolete config entry 'gfx_opengl_whatever\n"},
        {"gfx_3d_thing", "obsolete config entry 'gfx_3d_thing\n"},
        {"gfx_3", "unknown config entry: 'gfx_3=1'\n"},
    };
    // The record is not reset between the cases, so the list checked afterwards holds whatever all
    // six left behind.
    for (const obsolete_case &c : cases) {
        EXPECT_EQ(parse_logged(c.key, "1"), c.log) << c.key;
    }
    // Only the unknown one is remembered.
    ASSERT_NE(current_prefs.config_lines, nullptr);
    EXPECT_STREQ(current_prefs.config_lines->key, "gfx_3");
    EXPECT_EQ(current_prefs.config_lines->next, nullptr);
}

TEST_F(ConfigFile, ParsedLinesAreRememberedAsTheyCameIn)
{
    parse_logged("SDL.Map_Raw_Keys", "yes");
    parse_logged("cpu_type", "68020");
    // The second cpu_type line changes the setting to level 4 but not the list, where the first
    // line with its value 68020 stays. The list therefore shows what came in, not the current
    // settings.
    parse_logged("cpu_type", "68040");
    ASSERT_NE(current_prefs.config_lines, nullptr);
    EXPECT_STREQ(current_prefs.config_lines->key, "cpu_type");
    EXPECT_STREQ(current_prefs.config_lines->value, "68020");
    // Lines that a parser recognised are remembered as well; this flag tells them from the unknown
    // ones.
    EXPECT_EQ(current_prefs.config_lines->unknown, 0);
    ASSERT_NE(current_prefs.config_lines->next, nullptr);
    EXPECT_STREQ(current_prefs.config_lines->next->key, "SDL.Map_Raw_Keys");
    EXPECT_EQ(current_prefs.config_lines->next->next, nullptr);
    EXPECT_EQ(current_prefs.map_raw_keys, 1);
    EXPECT_EQ(current_prefs.cpu_type, 4);
}

// The type is a mask of 1 for hardware and 2 for host. When neither is set to true the result is
// 3, the same as for a file that says nothing.
TEST_F(ConfigFile, TypeWordRecordsHardwareAndHostAndSelectsParsers)
{
    struct type_case {
        const char *text;
        int type;
    };
    const type_case cases[] = {{"config_hardware=true\n", 1},
                               {"config_host=yes\n", 2},
                               {"config_hardware=true\nconfig_host=true\n", 3},
                               {"config_hardware=false\nconfig_host=false\n", 3}};
    for (const type_case &c : cases) {
        temp_file file(c.text);
        int type = 0;
        ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), &type), 1);
        EXPECT_EQ(type, c.type) << c.text;
    }
    // With the hardware type only, host keys are not parsed but not unknown either.
    temp_file file("use_gui=no\ncpu_type=68020\n");
    // The type also works as an input: 1 asks for the hardware settings alone. So cpu_type is
    // applied, while use_gui keeps its default of 1 despite the "no" in the file.
    int type = 1;
    LogCapture cap;
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), &type), 1);
    EXPECT_EQ(current_prefs.use_gui, 1);
    EXPECT_EQ(current_prefs.cpu_type, 2);
    EXPECT_EQ(cap.text().find("unknown"), std::string::npos);
}

TEST_F(ConfigFile, DescriptionReadLeavesTheRecordsAlone)
{
    std::string desc(200, 'd');
    temp_file file("cpu_type=68040\nconfig_description=" + desc + "\n");
    char out[256] = {};
    int type = 0;
    EXPECT_EQ(config_read_description(file.path.c_str(), out, &type), 1);
    // The description is cut to 127 characters whatever the caller's buffer could hold, so 200
    // letters come back as 127.
    EXPECT_EQ(std::string(out), std::string(127, 'd'));
    EXPECT_EQ(type, 3);
    // The file asks for a 68040, and the level staying 0 shows that the reading does not touch
    // current_prefs.
    EXPECT_EQ(current_prefs.cpu_type, 0);
    EXPECT_EQ(config_read_description("/nonexistent/x", out, nullptr), 0);
}

// Extra parameters override the file: it asks for a 68000 and a frame rate of 2, and the
// parameters replace both.
TEST_F(ConfigFile, ExtraParametersApplyAfterEveryFullRead)
{
    LogCapture cap;
    // A text without "=" is refused with 0 and the reader's usual message, and is not added to the
    // list.
    EXPECT_EQ(config_add_extra_param("no equals"), 0);
    EXPECT_EQ(cap.text(), "CFGFILE: line was incomplete with only no equals\n");
    EXPECT_NE(config_add_extra_param("cpu_type = 68020"), 0);
    EXPECT_NE(config_add_extra_param("cpu_type=68040"), 0);
    EXPECT_NE(config_add_extra_param("gfx_framerate=4"), 0);
    temp_file file("cpu_type=68000\ngfx_framerate=2\n");
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
    // Newest first: 68040 is applied before the older 68020, which therefore wins.
    EXPECT_EQ(current_prefs.cpu_type, 2);
    EXPECT_EQ(current_prefs.gfx_framerate, 4);
    // A null parameter empties the list, so that later reads are no longer overridden.
    config_add_extra_param(nullptr);
    EXPECT_EQ(config_file.extra_params, nullptr);
}

TEST_F(ConfigFile, HomePrefixIsExpandedOnReadingAndPutBackOnWriting)
{
    setenv("HOME", "/h", 1);
    temp_file file("amiga.rom_path=~/roms\namiga.savestate_path=~\n");
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
    EXPECT_STREQ(current_prefs.rom_path, "/h/roms");
    // A lone "~" gains a slash on reading, and is therefore written back as "~/" and not as it
    // stood in the file.
    EXPECT_STREQ(current_prefs.savestate_path, "/h/");
    std::string out = written_config(&current_prefs);
    EXPECT_TRUE(has_line(out, "amiga.rom_path=~/roms"));
    EXPECT_TRUE(has_line(out, "amiga.savestate_path=~/"));
    // A path that only shares the leading characters of HOME is written as it stands.
    std::strcpy(current_prefs.floppy_path, "/hx/disks/");
    EXPECT_TRUE(has_line(written_config(&current_prefs), "amiga.floppy_path=/hx/disks/"));
}

// With HOME unset there is nothing to put in place of the tilde, so the text passes through
// reading and writing unchanged.
TEST_F(ConfigFile, WithoutHomeTheTildeIsKept)
{
    temp_file file("amiga.rom_path=~/roms\n");
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
    EXPECT_STREQ(current_prefs.rom_path, "~/roms");
    EXPECT_TRUE(has_line(written_config(&current_prefs), "amiga.rom_path=~/roms"));
}

// The token stands for the folder of the kind of file concerned: the floppy path for floppy0, the
// ROM path for the kickstart file. Diskimage lines are left as they are.
TEST_F(ConfigFile, FilePathTokenExpandsInFloppiesAndRomFiles)
{
    temp_file file("floppy0=$(FILE_PATH)/x.adf\nkickstart_rom_file=$(FILE_PATH)//kick.rom\n"
                   "diskimage0=$(FILE_PATH)/y.adf\n");
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
    EXPECT_STREQ(current_prefs.floppy[0], "PROGDIR:Floppies/x.adf");
    EXPECT_STREQ(current_prefs.kickstart_rom_file, "PROGDIR:Roms/kick.rom");
    EXPECT_STREQ(current_prefs.diskimage[0], "$(FILE_PATH)/y.adf");
    std::string out = written_config(&current_prefs);
    EXPECT_TRUE(has_line(out, "floppy0=$(FILE_PATH)/x.adf"));
    // The doubled slash was reduced to one on reading, so the written line differs from the one
    // read.
    EXPECT_TRUE(has_line(out, "kickstart_rom_file=$(FILE_PATH)/kick.rom"));
}

TEST(PathPrefix, SubstitutionCases)
{
    struct prefix_case {
        const char *prefix, *replacement, *path, *result;
    };
    // The joint gets a single slash: "/home/u/" with "//roms" gives "/home/u/roms", and "PROGDIR:"
    // exchanged for the token gains one before "kick.rom". A path equal to the prefix ends in a
    // slash after the exchange, and an empty prefix changes nothing.
    const prefix_case cases[] = {
        {"~", "/home/u/", "~//roms", "/home/u/roms"},
        {"~", "/home/u/", "~", "/home/u/"},
        {"~", "/home/u", "~/a/b", "/home/u/a/b"},
        {"", "/x", "abc", "abc"},
        {"~", "/h", "/abs/path", "/abs/path"},
        {"$(FILE_PATH)", "PROGDIR:", "$(FILE_PATH)/kick.rom", "PROGDIR:/kick.rom"},
        {"PROGDIR:Roms/", "$(FILE_PATH)", "PROGDIR:Roms/kick.rom", "$(FILE_PATH)/kick.rom"},
        {"PROGDIR:", "$(FILE_PATH)", "PROGDIR:kick.rom", "$(FILE_PATH)/kick.rom"},
        // The prefix must end at a path boundary.
        {"/home/u", "~", "/home/user2/roms", "/home/user2/roms"},
        {"/home/u", "~", "/home/u/roms", "~/roms"},
        {"/home/u", "~", "/home/u", "~/"},
        {"~", "/h", "~foo", "~foo"},
        {"PROGDIR:Roms", "$(FILE_PATH)", "PROGDIR:RomsOld/k.rom", "PROGDIR:RomsOld/k.rom"},
    };
    for (const prefix_case &c : cases) {
        // The result is allocated even when the path comes back unchanged, so the caller has to
        // free it in each case.
        char *r = substitute_path_prefix(c.prefix, c.replacement, c.path);
        EXPECT_STREQ(r, c.result) << c.prefix << " " << c.path;
        std::free(r);
    }
}

TEST(PathPrefix, HomeExpansionKeepsTheBufferBound)
{
    setenv("HOME", "/a/very/long/home", 1);
    // The full text would be "/a/very/long/home/x". The buffer of 12 keeps its first 11 characters
    // and the terminator.
    char buf[12] = "~/x";
    expand_home_prefix(buf, sizeof buf);
    EXPECT_STREQ(buf, "/a/very/lon");
    unsetenv("HOME");
    char kept[8] = "~/y";
    expand_home_prefix(kept, sizeof kept);
    EXPECT_STREQ(kept, "~/y");
}

TEST(ConfigWriter, OverlongLineIsCutSafelyAndReported)
{
    std::string huge(3000, 'z');
    char *buf = nullptr;
    size_t len = 0;
    // The stream sets the buffer pointer and length when it is closed, so they are read after
    // fclose, and the buffer must then be freed.
    FILE *f = open_memstream(&buf, &len);
    LogCapture cap;
    config_write_line(f, "k=%s\n", huge.c_str());
    config_write_line(f, "next=1\n");
    std::fclose(f);
    std::string out(buf, len);
    std::free(buf);
    // The line has 2 + 3000 + 1 = 3003 characters. It is cut to 2558 of text plus its newline,
    // 2559 in all, and "next=1" with its newline adds 7. Without the newline kept at the cut, the
    // next line would become part of this one.
    ASSERT_EQ(out.size(), 2559u + 7u);
    EXPECT_EQ(out.substr(0, 2), "k=");
    EXPECT_EQ(out[2558], '\n');
    EXPECT_EQ(out.substr(2559), "next=1\n");
    EXPECT_NE(cap.text().find("Configuration line of 3003 characters cut to 2559"),
              std::string::npos);
}

TEST_F(ConfigFile, SaveFileLogsAndWritesTheWholeRecord)
{
    char path[] = "/tmp/orvo-save-XXXXXX";
    // Only the unique name is needed, so the descriptor is closed at once. The save then replaces
    // an existing empty file.
    close(mkstemp(path));
    LogCapture cap;
    EXPECT_EQ(config_save_file(&current_prefs, path, 0), 1);
    EXPECT_EQ(config_save_file(&current_prefs, "/nonexistent/dir/x.cfg", 0), 0);
    // The "save config" line is logged before the attempt, so it appears for the failed save as
    // well.
    EXPECT_EQ(cap.text(), std::string("save config '") + path +
                              "'\nsave config '/nonexistent/dir/x.cfg'\n"
                              "Cannot save the configuration to '/nonexistent/dir/x.cfg': "
                              "No such file or directory\n");
    std::string saved = read_file(path);
    unlink(path);
    // A type of 0 in the save is written like 3, with both the hardware and the host line set to
    // true.
    EXPECT_EQ(saved, written_config(&current_prefs, 3));
    EXPECT_TRUE(has_line(saved, "config_hardware=true"));
    EXPECT_TRUE(has_line(saved, "config_host=true"));
    EXPECT_TRUE(has_line(written_config(&current_prefs, 2), "config_hardware=false"));
}

// The files of a folder, by name.
std::vector<std::string> folder_names(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *d = opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list, because the loop then ends at once.
    while (dirent *e = d ? readdir(d) : nullptr)
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    if (d)
        closedir(d);
    // The order in which readdir returns the entries is not fixed, so they are sorted to be
    // comparable with a written-out list.
    std::sort(names.begin(), names.end());
    return names;
}

// A save replaces the old file whole: its permissions are kept, a link is followed, and
// nothing else is left in the folder.
TEST_F(ConfigFile, SaveReplacesTheOldFileWhole)
{
    TempDir dir;
    std::string path = dir.file("kytrc");
    // Far longer than the new configuration, so an overwrite in place without truncation would
    // leave old letters behind the new text.
    std::string old_text(100000, 'o');
    { std::ofstream(path) << old_text; }
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(symlink(path.c_str(), dir.file("link").c_str()), 0);
    LogCapture cap;
    ASSERT_EQ(config_save_file(&current_prefs, dir.file("link").c_str(), 0), 1) << cap.text();
    EXPECT_EQ(read_file(path), written_config(&current_prefs, 3)) << "the shorter text leaves no tail";
    struct stat st;
    // lstat looks at the link itself, which must still be a link; the stat below follows it to the
    // file whose permissions are checked.
    ASSERT_EQ(lstat(dir.file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"kytrc", "link"}));
}

// A save that fails keeps the old configuration: writes beyond a file-size limit fail (in a
// child process, whose limit is its own), a folder that is gone, a target that is no
// regular file. The failure is reported and no temporary file is left behind.
TEST_F(ConfigFile, FailedSaveKeepsTheOldFile)
{
    TempDir dir;
    std::string path = dir.file("kytrc");
    const std::string old_text = "config_description=the old one\n";
    { std::ofstream(path) << old_text; }

    // The size limit would also hit the files of the test program itself, so it is set in a child
    // process.
    pid_t pid = fork();
    if (pid == 0) {
        // By default this signal ends the process at the first write beyond the limit. Ignored, it
        // lets the write fail with the error "File too large", which is what the save has to
        // handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit of 1000 bytes is below the size of the written configuration but leaves room
        // for the old file.
        struct rlimit limit = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        LogCapture cap;
        int saved = config_save_file(&current_prefs, path.c_str(), 0);
        bool reported = cap.text().find("Cannot save the configuration to '" + path + "': File too large\n") !=
                        std::string::npos;
        // The exit code carries the result, since a failed check in the child would not reach the
        // parent. _exit also skips the exit handlers and buffered output inherited from the
        // parent.
        _exit(saved == 0 && reported ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail with its message";
    EXPECT_EQ(read_file(path), old_text);
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"kytrc"});

    // A pipe without a reader would block a plain open for writing, so the target's kind has to be
    // checked before it is opened.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    LogCapture cap;
    EXPECT_EQ(config_save_file(&current_prefs, dir.file("fifo").c_str(), 0), 0);
    EXPECT_NE(cap.text().find("Cannot save the configuration to '" + dir.file("fifo") +
                              "': not a regular file\n"),
              std::string::npos) << cap.text();
    EXPECT_EQ(config_save_file(&current_prefs, dir.file("gone/kytrc").c_str(), 0), 0);
    // The list also shows that the missing folder was not created by the attempt to save into it.
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"fifo", "kytrc"}));
}

TEST_F(ConfigFile, InputLinesRoundTripAndSurviveRecordCopies)
{
    temp_file file("input.config=1\ninput.joymouse_speed_analog=2\ninput.config=3\n"
                   "input.2.joystick.4.button.1='kept text'.0\n");
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
    // A plain byte copy is enough because the custom texts are stored inside the record and not
    // behind pointers.
    std::memcpy(&pending_prefs, &current_prefs, sizeof(prefs_record));
    // The copy owns its texts: changing the record it was copied from leaves it alone.
    current_prefs.joystick_maps[2][4].custom[1][0][0] = 'X';
    std::string out = written_config(&pending_prefs);
    // input.config was given twice; the last value wins, and the line is written once, at its
    // fixed place before the speed.
    EXPECT_NE(out.find("\ninput.config=3\ninput.joymouse_speed_analog=2\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("input.config=1"), std::string::npos);
    EXPECT_NE(out.find("\ninput.2.joystick.4.disabled=0\ninput.2.joystick.4.button.1='kept text'.0\n"),
              std::string::npos) << out;
    // The defaults: the settings with their default values and no custom texts.
    reset_config_state();
    out = written_config(&current_prefs);
    EXPECT_NE(out.find("\ninput.config=0\ninput.joymouse_speed_analog=20\ninput.joymouse_speed_digital=10\n"
                       "input.joymouse_deadzone=33\ninput.joystick_deadzone=33\ninput.mouse_speed=100\n"
                       "input.autofire=10\n"),
              std::string::npos) << out;
    // Custom texts are written in single quotes, so a default output without any quote contains
    // none of them.
    EXPECT_EQ(out.find("'"), std::string::npos);
}

// A 64 KB RAM bank at 0x100000 for the guest lookup.
uint8_t guest_ram[65536];
// The low 16 bits select the byte in the array: guest address 0x100100 is guest_ram[0x100].
uint32_t ram_bget(uint32_t a) { return guest_ram[a & 0xffff]; }
void ram_bput(uint32_t a, uint32_t v) { guest_ram[a & 0xffff] = static_cast<uint8_t>(v); }

// Puts a small RAM bank into the guest's address space for the lookup to read the key from and
// write the value to. The tests place the name at 0x100000 and the destination at 0x100100.
class GuestLookup : public ConfigFile {
protected:
    mem_bank bank{};
    mem_bank *saved = nullptr;
    void SetUp() override
    {
        ConfigFile::SetUp();
        // Only the byte handlers are filled in, so the lookup has to reach this memory one byte at
        // a time.
        bank.bget = ram_bget;
        bank.bput = ram_bput;
        // The previous bank is kept before the slot is changed. Slot 0x10 covers the 64 KB from
        // 0x100000, as the index is the address divided by 0x10000.
        saved = bank_table[0x10];
        map_bank_slot(0x10, &bank);
        // 0xee marks bytes that have not been written; it occurs in none of the texts used here.
        std::memset(guest_ram, 0xee, sizeof guest_ram);
        // An unknown key is enough for these tests, because the lookup answers from the remembered
        // lines.
        parse_logged("mystery", "abcdef");
    }
    void TearDown() override
    {
        // The slot must be restored before the fixture is destroyed, or the table would keep
        // pointing at a bank that no longer exists.
        map_bank_slot(0x10, saved);
        ConfigFile::TearDown();
    }
    // The terminator is copied too, so a shorter name does not run on into the rest of an earlier
    // one.
    void put_name(const char *name) { std::memcpy(guest_ram, name, std::strlen(name) + 1); }
};

TEST_F(GuestLookup, CopiesTheValueWithinTheGivenSize)
{
    struct lookup_case {
        uint32_t size;
        const char *expect;  // bytes expected at the destination, 0xee past them
        size_t written;
    };
    // The size counts the terminator. With 4 the value is cut to "abcd" and no terminator is
    // written; 7 holds the six letters and the terminator; 100 still writes just 7 bytes.
    const lookup_case cases[] = {{4, "abcd", 4}, {7, "abcdef", 7}, {100, "abcdef", 7}};
    for (const lookup_case &c : cases) {
        std::memset(guest_ram + 0x100, 0xee, 0x100);
        // The key was stored in lower case, so this also checks that the guest's name matches in
        // either case.
        put_name("MYSTERY");
        EXPECT_EQ(config_lookup_for_guest(0, 0x100000, 0x100100, c.size), 0x100100u);
        EXPECT_EQ(std::memcmp(guest_ram + 0x100, c.expect, c.written), 0) << c.size;
        EXPECT_EQ(guest_ram[0x100 + c.written], 0xee) << c.size;
    }
}

TEST_F(GuestLookup, SizeZeroAnswersTheDestinationWithoutWriting)
{
    put_name("mystery");
    // A caller can tell from the returned address that the key exists, even when there is no room
    // for its value.
    EXPECT_EQ(config_lookup_for_guest(0, 0x100000, 0x100100, 0), 0x100100u);
    EXPECT_EQ(guest_ram[0x100], 0xee);
}

// Zero is the answer for a mode other than 0, for a key that no line has and for an empty name.
// The destination stays untouched in all three calls.
TEST_F(GuestLookup, OtherModesUnknownAndEmptyNamesAnswerZero)
{
    put_name("mystery");
    EXPECT_EQ(config_lookup_for_guest(1, 0x100000, 0x100100, 8), 0u);
    put_name("nothing");
    EXPECT_EQ(config_lookup_for_guest(0, 0x100000, 0x100100, 8), 0u);
    put_name("");
    EXPECT_EQ(config_lookup_for_guest(0, 0x100000, 0x100100, 8), 0u);
    EXPECT_EQ(guest_ram[0x100], 0xee);
}

// The example options file of README.md (between its markers, without the code fence) is
// what users copy first: every line is read without a complaint, its values are those its
// comments name, and kyt runs with it as .kytrc to the machine's start without a message
// of the reader or of the validation.
TEST_F(ConfigFile, TheReadmesExampleLoadsWithoutAComplaint)
{
    const std::string readme = read_file(std::string(ORVO_SOURCE_DIR) + "/README.md");
    const std::string begin = "<!-- example .kytrc: begin -->\n", end = "<!-- example .kytrc: end -->";
    const size_t from = readme.find(begin), to = readme.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // The text is taken from behind the first marker up to the start of the second, so neither
    // marker reaches the reader.
    std::istringstream block(readme.substr(from + begin.size(), to - from - begin.size()));
    std::string example, line;
    while (std::getline(block, line))
        if (line.rfind("```", 0) != 0)
            example += line + "\n";
    // Guards against markers that enclose nothing useful: an empty file would also load without a
    // complaint.
    ASSERT_NE(example.find("chipmem_size="), std::string::npos) << example;

    temp_file file(example);
    {
        LogCapture log;
        ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
        // The log must consist of this single line, so a message about any line of the example
        // fails the test.
        EXPECT_EQ(log.text(), "Opening cfgfile '" + file.path + "'...okay.\n");
    }
    EXPECT_EQ(current_prefs.use_gui, 0);
    EXPECT_STREQ(current_prefs.kickstart_rom_file, "kick.rom");
    EXPECT_EQ(current_prefs.chipset, 1u) << "ECS Agnus";
    EXPECT_EQ(current_prefs.ntsc, 0);
    EXPECT_EQ(current_prefs.cpu_type, 0);
    EXPECT_EQ(current_prefs.cpu_24bit_addressing, 1);
    EXPECT_EQ(current_prefs.cpu_compatible, 1);
    EXPECT_EQ(current_prefs.cpu_cycle_exact, 0);
    EXPECT_EQ(current_prefs.blitter_cycle_exact, 0);
    EXPECT_EQ(current_prefs.chipmem_size, 0x100000u) << "1 MB";
    EXPECT_EQ(current_prefs.bogomem_size, 0x80000u) << "512 KB";
    EXPECT_EQ(current_prefs.fastmem_size, 0u);
    EXPECT_EQ(current_prefs.z3mem_size, 0u);

    // The demo ROM of 512 KB is placed under the name kick.rom, which is what the example's
    // kickstart_rom_file asks for.
    bytes demo = read_all(std::string(ORVO_BINARY_DIR) + "/demo/demo.rom");
    ASSERT_EQ(demo.size(), 524288u);
    KytProcess kyt({}, {{".kytrc", example}, {"kick.rom", std::string(demo.begin(), demo.end())}}, {}, 30);
    ASSERT_TRUE(kyt.started());
    // This message shows that the machine has started with the example's PAL setting; only then is
    // the process interrupted, and it must still exit with 0.
    ASSERT_TRUE(kyt.wait_for_log("PAL mode")) << kyt.log();
    kyt.send_signal(SIGINT);
    EXPECT_EQ(kyt.wait(), 0) << kyt.log();
    EXPECT_NE(kyt.log().find("Opening cfgfile '.kytrc'...okay.\n"), std::string::npos) << kyt.log();
    // This line confirms in the running program what was checked in the record above: level 0,
    // compatible mode as "prefetch", and 24-bit addressing.
    EXPECT_NE(kyt.log().find("Building CPU table for configuration: 68000 prefetch 24-bit addressing\n"),
              std::string::npos) << kyt.log();
    // The phrases are parts of messages from the reader and from the later validation. The
    // complete log is printed with a match so that its source can be seen.
    for (const char *complaint : {"unknown config entry", "Unknown value", "requires", "out of range", "obsolete",
                                  "CFGFILE:", "Unsupported", "Invalid", "Bad ", "Please use", "can't", "Can't",
                                  "Expansion boards", "Failed"})
        EXPECT_EQ(kyt.log().find(complaint), std::string::npos) << complaint << "\n" << kyt.log();
}

}  // namespace
