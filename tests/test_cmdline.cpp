// The command line: long options, letter options with their exact messages, and the help.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <vector>

#include "cmdline.h"
#include "cfgfile.h"
#include "config_support.h"
#include "log.h"
#include "main.h"
#include "missing.h"
#include "prefs.h"
#include "scsiemul.h"

namespace {

// Drives the command-line parser with hand-built word lists and compares the resulting global
// preferences and the exact log text with expected values. Most tests go through run(), which
// captures the log, or through run_letter_cases(), which adds a reset to default preferences
// before each row of a table. The state lives in current_prefs, emulator and scsi_log_enabled, so
// two calls of run() with no reset between them build on each other, and some tests rely on that.
// Options that end the program are run in a child process by death tests, with the log sent to
// standard error. Further tests hold the README and the help text against the keys that the
// options reader takes.
class CommandLine : public testing::Test {
protected:
    void SetUp() override
    {
        // With HOME unset, the defaults set up next cannot depend on the environment of whoever
        // runs the tests.
        unsetenv("HOME");
        reset_config_state();
        // The tests of -config= and -f look at this name afterwards: it changes to the path of a
        // file that was opened and stays ".kytrc" when opening fails.
        std::strcpy(emulator.options_file_name, ".kytrc");
        scsi_log_enabled = 0;
    }
    void TearDown() override { reset_config_state(); }
};

// Runs the argument loop over the given words (after the program name); answers the log.
std::string run(std::vector<std::string> words)
{
    // The words are held by value, so the pointers from data() stay valid and writable for the
    // whole parse. No null pointer follows the last word, so the loop has to stop by the count.
    std::vector<char *> argv = {const_cast<char *>("kyt")};
    for (std::string &w : words)
        argv.push_back(w.data());
    // The capture has to exist before the parser runs, since only what is logged during its
    // lifetime can be in the answer. Preferences are not reset here; a caller that needs defaults
    // resets them first.
    LogCapture cap;
    parse_cmdline(static_cast<int>(argv.size()), argv.data());
    return cap.text();
}

// Gives a function, not a value, because the tables are built before any option is parsed and the
// field has to be read after the run. Widening to 64 bits keeps an unsigned 0xFFFFFFFF distinct
// from -1.
#define F(expr) [] { return static_cast<int64_t>(current_prefs.expr); }

// One table row: the words to parse, the fields to read afterwards with their expected values, and
// the complete log. An empty log string demands that nothing was printed, and an empty field list
// checks the log alone.
struct letter_case {
    std::vector<std::string> words;
    std::vector<std::pair<std::function<int64_t()>, int64_t>> fields;
    std::string log;
};

void run_letter_cases(const std::vector<letter_case> &cases)
{
    for (const letter_case &c : cases) {
        // Each row starts from defaults, so an expected value may also be a default that the
        // option had to leave alone.
        reset_config_state();
        std::string label;
        for (const std::string &w : c.words)
            label += w + " ";
        std::string log = run(c.words);
        EXPECT_EQ(log, c.log) << label;
        // The index is the position within the row's field list; together with the label it
        // identifies a failed check, as the getters carry no names.
        for (size_t i = 0; i < c.fields.size(); i++)
            EXPECT_EQ(c.fields[i].first(), c.fields[i].second) << label << " field " << i;
    }
}

const char *const JOY_MESSAGE = "Bad joystick mode specification. Use -J xy, where x and y\n"
                                "can be 0 for joystick 0, 1 for joystick 1, M for mouse, and\n"
                                "a, b or c for different keyboard settings.\n";
const char *const COMPAT_MESSAGE = "The more compatible CPU emulation is only available for 68000\n"
                                   "emulation, not for 68010 upwards.\n";

TEST_F(CommandLine, CpuLetter)
{
    // The digit picks the CPU type and the letters after it modify it. A refused modifier logs a
    // message but keeps the type: "-C1c" gives type 1 with cpu_compatible 0. An unknown letter
    // does not stop the scan, so the "a" in "-C3qa" still sets 24-bit addressing. A bad first
    // digit as in "-C5" changes nothing, leaving the defaults of type 0 and compatible 1.
    run_letter_cases({
        {{"-C2a"}, {{F(cpu_type), 2}, {F(cpu_24bit_addressing), 1}, {F(cpu_compatible), 0}}, ""},
        {{"-C2"}, {{F(cpu_type), 2}, {F(cpu_24bit_addressing), 0}}, ""},
        {{"-C0c"}, {{F(cpu_type), 0}, {F(cpu_compatible), 1}, {F(cpu_24bit_addressing), 1}}, ""},
        {{"-C0"}, {{F(cpu_compatible), 0}}, ""},
        {{"-C1c"}, {{F(cpu_type), 1}, {F(cpu_compatible), 0}}, COMPAT_MESSAGE},
        {{"-C", "1a"},
         {{F(cpu_type), 1}},
         "In 68000/68010 emulation, the address space is always 24 bit.\n"},
        {{"-C4a"},
         {{F(cpu_type), 4}, {F(cpu_24bit_addressing), 0}},
         "In 68040/060 emulation, the address space is always 32 bit.\n"},
        {{"-C3qa"},
         {{F(cpu_type), 3}, {F(cpu_24bit_addressing), 1}},
         "Bad CPU parameter specified - type \"kyt -h\" for help.\n"},
        {{"-C5"},
         {{F(cpu_type), 0}, {F(cpu_compatible), 1}},
         "CPU parameter string must begin with '0', '1', '2', '3' or '4'.\n"},
    });
}

TEST_F(CommandLine, JoystickLetter)
{
    // Joystick n is stored as 100 + n, the mouse as 200, and keyboard settings a and b as 0 and 1,
    // in either letter case. The defaults are 2 and 0. Characters are applied from left to right:
    // "-J1q" keeps 101 for the first port, while "-Jq1" stops at once and leaves both defaults.
    // "-J00" is reported as an error, yet both ports hold 100 afterwards.
    run_letter_cases({
        {{"-J0m"}, {{F(joyport0), 100}, {F(joyport1), 200}}, ""},
        {{"-J", "Ab"}, {{F(joyport0), 0}, {F(joyport1), 1}}, ""},
        {{"-JM1"}, {{F(joyport0), 200}, {F(joyport1), 101}}, ""},
        {{"-J00"}, {{F(joyport0), 100}, {F(joyport1), 100}}, JOY_MESSAGE},
        {{"-Jq1"}, {{F(joyport0), 2}, {F(joyport1), 0}}, JOY_MESSAGE},
        {{"-J1q"}, {{F(joyport0), 101}, {F(joyport1), 0}}, JOY_MESSAGE},
        {{"-J0"}, {{F(joyport0), 2}, {F(joyport1), 0}}, JOY_MESSAGE},
        {{"-J01c"}, {{F(joyport0), 2}, {F(joyport1), 101}}, JOY_MESSAGE},
    });
}

TEST_F(CommandLine, DisplayLetter)
{
    const std::string bad = "Bad display mode specification.\n"
                            "The format to use is: \"width:height:modifiers\"\n"
                            "Type \"kyt -h\" for detailed help.\n";
    // One width and one height serve both the windowed and the fullscreen fields, so the rows
    // check a mixture of them. Lower-case x or y centres with 1, upper-case with 2. Line mode ends
    // at 0 with neither d nor D, 2 with D and 3 with both, where the conflict is only reported.
    // Without a modifier field the whole option is rejected: the width stays at 720 and the line
    // mode at 1.
    run_letter_cases({
        {{"-O640:512:dD"},
         {{F(gfx_linemode), 3}, {F(gfx_width_windowed), 640}, {F(gfx_height_fullscreen), 512}},
         "You can't use both 'd' and 'D' modifiers in the display mode specification.\n"},
        {{"-O", "800:600:lxYapc"},
         {{F(gfx_width_fullscreen), 800},
          {F(gfx_height_windowed), 600},
          {F(gfx_lores), 1},
          {F(gfx_center_horizontal), 1},
          {F(gfx_center_vertical), 2},
          {F(gfx_linemode), 0},
          {F(gfx_fullscreen_amiga), 1},
          {F(gfx_fullscreen_picasso), 1},
          {F(gfx_correct_aspect), 1}},
         ""},
        {{"-O320:200:XD"},
         {{F(gfx_center_horizontal), 2}, {F(gfx_center_vertical), 0}, {F(gfx_linemode), 2}},
         ""},
        {{"-O640:512"}, {{F(gfx_width_windowed), 720}, {F(gfx_linemode), 1}}, bad},
    });
}

TEST_F(CommandLine, SoundLetter)
{
    // Fields left out fall back to defaults: "-S1:m:8" keeps 44100 Hz and "-S0" keeps separation 7
    // with one in the channels field. Upper-case S and lower-case s both give channels 1 but
    // differ in separation, 10 against 16. An empty second field, as in "-S2:", ends with channels
    // 0.
    run_letter_cases({
        {{"-S2:S:16:22050"},
         {{F(sound_output), 2},
          {F(sound_channels), 1},
          {F(sound_stereo_separation), 10},
          {F(sound_bits), 16},
          {F(sound_frequency), 22050}},
         ""},
        {{"-S3:s"}, {{F(sound_output), 3}, {F(sound_channels), 1}, {F(sound_stereo_separation), 16}},
         ""},
        {{"-S1:m:8"},
         {{F(sound_output), 1}, {F(sound_channels), 0}, {F(sound_bits), 8}, {F(sound_frequency), 44100}},
         ""},
        {{"-S0"}, {{F(sound_output), 0}, {F(sound_stereo_separation), 7}, {F(sound_channels), 1}}, ""},
        {{"-S2:"}, {{F(sound_channels), 0}, {F(sound_bits), 16}}, ""},
        // The second field is the one character ":", so "8" is the third.
        {{"-S2:::8"}, {{F(sound_channels), 0}, {F(sound_bits), 8}, {F(sound_frequency), 44100}}, ""},
    });
}

// Covers the letters whose argument is a plain number, a word or a set of flags, and how unknown
// letters treat the word after them. After "-X" the following "-G" still takes effect, whereas
// "-A" swallows it and use_gui stays 1.
TEST_F(CommandLine, OtherLetters)
{
    // Memory sizes are multiplied by the unit of their letter: "-c4" is 4 * 512 KB = 0x200000 and
    // "-b2" is 2 * 256 KB = 0x80000. Products that do not fit 32 bits become 0xFFFFFFFF. For
    // example 4104 MB is 0x100800000, which cut to 32 bits would look like a valid 8 MB, and 16384
    // * 256 KB would look like 0. "-Z4095" is 0xFFF00000 and still fits, so it is stored
    // unchanged.
    run_letter_cases({
        {{"-r/x/kick.rom"}, {}, ""},
        {{"-c4"}, {{F(chipmem_size), 0x200000}}, ""},
        {{"-c", "0"}, {{F(chipmem_size), 0}}, ""},
        {{"-b2"}, {{F(bogomem_size), 0x80000}}, ""},
        {{"-F8"}, {{F(fastmem_size), 0x800000}}, ""},
        {{"-Z16x"}, {{F(z3mem_size), 0x1000000}}, ""},
        {{"-U4"}, {{F(gfxcard_size), 0x400000}}, ""},
        // Sizes beyond 32 bits are not wrapped round to sizes that validation would accept.
        {{"-F4104"}, {{F(fastmem_size), 0xFFFFFFFF}}, ""},
        {{"-F-1"}, {{F(fastmem_size), 0xFFFFFFFF}}, ""},
        {{"-c8193"}, {{F(chipmem_size), 0xFFFFFFFF}}, ""},
        {{"-b16384"}, {{F(bogomem_size), 0xFFFFFFFF}}, ""},
        {{"-Z4095"}, {{F(z3mem_size), 0xFFF00000}}, ""},
        {{"-v9"}, {{F(chipset), 7}}, ""},
        {{"-v2"}, {{F(chipset), 2}}, ""},
        {{"-v-1"}, {{F(chipset), 7}}, ""},
        {{"-w", "300"}, {{F(cpu_speed), 300}}, ""},
        {{"-R3"}, {{F(gfx_framerate), 3}}, ""},
        {{"-H2"}, {{F(gfx_colour_mode), 2}}, ""},
        {{"-H-1"}, {{F(gfx_colour_mode), 0}}, "Bad color mode selected. Using default.\n"},
        {{"-lDE"}, {{F(kbd_lang), 2}}, ""},
        {{"-l", "se"}, {{F(kbd_lang), 3}}, ""},
        {{"-lxx"}, {{F(kbd_lang), 0}}, ""},
        {{"-dsP"},
         {{F(serial_on_demand), 1}, {F(parallel_on_demand), 1}},
         "  Serial on demand.\n  Parallel on demand.\n"},
        {{"-dp"}, {{F(serial_on_demand), 0}, {F(parallel_on_demand), 1}}, "  Parallel on demand.\n"},
        {{"-nxi"}, {{F(immediate_blits), 1}}, ""},
        {{"-n", "x"}, {{F(immediate_blits), 0}}, ""},
        // As the last word "-n" has nothing to look into.
        {{"-n"}, {{F(immediate_blits), 0}}, ""},
        {{"-G", "-n"}, {{F(use_gui), 0}, {F(immediate_blits), 0}}, ""},
        {{"-D", "/x"}, {{F(use_debugger), 1}}, ""},
        {{"-G"}, {{F(use_gui), 0}}, ""},
        {{"-i"}, {{F(log_illegal_mem), 1}}, ""},
        {{"-t"}, {{F(gfx_test_speed), 1}}, ""},
        {{"-X", "-G"}, {{F(use_gui), 0}}, "Unknown option `-X'!\n"},
        {{"-A", "-G"}, {{F(use_gui), 1}}, "Unknown option `-A'!\n"},
        {{"-N5"}, {}, "Unknown option `-N'!\n"},
        {{"-I", "x"}, {}, "Unknown option `-I'!\n"},
        {{"-r"}, {}, "Missing argument for option `-r'!\n"},
        {{"plain", "-"}, {}, ""},
    });
}

TEST_F(CommandLine, TextLettersTakeTheArgumentInEitherForm)
{
    run({"-r/x/kick.rom"});
    EXPECT_STREQ(current_prefs.kickstart_rom_file, "/x/kick.rom");
    // No reset precedes this run, so the second -r must replace the path from the first. The
    // digits 0 and 3 select the floppy drive, one with a separate word and one with attached text.
    run({"-r", "/y/kick.rom", "-K", "/y/rom.key", "-p", "prt:", "-0", "a.adf", "-3b.adf"});
    EXPECT_STREQ(current_prefs.kickstart_rom_file, "/y/kick.rom");
    EXPECT_STREQ(current_prefs.kickstart_key_file, "/y/rom.key");
    EXPECT_STREQ(current_prefs.printer_device, "prt:");
    EXPECT_STREQ(current_prefs.floppy[0], "a.adf");
    EXPECT_STREQ(current_prefs.floppy[3], "b.adf");
    std::string longname(300, 'f');
    run({"-1" + longname});
    // Of the 300 characters 255 remain: an overlong name is cut and still terminated, not refused.
    EXPECT_EQ(std::string(current_prefs.floppy[1]), std::string(255, 'f'));
}

TEST_F(CommandLine, LettersAreRememberedInTheConfigurationLines)
{
    // The list is newest first, so the checks below walk the words backwards. The last word, "-q",
    // has nothing after it and is therefore stored with a null value.
    run({"-G", "-r", "/k.rom", "-q"});
    const config_line *n = current_prefs.config_lines;
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->key, "q");
    EXPECT_EQ(n->value, nullptr);
    EXPECT_EQ(n->unknown, 0);
    ASSERT_NE(n = n->next, nullptr);
    EXPECT_STREQ(n->key, "r");
    EXPECT_STREQ(n->value, "/k.rom");
    ASSERT_NE(n = n->next, nullptr);
    // A letter without argument still records the word that followed it.
    EXPECT_STREQ(n->key, "G");
    // The recorded value does not mean the word was used up: "-r" appears here as the value of G
    // and was still parsed as an option of its own, as the entry before shows.
    EXPECT_STREQ(n->value, "-r");
    EXPECT_EQ(n->next, nullptr);
    // A missing argument records nothing.
    reset_config_state();
    run({"-w"});
    EXPECT_EQ(current_prefs.config_lines, nullptr);
    // The result tells whether the argument was used: 0 for G, which takes none, and 1 for F,
    // which read its number.
    EXPECT_EQ(cmdline_letter_option(&current_prefs, 'G', nullptr), 0);
    EXPECT_EQ(cmdline_letter_option(&current_prefs, 'F', "1"), 1);
}

TEST_F(CommandLine, LettersWithoutArgumentAcceptNone)
{
    // Every letter that takes no argument works without one (h ends the program: see below).
    for (char letter : {'n', 'D', 'G', 'i', 't', 'X'}) {
        // The unknown letter X is in the list too, and the capture keeps its message out of the
        // test output. Nothing is reset between letters, so the effects of all of them can be
        // checked together after the loop.
        LogCapture cap;
        EXPECT_EQ(cmdline_letter_option(&current_prefs, letter, nullptr), 0) << letter;
    }
    EXPECT_EQ(current_prefs.immediate_blits, 0);
    EXPECT_EQ(current_prefs.use_debugger, 1);
    EXPECT_EQ(current_prefs.use_gui, 0);
    EXPECT_EQ(current_prefs.log_illegal_mem, 1);
    EXPECT_EQ(current_prefs.gfx_test_speed, 1);
}

TEST_F(CommandLine, ConfigFilesAndSingleLines)
{
    temp_file cfg("cpu_type=68040\nfilesystem2=rw,DH0:V:/d,0\n");
    // A unit that is in the table beforehand makes replacing distinguishable from appending: the
    // count below would be 2 if the file's unit were merely added.
    unit_add(current_prefs.mount_table, nullptr, "Old", "/old", 0, 0, 0, 0, 0, 0, nullptr);
    // Words are handled in order, so the later -s wins over the file: cpu_type goes from 4 (68040)
    // to 2 (68020). The second half runs the file without -s and finds 4.
    std::string log = run({"-config=" + cfg.path, "-s", "cpu_type=68020"});
    EXPECT_EQ(log, "Opening cfgfile '" + cfg.path + "'...okay.\n");
    EXPECT_EQ(current_prefs.cpu_type, 2);
    EXPECT_STREQ(emulator.options_file_name, cfg.path.c_str());
    // The file replaced the mount table.
    ASSERT_EQ(current_prefs.mount_table->unit_count, 1);
    EXPECT_STREQ(current_prefs.mount_table->units[0].volume_name, "V");
    // Both lines are remembered, newest first ("filesystem2" and the first "cpu_type").
    int cpu_lines = 0;
    for (const config_line *n = current_prefs.config_lines; n; n = n->next)
        cpu_lines += std::strcmp(n->key, "cpu_type") == 0;
    // The key was given twice, by the file and by -s, yet one entry is expected in the list.
    EXPECT_EQ(cpu_lines, 1);

    reset_config_state();
    // The first half left the file's path here. Without putting the old name back, the last check
    // would pass even if -f did not set it.
    std::strcpy(emulator.options_file_name, ".kytrc");
    log = run({"-f", cfg.path, "-G"});
    EXPECT_EQ(current_prefs.cpu_type, 4);
    EXPECT_EQ(current_prefs.use_gui, 0);
    EXPECT_STREQ(emulator.options_file_name, cfg.path.c_str());
}

TEST_F(CommandLine, UnopenableConfigFileKeepsTheOptionsFileName)
{
    // A file that fails to open does not stop the loop: the second one is still tried and logged.
    std::string log = run({"-config=/nonexistent/a.cfg", "-f", "/nonexistent/b.cfg"});
    EXPECT_EQ(log, "Opening cfgfile '/nonexistent/a.cfg'...failed\n"
                   "Opening cfgfile '/nonexistent/b.cfg'...failed\n");
    EXPECT_STREQ(emulator.options_file_name, ".kytrc");
}

TEST_F(CommandLine, MissingLongOptionArgumentsEndTheLoop)
{
    // The error comes from the last word, so the -G before it has already taken effect and is
    // kept.
    EXPECT_EQ(run({"-G", "-f"}), "Missing argument for '-f' option.\n");
    EXPECT_EQ(current_prefs.use_gui, 0);
    EXPECT_EQ(run({"-s"}), "Missing argument for '-s' option.\n");
    EXPECT_EQ(run({"-s", "no_equals"}), "CFGFILE: line was incomplete with only no_equals\n");
    // "-cfgparam" skips the word after it, even one that looks like an option.
    reset_config_state();
    // The reset above is needed because the earlier -G left use_gui at 0, which would hide whether
    // this one was skipped. The -i after it shows that the loop goes on with the word following
    // the skipped one.
    EXPECT_EQ(run({"-cfgparam", "-G", "-i"}), "");
    EXPECT_EQ(current_prefs.use_gui, 1);
    EXPECT_EQ(current_prefs.log_illegal_mem, 1);
    EXPECT_EQ(run({"-cfgparam"}), "");
}

// Every lower-case key that the README names in backticks is one the options file's reader
// takes: a word with an underscore, a dot or a digit (file names aside), alone or as
// KEY=VALUE. A key named alone is given the value the writer gives it, or "1".
TEST_F(CommandLine, TheReadmeNamesOnlyKeysThatTheReaderTakes)
{
    std::ifstream in(std::string(ORVO_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in.is_open());
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    const std::regex span("`([^`\n]*)`");
    // The whole span has to match. Group 1 is the key, group 2 is "=VALUE" when present and group
    // 3 the value alone, so "key=" counts as an explicit empty value.
    const std::regex key_form("([a-z][a-z0-9_.]*)(=(\\S*))?");
    // Taken once, while the preferences still hold the fixture's defaults; the runs in the loop
    // change them.
    const std::string defaults = written_config(&current_prefs);
    int checked = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), span); it != std::sregex_iterator(); ++it) {
        // This has to be a named copy, because the match results below point into it.
        const std::string word = (*it)[1];
        std::smatch m;
        if (!std::regex_match(word, m, key_form))
            continue;
        const std::string key = m[1];
        // A plain word without underscore, dot or digit could be ordinary prose in backticks, so
        // it is not taken for a key.
        if (key.find_first_of("_.0123456789") == std::string::npos)
            continue;
        bool file_name = false;
        // A dot also occurs in file names, so a name ending in one of these suffixes is dropped.
        // The size test keeps the subtraction below from wrapping for keys shorter than the
        // suffix.
        for (const char *suffix : {".rom", ".sh", ".s", ".md"})
            file_name |= key.size() > std::strlen(suffix) &&
                         key.compare(key.size() - std::strlen(suffix), std::string::npos, suffix) == 0;
        if (file_name)
            continue;
        std::string value = "1";
        if (m[2].matched) {
            value = m[3];
        } else if (size_t at = defaults.find("\n" + key + "="); at != std::string::npos) {
            // The match begins at the newline before the key, so the value starts after that
            // newline, the key and the equals sign. For "use_gui", with 7 characters, that is at +
            // 9.
            size_t start = at + key.size() + 2;
            value = defaults.substr(start, defaults.find('\n', start) - start);
        }
        SCOPED_TRACE(word);
        // Clearing the remembered lines ensures that the head of the list checked below comes from
        // this key and not from an earlier one.
        reset_config_state();
        std::string log = run({"-s", key + "=" + value});
        EXPECT_FALSE(reported_unknown(log, key, value)) << log;
        ASSERT_NE(current_prefs.config_lines, nullptr);
        EXPECT_EQ(current_prefs.config_lines->unknown, 0);
        checked++;
    }
    // Guards against passing emptily, should the patterns stop matching the README's text.
    EXPECT_GE(checked, 30) << "the README's keys were not found";
}

TEST_F(CommandLine, ScsiLogSwitch)
{
    run({"-scsilog"});
    EXPECT_EQ(scsi_log_enabled, 1);
}

TEST(OptionHelp, HeaderAndFiftyFiveLines)
{
    LogCapture cap;
    config_print_help();
    std::string text = cap.text();
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Two heading lines come first, so entry n of the help table is line n + 2; the sums in the
    // indices below follow from that.
    ASSERT_EQ(lines.size(), 2u + 55u);
    EXPECT_EQ(lines[0], "KYT Configuration Help:");
    EXPECT_EQ(lines[1], "=======================");
    EXPECT_EQ(lines[2], "config_description: ");
    EXPECT_EQ(lines[4], "use_gui: Enable the GUI?  If no, then goes straight to emulator");
    EXPECT_EQ(lines[2 + 46], "kickstart_key_file: Key-file for encrypted ROM images");
    EXPECT_EQ(lines[2 + 47], "flash_file: Flash/battery backed RAM image file.");
    EXPECT_EQ(lines[56], "filesystem: access,'Amiga volume-name':'host directory path' - where "
                         "'access' can be 'read-only' or 'read-write'");
    // Compares every option line with the table at the same position, so order counts as well.
    // Finding the text at position 0 with rfind is a test for a prefix.
    for (size_t i = 2; i < lines.size(); i++)
        EXPECT_EQ(lines[i].rfind(std::string(config_option_help[i - 2].key) + ": ", 0), 0u) << lines[i];
    // Splitting with getline accepts a last line without its newline, so the ending is checked on
    // the unsplit text.
    EXPECT_EQ(text.back(), '\n');
}

// Every size the help lists names the unit its key is read and written in: a value of 2
// read from the key is two of those units, and the record written out gives 2 back.
TEST_F(CommandLine, HelpGivesEachSizeInTheUnitsOfItsKey)
{
    const struct {
        const char *key;
        const char *unit;
        std::function<int64_t()> field;
        int64_t unit_bytes;
    } cases[] = {
        {"fastmem_size", "Size in megabytes of", F(fastmem_size), 0x100000},
        {"chipmem_size", "Size in 512 KB units of", F(chipmem_size), 0x80000},
        {"bogomem_size", "Size in 256 KB units of", F(bogomem_size), 0x40000},
        {"a3000mem_size", "Size in megabytes of", F(a3000mem_size), 0x100000},
        {"gfxcard_size", "Size in megabytes of", F(gfxcard_size), 0x100000},
        {"z3mem_size", "Size in megabytes of", F(z3mem_size), 0x100000},
    };
    int sizes_in_help = 0;
    for (const option_help_entry &e : config_option_help)
        sizes_in_help += std::strstr(e.key, "_size") != nullptr;
    // Ties the table to the help: a new key containing "_size" fails here until it gets a row with
    // its unit.
    EXPECT_EQ(sizes_in_help, static_cast<int>(std::size(cases))) << "a size without a case here";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const option_help_entry *help = nullptr;
        for (const option_help_entry &e : config_option_help)
            if (std::strcmp(e.key, c.key) == 0)
                help = &e;
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(std::string(help->text).rfind(c.unit, 0), 0u) << help->text;
        reset_config_state();
        config_parse_line(&current_prefs, (std::string(c.key) + "=2").c_str(), 0);
        EXPECT_EQ(c.field(), 2 * c.unit_bytes);
        // The newlines on both sides make this a match of a whole line, so neither a longer key
        // ending in the same name nor a value such as 20 can satisfy it. For chipmem_size, 2 is
        // read as 0x100000 bytes and must be written as 2 again.
        EXPECT_NE(written_config(&current_prefs).find("\n" + std::string(c.key) + "=2\n"), std::string::npos);
    }
}

// Every key that "kyt -h" names is one that "-s" takes: given the value the writer gives it
// (or "1" where the defaults write none; a bad value still leaves the line taken), the line
// is not unknown.
TEST_F(CommandLine, HelpNamesOnlyKeysThatDashSAccepts)
{
    LogCapture help;
    config_print_help();
    std::istringstream in(help.text());
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);) {
        size_t colon = line.find(": ");
        // A key line has no space before its first ": ". The two heading lines contain no colon
        // followed by a space, so they drop out here.
        if (colon != std::string::npos && line.find(' ') > colon)
            keys.push_back(line.substr(0, colon));
    }
    // Makes sure that no option was lost in the splitting, as the loop would not notice a missing
    // key.
    ASSERT_EQ(keys.size(), 55u);
    const std::string defaults = written_config(&current_prefs);
    for (const std::string &key : keys) {
        SCOPED_TRACE(key);
        size_t at = defaults.find("\n" + key + "=");
        std::string value = "1";
        if (at != std::string::npos) {
            size_t start = at + key.size() + 2;
            value = defaults.substr(start, defaults.find('\n', start) - start);
        }
        reset_config_state();
        std::string log = run({"-s", key + "=" + value});
        EXPECT_FALSE(reported_unknown(log, key, value)) << log;
        ASSERT_NE(current_prefs.config_lines, nullptr);
        EXPECT_EQ(current_prefs.config_lines->unknown, 0);
    }
}

// The help's one switch that no file keeps: read like the letter "-t", and not written.
TEST_F(CommandLine, TestSpeedKeyIsTheLetterTAndIsNotWritten)
{
    EXPECT_EQ(run({"-s", "gfx_test_speed=yes"}), "");
    EXPECT_EQ(current_prefs.gfx_test_speed, 1);
    EXPECT_EQ(written_config(&current_prefs).find("gfx_test_speed"), std::string::npos);
}

using CommandLineDeathTest = CommandLine;

// The argument loop with the log going to standard error, for the exit paths.
void run_to_stderr(std::vector<std::string> words)
{
    // The death tests look for the expected text in the child's standard error, which a captured
    // log would not reach. The assignment happens in the child process, so the parent's log_file
    // is untouched.
    log_file = nullptr;
    std::vector<char *> argv = {const_cast<char *>("kyt")};
    for (std::string &w : words)
        argv.push_back(w.data());
    parse_cmdline(static_cast<int>(argv.size()), argv.data());
}

TEST_F(CommandLineDeathTest, HelpOptionsPrintAndExitZero)
{
    for (const char *word : {"-h", "-help"}) {
        EXPECT_EXIT(run_to_stderr({word}), testing::ExitedWithCode(EXIT_NORMAL),
                    "KYT Configuration Help:\n=======================\nconfig_description: \n")
            << word;
    }
    // Calls the letter handler directly with no argument, so the log has to be redirected here.
    // The outer parentheses keep the comma from splitting the macro's first argument in two.
    EXPECT_EXIT((log_file = nullptr, cmdline_letter_option(&current_prefs, 'h', nullptr)),
                testing::ExitedWithCode(EXIT_NORMAL), "KYT Configuration Help:");
    // Text attached to the letter does not turn it into an unknown option; the help is printed all
    // the same.
    EXPECT_EXIT(run_to_stderr({"-hx"}), testing::ExitedWithCode(EXIT_NORMAL), "KYT Configuration Help:");
}

TEST_F(CommandLineDeathTest, VersionExitsZero)
{
    EXPECT_EXIT(run_to_stderr({"-version"}), testing::ExitedWithCode(EXIT_NORMAL), "Orvo 0.8.29-WIP3");
}

}  // namespace
