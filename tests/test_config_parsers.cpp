// The value rules, the hardware keys and the host and target keys, as tables of lines with the
// field they set and the exact messages they log.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "config_support.h"
#include "prefs.h"

namespace {

using getter = std::function<int64_t()>;

// One configuration line and what it must do. Each row checks a single field, so a line that sets
// several fields (such as `sound_channels=mixed`) is repeated in several rows, one per field. The
// getter is called after the parse, never when the table is built.
struct parse_case {
    const char *key;
    const char *value;
    getter field;
    int64_t expect;
    // A bare pointer that the case does not own: the text behind it has to outlive the table,
    // which is why the tests hold their messages in named strings declared before it.
    const char *log;  // exactly what the line logs
    // Runs after the reset and before the parse, to give the line a different starting state. Rows
    // may leave it out; it is then empty and skipped.
    std::function<void()> before = nullptr;
};

// Builds a getter that reads `current_prefs` at the time of the call. Widening to 64 bits lets one
// `expect` column hold both -1 (a floppy type) and 0x80000000 (a memory size) without the two
// being confused by sign.
#define F(expr) [] { return static_cast<int64_t>(current_prefs.expr); }

// The result points into one buffer shared by all calls, so the next call replaces the text.
// Callers that need two messages copy each into a `std::string` first.
const char *numeric(const char *key)
{
    // Static so that the returned pointer stays valid after the return.
    static std::string s;
    s = std::string("Option `") + key + "' requires a numeric argument.\n";
    return s.c_str();
}

// Returned by value, unlike `numeric`, so several messages can be held at once; a table takes
// `c_str()` of the caller's copy.
std::string unknown_value(const char *key)
{
    return std::string("Unknown value for option `") + key + "'.\n";
}

std::string yes_no_message(const char *key)
{
    return std::string("Option `") + key + "' requires a value of either `yes' or `no'.\n";
}

// The line is quoted with the key and value spelled as they were given, so a key in upper case
// must appear in upper case in the message.
std::string unknown_line(const char *key, const char *value)
{
    return std::string("unknown config entry: '") + key + "=" + value + "'\n";
}

// Parses each case from a fresh state, so the order of the rows does not matter. A failed row does
// not stop the table; the key and value in the failure text tell which row it was.
void run_cases(const std::vector<parse_case> &cases)
{
    for (const parse_case &c : cases) {
        reset_config_state();
        if (c.before)
            c.before();
        // The parse has to come before `c.field()`, which reads the setting the line has just
        // changed.
        std::string log = parse_logged(c.key, c.value);
        EXPECT_EQ(c.field(), c.expect) << c.key << "=" << c.value;
        EXPECT_EQ(log, c.log) << c.key << "=" << c.value;
    }
    // Leaves the reset state behind, which code after the table can rely on, as the CPU speed test
    // does.
    reset_config_state();
}

class ConfigParsers : public testing::Test {
protected:
    void SetUp() override
    {
        // `~` in a path value is replaced from HOME, so the variable is removed to keep the
        // results independent of the account that runs the tests. A test that needs it sets its
        // own.
        unsetenv("HOME");
        reset_config_state();
    }
    void TearDown() override { reset_config_state(); }
};

// Memory sizes that are negative or do not fit in 32 bits once scaled keep the value the
// setting had; sizes that fit are stored for validation to judge.
TEST_F(ConfigParsers, MemorySizesBeyondThirtyTwoBitsKeepTheOldValue)
{
    // The message ends with the value as it was written, not as a number: `0x100000` stays in
    // hexadecimal.
    auto range = [](const char *key, const char *value) {
        static std::vector<std::string> keep;
        keep.push_back(std::string("Option `") + key + "' is out of range: " + value + "\n");
        return keep.back().c_str();
    };
    // Four different non-zero sizes, so that a rejected line that cleared its field, or changed it
    // to another setting's size, would not match. The bogomem and chipmem rows go without it and
    // expect the 0x80000 that the reset gives.
    auto set_sizes = [] {
        current_prefs.fastmem_size = 0x200000;
        current_prefs.a3000mem_size = 0x400000;
        current_prefs.z3mem_size = 0x800000;
        current_prefs.gfxcard_size = 0x100000;
    };
    // Rows sit on both sides of the limit for each unit. Fast, A3000, Z3 and graphics card memory
    // count in 0x100000 bytes: 4095 gives 0xFFF00000, while 4096 gives 0x100000000, one past 32
    // bits. Bogomem counts in 0x40000 (16383 gives 0xFFFC0000) and chipmem in 0x80000 (8192 is one
    // too many). 4104 matters because cut to 32 bits it would become 0x800000, a plausible 8 MB,
    // so the check must come before the cut.
    const std::vector<parse_case> cases = {
        {"a3000mem_size", "4096", F(a3000mem_size), 0x400000, range("a3000mem_size", "4096"), set_sizes},
        {"a3000mem_size", "2048", F(a3000mem_size), 0x80000000, "", set_sizes},
        {"a3000mem_size", "-1", F(a3000mem_size), 0x400000, range("a3000mem_size", "-1"), set_sizes},
        {"fastmem_size", "4104", F(fastmem_size), 0x200000, range("fastmem_size", "4104"), set_sizes},
        {"fastmem_size", "4095", F(fastmem_size), 0xFFF00000, "", set_sizes},
        {"fastmem_size", "4096", F(fastmem_size), 0x200000, range("fastmem_size", "4096"), set_sizes},
        {"z3mem_size", "0x100000", F(z3mem_size), 0x800000, range("z3mem_size", "0x100000"), set_sizes},
        {"gfxcard_size", "99999999999", F(gfxcard_size), 0x100000, range("gfxcard_size", "99999999999"),
         set_sizes},
        {"bogomem_size", "16384", F(bogomem_size), 0x80000, range("bogomem_size", "16384")},
        {"bogomem_size", "16383", F(bogomem_size), 0xFFFC0000, ""},
        {"chipmem_size", "8192", F(chipmem_size), 0x80000, range("chipmem_size", "8192")},
        {"chipmem_size", "-2", F(chipmem_size), 0x80000, range("chipmem_size", "-2")},
    };
    run_cases(cases);
}

TEST_F(ConfigParsers, ValueRulesOfHardwareKeys)
{
    // Copied at once, because the call on the next line reuses the buffer of `numeric`.
    const std::string fast = numeric("fastmem_size");
    const std::string chip = numeric("chipmem_size");
    const std::string cpu = unknown_value("cpu_type");
    const std::string chipset = unknown_value("chipset");
    const std::string collision = unknown_value("collision_level");
    const std::string yn = yes_no_message("immediate_blits");
    // A number followed by other text is still stored and also logged: `4MB` gives 4 * 0x100000,
    // `2x` gives 2 * 0x80000. With no digits at all the result is 0 plus the message. Chipmem 0 is
    // a special case meaning 0x40000, not an empty size. CPU names come in pairs of rows because
    // one name sets both the type and the addressing width: 68020 and 68ec020 share type 2 and
    // differ in `cpu_24bit_addressing`. The unknown 68030 leaves both at their reset values, 0 and
    // 1.
    const std::vector<parse_case> cases = {
        {"fastmem_size", "0x4", F(fastmem_size), 0x400000, ""},
        {"fastmem_size", "4MB", F(fastmem_size), 0x400000, fast.c_str()},
        {"fastmem_size", "", F(fastmem_size), 0, fast.c_str()},
        {"fastmem_size", "0x", F(fastmem_size), 0, fast.c_str()},
        {"fastmem_size", "8", F(fastmem_size), 0x800000, ""},
        {"a3000mem_size", "2", F(a3000mem_size), 0x200000, ""},
        {"z3mem_size", "16", F(z3mem_size), 0x1000000, ""},
        {"bogomem_size", "2", F(bogomem_size), 0x80000, ""},
        {"gfxcard_size", "8", F(gfxcard_size), 0x800000, ""},
        {"chipmem_size", "0", F(chipmem_size), 0x40000, ""},
        {"chipmem_size", "4", F(chipmem_size), 0x200000, ""},
        {"chipmem_size", "2x", F(chipmem_size), 0x100000, chip.c_str()},
        {"floppy_speed", "400", F(floppy_speed), 400, ""},
        {"nr_floppies", "4", F(nr_floppies), 4, ""},
        {"floppy1type", "-1", F(floppy_type[1]), -1, ""},
        {"floppy3type", "2", F(floppy_type[3]), 2, ""},
        {"maprom", "0xf00000", F(maprom), 0xf00000, ""},
        {"catweasel_io", "0x2a0", F(catweasel_io), 0x2a0, ""},
        {"collision_level", "Sprites", F(collision_level), 1, ""},
        {"collision_level", "all", F(collision_level), 2, collision.c_str()},
        {"immediate_blits", "YES", F(immediate_blits), 1, ""},
        {"immediate_blits", "t", F(immediate_blits), 1, ""},
        {"immediate_blits", "y", F(immediate_blits), 1, ""},
        {"immediate_blits", "maybe", F(immediate_blits), 0, yn.c_str()},
        {"ntsc", "true", F(ntsc), 1, ""},
        {"kickshifter", "Y", F(kickshifter), 1, ""},
        {"cpu_compatible", "F", F(cpu_compatible), 0, ""},
        {"cpu_compatible", "n", F(cpu_compatible), 0, ""},
        {"serial_hardware_ctsrts", "no", F(serial_hardware_ctsrts), 0, ""},
        {"scsi", "yes", F(scsi), 1, ""},
        {"cpu_type", "68020", F(cpu_type), 2, ""},
        {"cpu_type", "68020", F(cpu_24bit_addressing), 0, ""},
        {"cpu_type", "68ec020", F(cpu_type), 2, ""},
        {"cpu_type", "68EC020", F(cpu_24bit_addressing), 1, ""},
        {"cpu_type", "68040", F(cpu_type), 4, ""},
        {"cpu_type", "68040", F(cpu_24bit_addressing), 0, ""},
        {"cpu_type", "68020/68881", F(cpu_type), 3, ""},
        {"cpu_type", "68020/68881", F(cpu_24bit_addressing), 0, ""},
        {"cpu_type", "68060", F(cpu_type), 6, ""},
        {"cpu_type", "68000", F(cpu_24bit_addressing), 1, ""},
        {"cpu_type", "68030", F(cpu_type), 0, cpu.c_str()},
        {"cpu_type", "68030", F(cpu_24bit_addressing), 1, cpu.c_str()},
        {"chipset", "AGA", F(chipset), 7, ""},
        {"chipset", "ecs", F(chipset), 3, ""},
        {"chipset", "ecs_denise", F(chipset), 2, ""},
        {"chipset", "ocs", F(chipset), 0, ""},
        {"chipset", "super", F(chipset), 1, chipset.c_str()},
    };
    run_cases(cases);
}

TEST_F(ConfigParsers, CpuSpeedRulesDependOnTheFileVersion)
{
    const std::string cpu_speed = numeric("cpu_speed");
    const std::string finegrain = numeric("finegrain_cpu_speed");
    // 0x150000 is version 21.0.0, with one byte for each part (21 is 0x15). From such a file
    // `cpu_speed` no longer accepts the name `max`.
    auto new_file = [] { current_prefs.config_version = 0x150000; };
    // `cpu_speed` is scaled by 512, so 5 becomes 2560 and 3 becomes 1536, whatever the version;
    // `finegrain_cpu_speed` is stored unscaled. The names `max` and `real` stand for -1 and 0.
    // `finegrain_cpu_speed=max` does both things at once: it stores -1 and logs the numeric
    // message.
    const std::vector<parse_case> cases = {
        {"cpu_speed", "max", F(cpu_speed), -1, ""},
        {"cpu_speed", "REAL", F(cpu_speed), 0, ""},
        {"cpu_speed", "5", F(cpu_speed), 2560, ""},
        {"cpu_speed", "max", F(cpu_speed), 0, cpu_speed.c_str(), new_file},
        {"cpu_speed", "3", F(cpu_speed), 1536, "", new_file},
        {"finegrain_cpu_speed", "max", F(cpu_speed), -1, finegrain.c_str()},
        {"finegrain_cpu_speed", "77", F(cpu_speed), 77, ""},
        {"finegraincpu_speed", "max", F(cpu_speed), -1, ""},
    };
    run_cases(cases);

    // The old spelling takes only the two names; any other value is an unknown line.
    std::string log = parse_logged("finegraincpu_speed", "5");
    EXPECT_EQ(log, unknown_line("finegraincpu_speed", "5"));
    // The table ended with a reset, so 0 here means the refused line left the speed alone.
    EXPECT_EQ(current_prefs.cpu_speed, 0);
}

TEST_F(ConfigParsers, HardwareTextKeysKeep255Characters)
{
    // Longer than the field: the text is cut to 255 characters without a failure, and stays
    // terminated.
    std::string longname(300, 'r');
    parse_logged("kickstart_rom_file", longname.c_str());
    EXPECT_EQ(std::string(current_prefs.kickstart_rom_file), std::string(255, 'r'));
    // The second member points into `current_prefs` itself, so the comparison below sees what the
    // parse has just written.
    const std::pair<const char *, char *> texts[] = {
        {"kickstart_ext_rom_file", current_prefs.kickstart_ext_rom_file},
        {"kickstart_key_file", current_prefs.kickstart_key_file},
        {"flash_file", current_prefs.flash_file},
        {"cart_file", current_prefs.cart_file},
        {"scsi_device", current_prefs.scsi_device},
        {"floppy0", current_prefs.floppy[0]},
        {"floppy3", current_prefs.floppy[3]},
    };
    for (const auto &t : texts) {
        EXPECT_EQ(parse_logged(t.first, "some file"), "");
        EXPECT_STREQ(t.second, "some file") << t.first;
    }
}

TEST_F(ConfigParsers, HardwareKeysAreMatchedExactly)
{
    // Hardware keys are not folded to lower case, unlike host keys such as `PPC.USE_TBC`, so this
    // spelling ends up as an unknown line and sets nothing.
    EXPECT_EQ(parse_logged("CPU_TYPE", "68020"), unknown_line("CPU_TYPE", "68020"));
    EXPECT_EQ(current_prefs.cpu_type, 0);
}

// Host and target keys. `gfx_width` writes the windowed and the fullscreen width, and the third
// row of that group checks that the fullscreen height keeps 568; the `gfx_height` rows mirror this
// with the width at 720. `config_version` packs three parts into one byte each: 0.8.29 becomes
// 0x00081D. A missing last part counts as 0 and drops the middle one too, so 2.5 is read as
// 0x020000, and a lone 1 gives 0.
TEST_F(ConfigParsers, HostKeys)
{
    const std::string gui = unknown_value("use_gui");
    const std::string sound = unknown_value("sound_output");
    const std::string latency = numeric("sound_latency");
    const std::string idle = numeric("cpu_idle");
    const std::string vsync = yes_no_message("gfx_vsync");
    // Joystick ports encode device and index in one number: joysticks from 100, mice from 200, 300
    // for none, and keyboard layouts from 0. Keyboard names count from 1, so `kbd2` is 1 and
    // `kbd0` falls back to 300. Device names are matched with case, hence `Mouse` is 300 as well,
    // while values such as `4CH` and `DE` are accepted in either case.
    const std::vector<parse_case> cases = {
        {"SDL.Map_Raw_Keys", "yes", F(map_raw_keys), 1, ""},
        {"sdl.map_raw_keys", "false", F(map_raw_keys), 0, ""},
        {"ppc.use_tbc", "no", F(use_tbc), 0, ""},
        {"PPC.USE_TBC", "n", F(use_tbc), 0, ""},
        {"amiga.cpu_idle", "7", F(cpu_idle), 7, ""},
        {"amiga.cpu_idle", "x", F(cpu_idle), 0, idle.c_str()},
        {"joyport1", "kbd2", F(joyport1), 1, ""},
        {"joyport1", "kbd0", F(joyport1), 300, ""},
        {"joyport0", "joy1", F(joyport0), 101, ""},
        {"joyport0", "joy", F(joyport0), 100, ""},
        {"joyport0", "mouse", F(joyport0), 200, ""},
        {"joyport0", "mouse3", F(joyport0), 203, ""},
        {"joyport0", "none", F(joyport0), 300, ""},
        {"joyport0", "Mouse", F(joyport0), 300, ""},
        {"gfx_width", "640", F(gfx_width_windowed), 640, ""},
        {"gfx_width", "640", F(gfx_width_fullscreen), 640, ""},
        {"gfx_width", "640", F(gfx_height_fullscreen), 568, ""},
        {"gfx_height", "400", F(gfx_height_windowed), 400, ""},
        {"gfx_height", "400", F(gfx_height_fullscreen), 400, ""},
        {"gfx_height", "400", F(gfx_width_fullscreen), 720, ""},
        {"gfx_width_fullscreen", "1024", F(gfx_width_fullscreen), 1024, ""},
        {"use_gui", "1", F(use_gui), 1, ""},
        {"use_gui", "nowait", F(use_gui), 2, ""},
        {"use_gui", "no", F(use_gui), 0, ""},
        {"use_gui", "false", F(use_gui), 0, ""},
        {"use_gui", "0", F(use_gui), 0, ""},
        {"use_gui", "maybe", F(use_gui), 1, gui.c_str()},
        {"sound_output", "good", F(sound_output), 2, ""},
        {"sound_output", "best", F(sound_output), 3, ""},
        {"sound_output", "normal", F(sound_output), 2, ""},
        {"sound_output", "none", F(sound_output), 0, ""},
        {"sound_output", "loud", F(sound_output), 3, sound.c_str()},
        {"sound_interpol", "rh", F(sound_interpol), 1, ""},
        {"sound_latency", "abc", F(sound_latency), 0, latency.c_str()},
        {"sound_frequency", "22050", F(sound_frequency), 22050, ""},
        {"sound_stereo_mixing_delay", "3", F(sound_stereo_mixing_delay), 3, ""},
        {"gfx_color_mode", "16", F(gfx_colour_mode), 2, ""},
        {"gfx_colour_mode", "8D", F(gfx_colour_mode), 3, ""},
        {"gfx_colour_mode", "4bit_dither", F(gfx_colour_mode), 4, ""},
        {"gfx_center_horizontal", "true", F(gfx_center_horizontal), 1, ""},
        {"gfx_center_vertical", "smart", F(gfx_center_vertical), 2, ""},
        {"gfx_linemode", "d", F(gfx_linemode), 1, ""},
        {"gfx_linemode", "S", F(gfx_linemode), 2, ""},
        {"gfx_linemode", "none", F(gfx_linemode), 0, ""},
        {"gfx_vsync", "sometimes", F(gfx_vsync), 0, vsync.c_str()},
        {"hide_cursor", "no", F(hide_cursor), 0, ""},
        {"bsdsocket_emu", "yes", F(bsdsocket_emu), 1, ""},
        {"state_replay", "yes", F(state_replay), 1, ""},
        {"state_replay_rate", "50", F(state_replay_rate), 50, ""},
        {"filesys_no_fsdb", "true", F(filesys_no_fsdb), 1, ""},
        {"sound_channels", "mixed", F(sound_channels), 1, ""},
        {"sound_channels", "mixed", F(sound_stereo_separation), 7, ""},
        {"sound_channels", "mixed", F(sound_stereo_mixing_delay), 5, ""},
        {"sound_channels", "mono", F(sound_channels), 0, ""},
        {"sound_channels", "4CH", F(sound_channels), 2, ""},
        {"kbd_lang", "DE", F(kbd_lang), 2, ""},
        {"kbd_lang", "es", F(kbd_lang), 6, ""},
        {"kbd_lang", "klingon", F(kbd_lang), 0, "Unknown keyboard language\n"},
        {"config_version", "0.8.29", F(config_version), 0x00081D, ""},
        {"config_version", "1", F(config_version), 0, ""},
        {"config_version", "2.5", F(config_version), 0x020000, ""},
        {"config_version", "21.0.0", F(config_version), 0x150000, ""},
    };
    run_cases(cases);
}

TEST_F(ConfigParsers, UnknownHostLines)
{
    struct unknown_case {
        const char *key;
        const char *value;
    };
    // `sound_channels` is a known key, but a value it does not recognise makes the whole line
    // unknown, in place of the "Unknown value" message other choices log. A dotted key with an
    // unknown prefix or an unknown name is handled the same way.
    const unknown_case cases[] = {{"Input.config", "1"},   {"sound_channels", "quad"},
                                  {"amiga.nothing", "1"},  {"foo.bar", "1"},
                                  {"totally_unknown", "x"}};
    for (const unknown_case &c : cases) {
        reset_config_state();
        EXPECT_EQ(parse_logged(c.key, c.value), unknown_line(c.key, c.value)) << c.key;
        // An assertion that ends the test, since the next checks read through this pointer. After
        // the reset the first entry can only come from the line just parsed: unknown lines are
        // kept in the list, not dropped.
        ASSERT_NE(current_prefs.config_lines, nullptr);
        EXPECT_EQ(current_prefs.config_lines->unknown, 1);
        EXPECT_STREQ(current_prefs.config_lines->key, c.key);
    }
    EXPECT_EQ(current_prefs.sound_channels, 1);
    // The exact "input." prefix goes to the input configuration.
    EXPECT_EQ(parse_logged("input.config", "1"), "");
}

TEST_F(ConfigParsers, TextHostKeys)
{
    // With HOME set to `/h`, `~/st` must become `/h/st`.
    setenv("HOME", "/h", 1);
    // The number at the end of the key is the index into `diskimage`.
    EXPECT_EQ(parse_logged("diskimage19", "z.adf"), "");
    EXPECT_STREQ(current_prefs.diskimage[19], "z.adf");
    parse_logged("config_info", "info");
    EXPECT_STREQ(current_prefs.config_info, "info");
    parse_logged("config_description", "desc");
    EXPECT_STREQ(current_prefs.config_description, "desc");
    // The key is matched in any case, while the value is taken as written.
    parse_logged("Amiga.SaveState_Path", "~/st");
    EXPECT_STREQ(current_prefs.savestate_path, "/h/st");
    parse_logged("amiga.hardfile_path", "~/hd/");
    EXPECT_STREQ(current_prefs.hardfile_path, "/h/hd/");
    unsetenv("HOME");
}

TEST_F(ConfigParsers, KeyboardLeds)
{
    // The three numbers are the expected slots 0, 1 and 2 of `keyboard_leds`.
    struct led_case {
        const char *value;
        int num, caps, scroll, in_use;
    };
    // Names are matched in any case and stored as their position in the name list: none 0, power
    // 1, df1 3, hd 6, cd 7. A bad LED name stores -1, which still counts as in use; a bad key name
    // such as `foo` changes no slot. In the last row the result is 4, df2: three pairs are read
    // and the fourth is ignored.
    const led_case cases[] = {
        {"capslock:df1,numlock:POWER,scrolllock:none", 1, 3, 0, 1},
        {"numlock:none,capslock:none,scrolllock:none", 0, 0, 0, 0},
        {"numlock:bogus", -1, 0, 0, 1},
        {"foo:DF0,capslock:HD", 0, 6, 0, 1},
        {"scrolllock:cd", 0, 0, 7, 1},
        {"nothing here", 0, 0, 0, 0},
        {"numlock:df0,numlock:df1,numlock:df2,numlock:df3", 4, 0, 0, 1},
    };
    for (const led_case &c : cases) {
        // The loop does not reset between rows, so it plants 5 in two slots, a value no row
        // expects, and sets the flag. Rows that expect 0 there then pass because the line cleared
        // the old setting, not because nothing was set.
        current_prefs.keyboard_leds[0] = current_prefs.keyboard_leds[1] = 5;
        current_prefs.keyboard_leds_in_use = 1;
        EXPECT_EQ(parse_logged("keyboard_leds", c.value), "");
        EXPECT_EQ(current_prefs.keyboard_leds[0], c.num) << c.value;
        EXPECT_EQ(current_prefs.keyboard_leds[1], c.caps) << c.value;
        EXPECT_EQ(current_prefs.keyboard_leds[2], c.scroll) << c.value;
        EXPECT_EQ(current_prefs.keyboard_leds_in_use, c.in_use) << c.value;
    }
}

TEST_F(ConfigParsers, StatefileRequestsARestore)
{
    EXPECT_EQ(parse_logged("statefile", "/x/y.kst"), "");
    EXPECT_STREQ(state_file_path, "/x/y.kst");
    // Parsing the line does not load the state; it stores the path and leaves a request.
    EXPECT_EQ(state_mode, STATE_MODE_RESTORE_REQUESTED);
    std::string longname(3000, 's');
    parse_logged("statefile", longname.c_str());
    // 3000 characters are cut to 2559, with room left for the terminator.
    EXPECT_EQ(std::strlen(state_file_path), 2559u);
}

TEST_F(ConfigParsers, PublicValueRuleHelpers)
{
    int32_t out = 9;
    // The key `a` is not the `b` asked for: the helper returns 0, meaning the line is not its own,
    // and leaves `out` at 9.
    EXPECT_EQ(config_parse_yesno("a", "yes", "b", &out), 0);
    EXPECT_EQ(out, 9);
    // The last argument is a scale: 0x10 is 16, and 16 * 3 is 48.
    EXPECT_EQ(config_parse_number("n", "0x10", "n", &out, 3), 1);
    EXPECT_EQ(out, 48);
    char text[4];
    // The size includes the terminator, so four bytes keep three characters.
    EXPECT_EQ(config_parse_string("s", "abcdef", "s", text, sizeof text), 1);
    EXPECT_STREQ(text, "abc");
    out = 9;
    EXPECT_EQ(config_parse_choice("c", "none", "c", &out, config_names.collision_names, 1), 1);
    EXPECT_EQ(out, 0);
    // The last argument decides who deals with an unknown name. With 1 the helper returns 0, so a
    // caller can try something else; with 0, as below, it logs the message and returns 1, the key
    // being used up.
    EXPECT_EQ(config_parse_choice("c", "nope", "c", &out, config_names.collision_names, 1), 0);
    // Capturing starts here, so the text compared below comes from the next call alone.
    LogCapture cap;
    EXPECT_EQ(config_parse_choice("c", "nope", "c", &out, config_names.collision_names, 0), 1);
    EXPECT_EQ(cap.text(), "Unknown value for option `c'.\n");
    EXPECT_EQ(out, 0);
}

TEST_F(ConfigParsers, TypedParsingReportsWhoTookTheKey)
{
    // Writable buffers, filled again before every call so that each one starts from the original
    // text.
    char key[32], value[32];
    struct typed_case {
        const char *key;
        int type;
        int result;
    };
    // The result tells whether the key was taken, not whether the value suited it: every row
    // passes `68020`, and `use_gui` still returns 1. `nokey` is refused with type 0 but reported
    // as taken with type 2.
    const typed_case cases[] = {{"config_host", 0, 1}, {"cpu_type", 0, 1},  {"use_gui", 0, 1},
                                {"use_gui", 1, 1},     {"nokey", 0, 0},     {"nokey", 2, 1},
                                {"cpu_type", 2, 1}};
    for (const typed_case &c : cases) {
        std::strcpy(key, c.key);
        std::strcpy(value, "68020");
        EXPECT_EQ(config_parse_option_typed(&current_prefs, key, value, c.type), c.result)
            << c.key << " " << c.type;
    }
    // Type 2 skips the hardware parser: "cpu_type" was not applied.
    reset_config_state();
    // The loop has already applied `cpu_type` with type 0, so without the reset above the check
    // for 0 would see the 2 that 68020 stores.
    std::strcpy(key, "cpu_type");
    std::strcpy(value, "68020");
    config_parse_option_typed(&current_prefs, key, value, 2);
    EXPECT_EQ(current_prefs.cpu_type, 0);
}

}  // namespace
