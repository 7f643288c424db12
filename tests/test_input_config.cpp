// The "input." configuration keys: the settings with their bounds, mapping keys read slot by
// slot, the refusals, and the writer's round trips with and without a raw keyboard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cfgfile.h"
#include "input_support.h"
#include "inputdevice.h"
#include "support.h"

namespace {

class InputConfig : public FakeInputTest {
protected:
    void SetUp() override
    {
        use_fake_drivers();
        input_reset_counters(&current_prefs);
    }
    static void parse(const char *key, const char *value) { input_parse_option(&current_prefs, key, value); }
    static int ev(const char *name) { return input_event_by_name(name); }
    static std::string input_lines(prefs_record *p = &current_prefs)
    {
        std::string all = written_config(p), out;
        size_t at = 0;
        while ((at = all.find("input.", at)) != std::string::npos) {
            size_t end = all.find('\n', at);
            out += all.substr(at, end + 1 - at);
            at = end;
        }
        return out;
    }
    // The input lines, read back into fresh defaults and written again.
    static std::string reread(const std::string &text)
    {
        temp_file file(text);
        reset_config_state();
        EXPECT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
        return input_lines();
    }
};

TEST_F(InputConfig, SettingsTakeTheirNumbersWithinBounds)
{
    struct setting_case {
        const char *key, *value;
        int32_t prefs_record::*field;
        int32_t expected;
        bool refused;
    };
    const setting_case cases[] = {
        {"input.config", "3", &prefs_record::input_config, 3, false},
        {"input.Config", "2", &prefs_record::input_config, 2, false},
        {"input.config", "5", &prefs_record::input_config, 0, true},
        {"input.config", "-1", &prefs_record::input_config, 0, true},
        {"input.joymouse_deadzone", "99", &prefs_record::input_joymouse_deadzone, 99, false},
        {"input.joymouse_deadzone", "100", &prefs_record::input_joymouse_deadzone, 33, true},
        {"input.joystick_deadzone", "0", &prefs_record::input_joystick_deadzone, 0, false},
        {"input.joystick_deadzone", "-5", &prefs_record::input_joystick_deadzone, 33, true},
        {"input.joymouse_speed_analog", " 7x", &prefs_record::input_joymouse_speed_analog, 7, false},
        {"input.joymouse_speed_digital", "+4", &prefs_record::input_joymouse_speed_digital, 4, false},
        {"input.mouse_speed", "250", &prefs_record::input_mouse_speed, 250, false},
        {"input.AUTOFIRE", "3", &prefs_record::input_autofire, 3, false},
        {"input.autofire", "many", &prefs_record::input_autofire, 0, false},
    };
    for (const setting_case &c : cases) {
        reset_config_state();
        LogCapture cap;
        parse(c.key, c.value);
        EXPECT_EQ(current_prefs.*c.field, c.expected) << c.key << "=" << c.value;
        EXPECT_EQ(cap.text().find("out of range") != std::string::npos, c.refused) << c.key << "=" << c.value;
    }
}

TEST_F(InputConfig, TheFirstKeyOfADeviceEmptiesItsMappingAndLaterKeysFillIt)
{
    parse("input.1.joystick.0.disabled", "0");
    const input_device_map &j = current_prefs.joystick_maps[1][0];
    EXPECT_EQ(j.enabled, 1);
    EXPECT_EQ(j.events[32][0], 0);

    // Mouse 0 of configuration 2 had its defaults; the first key empties it.
    ASSERT_EQ(current_prefs.mouse_maps[2][0].events[0][0], ev("JOY1_FIRE_BUTTON"));
    parse("input.2.mouse.0.axis.0", "MOUSE1_HORIZ.0");
    parse("input.2.mouse.0.button.0", "JOY1_FIRE_BUTTON.1");
    const input_device_map &m = current_prefs.mouse_maps[2][0];
    EXPECT_EQ(m.events[32][0], ev("MOUSE1_HORIZ"));
    EXPECT_EQ(m.events[33][0], 0);
    EXPECT_EQ(m.events[0][0], ev("JOY1_FIRE_BUTTON"));
    EXPECT_EQ(m.flags[0][0], 1);
    parse("input.2.mouse.0.disabled", "1");
    EXPECT_EQ(m.enabled, 0);
    EXPECT_EQ(m.events[32][0], ev("MOUSE1_HORIZ"));
}

TEST_F(InputConfig, ItemsFillSlotsInOrder)
{
    struct item_case {
        const char *key, *value;
        int entry;
        const char *slots[4];
        uint16_t flags0;
        const char *custom0;
    };
    const item_case cases[] = {
        {"input.1.joystick.0.button.0", "JOY1_FIRE_BUTTON.0,NULL,KEY_A.0", 0,
         {"JOY1_FIRE_BUTTON", nullptr, "KEY_A", nullptr}, 0, ""},
        // An item without its flags ends at the comma; the next item follows.
        {"input.1.joystick.0.button.1", "JOY1_FIRE_BUTTON,KEY_A.0", 1,
         {"JOY1_FIRE_BUTTON", "KEY_A", nullptr, nullptr}, 0, ""},
        {"input.1.joystick.0.button.2", "KEY_B.65535,KEY_C.3,KEY_D.0,KEY_E.0,KEY_F.0", 2,
         {"KEY_B", "KEY_C", "KEY_D", "KEY_E"}, 65535, ""},
        {"input.1.joystick.0.button.3", "'my text'.0", 3, {nullptr, nullptr, nullptr, nullptr}, 0, "my text"},
        // The last row of the event table is found.
        {"input.1.joystick.0.button.4", "SPC_ARCADIA_COIN2.0", 4, {"SPC_ARCADIA_COIN2", nullptr, nullptr, nullptr}, 0, ""},
        // Names are exact: an unknown name leaves its slot as it was.
        {"input.1.joystick.0.button.5", "key_a.0,KEY_A.0", 5, {nullptr, "KEY_A", nullptr, nullptr}, 0, ""},
        {"input.1.joystick.0.axis.1", "JOY1_VERT.0,MOUSE1_VERT.0", 33, {"JOY1_VERT", "MOUSE1_VERT", nullptr, nullptr}, 0, ""},
        // A button event on an axis, and a custom text on an axis, are refused.
        {"input.1.joystick.0.axis.2", "JOY1_FIRE_BUTTON.0", 34, {nullptr, nullptr, nullptr, nullptr}, 0, ""},
        {"input.1.joystick.0.axis.3", "'my text'.0", 35, {nullptr, nullptr, nullptr, nullptr}, 0, ""},
        // A mouse axis takes mouse-axis events only.
        {"input.1.mouse.1.axis.0", "JOY1_HORIZ.0,MOUSE1_HORIZ.0", 32, {nullptr, "MOUSE1_HORIZ", nullptr, nullptr}, 0, ""},
    };
    for (const item_case &c : cases) {
        parse(c.key, c.value);
        const input_device_map &m = std::string(c.key).find("mouse") != std::string::npos
                                        ? current_prefs.mouse_maps[1][1]
                                        : current_prefs.joystick_maps[1][0];
        for (int s = 0; s < 4; s++)
            EXPECT_EQ(m.events[c.entry][s], c.slots[s] != nullptr ? ev(c.slots[s]) : 0) << c.key << " slot " << s;
        EXPECT_EQ(m.flags[c.entry][0], c.flags0) << c.key;
        EXPECT_STREQ(m.custom[c.entry][0], c.custom0) << c.key;
    }
}

TEST_F(InputConfig, NumbersOutOfRangeAreIgnoredWithAMessage)
{
    // Mouse 0 has its defaults in every configuration: an ignored key leaves them.
    const char *const keys[] = {"input.5.joystick.0.button.0", "input.0.mouse.0.button.0",
                                "input.1.joystick.6.button.0", "input.1.mouse.-1.button.0",
                                "input.1.mouse.0.button.32",   "input.1.mouse.0.axis.-1",
                                "input.2.mouse.0.axis.224"};
    for (const char *key : keys) {
        reset_config_state();
        input_reset_counters(&current_prefs);
        static prefs_record before;
        std::memcpy(static_cast<void *>(&before), &current_prefs, sizeof before);
        LogCapture cap;
        parse(key, "JOY1_FIRE_BUTTON.0");
        EXPECT_NE(cap.text().find("out of range"), std::string::npos) << key;
        EXPECT_EQ(std::memcmp(&before.joystick_maps, &current_prefs.joystick_maps, sizeof before.joystick_maps), 0) << key;
        EXPECT_EQ(std::memcmp(&before.mouse_maps, &current_prefs.mouse_maps, sizeof before.mouse_maps), 0) << key;
    }
    // Words that are not numbers, kinds or widgets are ignored without a message.
    for (const char *key : {"input.", "input.what", "input.1.pad.0.button.0", "input.1.mouse.0.knob.0",
                            "input.1.mouse.0", "input.3.mouse.0.button"}) {
        LogCapture cap;
        parse(key, "JOY1_FIRE_BUTTON.0");
        EXPECT_EQ(cap.text(), "") << key;
    }
    for (int conf = 1; conf < 5; conf++)
        EXPECT_EQ(current_prefs.mouse_maps[conf][0].events[32][0], ev("MOUSE1_HORIZ")) << conf;
    LogCapture cap;
    parse("input.1.joystick.0.button.0", "'a custom text that is far too long'.0");
    EXPECT_NE(cap.text().find("custom text longer than 31 characters"), std::string::npos) << cap.text();
    EXPECT_STREQ(current_prefs.joystick_maps[1][0].custom[0][0], "");
}

TEST_F(InputConfig, WrittenListsReadBackTheSame)
{
    parse("input.1.joystick.0.button.0", "JOY1_FIRE_BUTTON.0,NULL,KEY_A.0");
    parse("input.1.joystick.0.button.1", "NULL,NULL,NULL,KEY_B.65535");
    parse("input.1.joystick.0.button.2", "'text'.1,KEY_C.0");
    parse("input.3.joystick.2.disabled", "0");
    const std::string lines = input_lines();
    EXPECT_NE(lines.find("input.1.joystick.0.disabled=0\ninput.1.joystick.0.button.0=JOY1_FIRE_BUTTON.0,NULL,KEY_A.0\n"
                         "input.1.joystick.0.button.1=NULL,NULL,NULL,KEY_B.65535\n"
                         "input.1.joystick.0.button.2='text'.1,KEY_C.0\n"),
              std::string::npos)
        << lines;
    // A device that differs from its default only by being enabled is written.
    EXPECT_NE(lines.find("input.3.joystick.2.disabled=0\ninput.3.mouse.0.disabled=0\n"), std::string::npos) << lines;
    EXPECT_EQ(reread(lines), lines);
}

TEST_F(InputConfig, AMouseEmptiedOfItsDefaultsIsWrittenSoItStaysEmpty)
{
    input_device_map &m = current_prefs.mouse_maps[4][0];
    for (auto &entry : m.events)
        for (int16_t &e : entry)
            e = 0;
    const std::string lines = input_lines();
    EXPECT_NE(lines.find("input.4.mouse.0.disabled=0\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("input.4.mouse.0.axis"), std::string::npos) << lines;
    EXPECT_EQ(reread(lines), lines);
    EXPECT_EQ(current_prefs.mouse_maps[4][0].events[32][0], 0);
}

class RawKeyboardConfig : public InputConfig {
protected:
    void SetUp() override
    {
        fake_input::raw_keyboard = true;
        InputConfig::SetUp();
    }
    static input_device_map &keyboard(int conf) { return current_prefs.keyboard_maps[conf][0]; }
};

TEST_F(RawKeyboardConfig, TheDefaultKeyboardListsEveryWidgetWithItsDefaultEvent)
{
    const input_device_map &k = keyboard(1);
    EXPECT_EQ(k.enabled, 1);
    EXPECT_EQ(k.key_codes[0x20][0], 0x20);
    EXPECT_EQ(k.key_codes[254][0], 254);
    EXPECT_EQ(k.key_codes[255][0], -1);
    EXPECT_EQ(k.events[0x20][0], ev("KEY_A"));
    EXPECT_EQ(k.events[0x47][0], ev("KEY_HELP"));
    EXPECT_EQ(k.events[0x4B][0], 0);
    EXPECT_EQ(k.events[0x6E][0], ev("SPC_PAUSE"));
    EXPECT_EQ(current_prefs.keyboard_maps[1][1].key_codes[0][0], -1);
    // The defaults write no keyboard line.
    EXPECT_EQ(input_lines().find("keyboard"), std::string::npos);
}

TEST_F(RawKeyboardConfig, ChangedKeysAreWrittenAndReadBackTheSame)
{
    keyboard(1).events[0x20][0] = static_cast<int16_t>(ev("KEY_B"));
    keyboard(2).events[0x21][0] = 0;                                   // default removed
    keyboard(3).events[0x4B][1] = static_cast<int16_t>(ev("KEY_C"));  // a key with no default
    keyboard(4).flags[0x10][0] = 1;                                    // autofire on a default
    const std::string lines = input_lines();
    EXPECT_NE(lines.find("input.1.keyboard.0.button.32=KEY_B.0\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("input.2.keyboard.0.button.33=\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("input.3.keyboard.0.button.75=NULL,KEY_C.0\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("input.4.keyboard.0.button.16=KEY_Q.1\n"), std::string::npos) << lines;
    EXPECT_EQ(reread(lines), lines);
    // The empty value read back clears the entry.
    EXPECT_EQ(keyboard(2).events[0x21][0], 0);
    EXPECT_EQ(keyboard(3).events[0x4B][1], ev("KEY_C"));
}

TEST_F(RawKeyboardConfig, KeyboardKeysNeedAListedKeyCode)
{
    parse("input.1.keyboard.0.button.300", "KEY_A.0");
    parse("input.1.keyboard.1.button.32", "KEY_B.0"); // keyboard 1 lists no keys
    parse("input.1.keyboard.0.button.33", "MOUSE1_HORIZ.0,KEY_D.0");
    EXPECT_EQ(keyboard(1).events[33][0], 0);
    EXPECT_EQ(keyboard(1).events[33][1], ev("KEY_D"));
    EXPECT_EQ(current_prefs.keyboard_maps[1][1].events[32][0], 0);
    parse("input.1.keyboard.0.button.34", "'typed'.0");
    EXPECT_STREQ(keyboard(1).custom[34][0], "typed");
    // Keyboard keys never empty the keyboard's other entries.
    EXPECT_EQ(keyboard(1).events[0x20][0], ev("KEY_A"));
}

TEST_F(RawKeyboardConfig, AFixtureSettingEveryKindOfKeyRoundTripsByteForByte)
{
    const std::string fixture = read_file(std::string(ORVO_SOURCE_DIR) + "/tests/data/input_keys.cfg");
    ASSERT_FALSE(fixture.empty());
    temp_file file(fixture);
    reset_config_state();
    ASSERT_EQ(config_load_file(&current_prefs, file.path.c_str(), nullptr), 1);
    const std::string first = written_config(&current_prefs);
    EXPECT_EQ(first, fixture);
    EXPECT_EQ(reread(first), input_lines());
}

} // namespace
