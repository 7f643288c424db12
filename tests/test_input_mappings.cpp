// Input mappings: configuration 0 built from the game-port settings, what applying a
// configuration marks, copies, port swaps and the mapping editor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "akiko.h"
#include "input_support.h"
#include "gameports.h"
#include "inputdevice.h"
#include "keybuf.h"

namespace {

// Runs the input-mapping functions against fake host devices and checks the resulting tables; no
// machine is booted. A typical test sets the fake device counts, calls use_fake_drivers, edits
// current_prefs or pending_prefs, and then calls input_apply_config. The outcome is read from two
// places: input_maps holds what the applied configuration marks, and the map arrays inside
// current_prefs hold the events themselves. The preference records, input_maps and the fake device
// counts are shared globals, so the order of the calls within a test matters.
class InputMappings : public FakeInputTest {
protected:
    // cd32_present is a global that some tests set to 1. It is cleared here because a leftover 1
    // would give port 1 the CD32 pad mapping in later tests.
    void TearDown() override
    {
        cd32_present = 0;
        FakeInputTest::TearDown();
    }
    static int ev(const char *name) { return input_event_by_name(name); }
    // Both records get the values because input_apply_config takes port settings from the pending
    // record when they differ, which would undo a change made to current_prefs alone. Small
    // numbers name keyboard layouts, 100 + n is host joystick n and 200 + n is host mouse n.
    static void set_ports(int32_t port0, int32_t port1)
    {
        current_prefs.joyport0 = pending_prefs.joyport0 = port0;
        current_prefs.joyport1 = pending_prefs.joyport1 = port1;
    }
    // The first-slot events of entries 32, 33 and 0-6 of a mapping, by name ("" for none).
    static std::vector<std::string> events_of(const input_device_map &m)
    {
        std::vector<std::string> out;
        // The three axis entries 32 to 34 come first, then buttons 0 to 6. Position 3 of the
        // result is therefore button entry 0, and position 2 is the wheel axis of a mouse.
        for (int e : {32, 33, 34, 0, 1, 2, 3, 4, 5, 6}) {
            // Event number 0 means an empty slot, so only a positive number is used as an index
            // into the event table.
            int n = m.events[e][0];
            out.push_back(n > 0 ? input_event_table[n].confname : "");
        }
        return out;
    }
};

TEST_F(InputMappings, TheDefaultPortsGiveTheMouseToPort0AndAKeyboardJoystickToPort1)
{
    use_fake_drivers();
    ASSERT_EQ(current_prefs.joyport0, 200);
    ASSERT_EQ(current_prefs.joyport1, 0);
    // The ports start afresh: buttons, directions, the CD32 shift and the held keys (dropped
    // without releases).
    inputdev.port_buttons[0] = 1;
    inputdev.port_direction[1] = 4;
    gameports.cd32_shift[1] = 3;
    // Key 0x20 goes down and its code is drained, so the key is held while the queue is empty. If
    // the apply kept it held, input_release_all_keys below would queue a release and the check
    // after it would fail.
    input_amiga_key(0x20, 1);
    while (keybuf_has_keys())
        keybuf_take();
    input_apply_config(&current_prefs);
    EXPECT_EQ(inputdev.port_buttons[0], 0u);
    EXPECT_EQ(inputdev.port_direction[1], 0u);
    EXPECT_EQ(gameports.cd32_shift[1], 8);
    input_release_all_keys();
    EXPECT_FALSE(keybuf_has_keys());
    // The keypad layout is attached to port 1: keypad 8 moves its joystick up, no key.
    keybuf_put(0x3E << 1);
    EXPECT_FALSE(keybuf_has_keys());
    // In JOY1DAT up is the exclusive or of bits 9 and 8, and bit 9 alone means left. Up without
    // left therefore reads as 0x0100.
    EXPECT_EQ(input_read_joy1dat(), 0x0100);
    // Bit 0 of a key code marks the release: the press above is 0x3E << 1 = 0x7C, and this is
    // 0x7D.
    keybuf_put(0x3E << 1 | 1);
    EXPECT_EQ(input_read_joy1dat(), 0);
    const input_device_map &mouse = current_prefs.mouse_maps[0][0];
    EXPECT_EQ(mouse.enabled, 1);
    EXPECT_EQ(events_of(mouse), (std::vector<std::string>{"MOUSE1_HORIZ", "MOUSE1_VERT", "MOUSE1_WHEEL",
                                                          "JOY1_FIRE_BUTTON", "JOY1_2ND_BUTTON",
                                                          "JOY1_3RD_BUTTON", "KEY_ALT_LEFT", "KEY_ALT_LEFT", "", ""}));
    // These two buttons hold left Alt in slot 0 and a cursor key in slot 1, so one button is
    // mapped to a pair of keys.
    EXPECT_EQ(mouse.events[3][1], ev("KEY_CURSOR_LEFT"));
    EXPECT_EQ(mouse.events[4][1], ev("KEY_CURSOR_RIGHT"));
    // The keyboard layout of port 1 drives joystick 0, which the host does not have.
    EXPECT_EQ(input_maps.keyjoy_device[0], -1);
    EXPECT_EQ(input_maps.keyjoy_device[1], 0);
    // The mapping for joystick 0 is written and enabled even though no such host joystick exists.
    // Only joystick_in_use, checked below, stays 0.
    const input_device_map &joy = current_prefs.joystick_maps[0][0];
    EXPECT_EQ(joy.enabled, 1);
    EXPECT_EQ(events_of(joy), (std::vector<std::string>{"JOY2_HORIZ", "JOY2_VERT", "", "JOY2_FIRE_BUTTON",
                                                        "JOY2_2ND_BUTTON", "JOY2_3RD_BUTTON", "", "", "", ""}));
    // The selected maps are a pointer into the preferences record, not a copy, so later edits to
    // that configuration in the record show through it.
    EXPECT_EQ(input_maps.selected_mouse_maps, current_prefs.mouse_maps[0]);
    EXPECT_EQ(input_maps.mouse_on_port[0], 1);
    EXPECT_EQ(input_maps.mouse_on_port[1], 0);
    EXPECT_EQ(input_maps.mouse_in_use[0], 1);
    EXPECT_EQ(input_maps.joystick_in_use[0], 0);
    EXPECT_EQ(input_maps.cd32_pad[0] + input_maps.cd32_pad[1] + input_maps.parallel_joysticks_used, 0);
}

TEST_F(InputMappings, TwoHostJoysticksOnTheTwoPorts)
{
    fake_input::joysticks = 2;
    use_fake_drivers();
    set_ports(100, 101);
    input_apply_config(&current_prefs);
    EXPECT_EQ(events_of(current_prefs.joystick_maps[0][0]),
              (std::vector<std::string>{"JOY1_HORIZ", "JOY1_VERT", "", "JOY1_FIRE_BUTTON", "JOY1_2ND_BUTTON",
                                        "JOY1_3RD_BUTTON", "", "", "", ""}));
    EXPECT_EQ(events_of(current_prefs.joystick_maps[0][1]),
              (std::vector<std::string>{"JOY2_HORIZ", "JOY2_VERT", "", "JOY2_FIRE_BUTTON", "JOY2_2ND_BUTTON",
                                        "JOY2_3RD_BUTTON", "", "", "", ""}));
    EXPECT_EQ(input_maps.joystick_in_use[0] + input_maps.joystick_in_use[1], 2);
    EXPECT_EQ(input_maps.mouse_in_use[0], 0);
    EXPECT_EQ(current_prefs.mouse_maps[0][0].enabled, 0);
    EXPECT_EQ(input_maps.cd32_pad[1], 0);

    cd32_present = 1;
    // Applying again rebuilds configuration 0 from the same port settings. With the CD32 present,
    // the joystick on port 1 gets seven CD32 buttons in place of three plain ones, while port 0
    // gets no pad.
    input_apply_config(&current_prefs);
    EXPECT_EQ(events_of(current_prefs.joystick_maps[0][1]),
              (std::vector<std::string>{"JOY2_HORIZ", "JOY2_VERT", "", "JOY2_CD32_RED", "JOY2_CD32_BLUE",
                                        "JOY2_CD32_YELLOW", "JOY2_CD32_GREEN", "JOY2_CD32_FFW", "JOY2_CD32_RWD",
                                        "JOY2_CD32_PLAY"}));
    EXPECT_EQ(input_maps.cd32_pad[1], 1);
    EXPECT_EQ(input_maps.cd32_pad[0], 0);
}

TEST_F(InputMappings, PortSettingsThatNameNoHostDeviceConnectNothing)
{
    fake_input::mice = 2;
    use_fake_drivers();
    // One pair of port settings with the expected result. A keyjoy value is the joystick number a
    // keyboard layout drives, or -1 for none; mice_enabled counts the enabled mouse maps of
    // configuration 0.
    struct ports_case {
        int32_t port0, port1;
        int keyjoy0, keyjoy1;
        int mouse_port0, mouse_port1;
        int mice_enabled;
    };
    // The cases run in turn on the same record, so they also check that an apply removes what the
    // one before it set up. The first case enables two mouse maps, for example, and the second
    // must leave just one enabled.
    const ports_case cases[] = {
        {200, 201, -1, -1, 1, 1, 2},  // a mouse on each port
        {201, 201, -1, -1, 0, 1, 1},  // port 1's mapping replaces port 0's on the same mouse
        {202, 101, -1, -1, 0, 0, 0},  // no third mouse, no joystick
        {1, 2, 0, 1, 0, 0, 0},        // two keyboard layouts: joysticks 0 and 1
        {5, 99, -1, -1, 0, 0, 0},
    };
    for (const ports_case &c : cases) {
        set_ports(c.port0, c.port1);
        input_apply_config(&current_prefs);
        EXPECT_EQ(input_maps.keyjoy_device[0], c.keyjoy0) << c.port0 << "/" << c.port1;
        EXPECT_EQ(input_maps.keyjoy_device[1], c.keyjoy1) << c.port0 << "/" << c.port1;
        EXPECT_EQ(input_maps.mouse_on_port[0], c.mouse_port0) << c.port0 << "/" << c.port1;
        EXPECT_EQ(input_maps.mouse_on_port[1], c.mouse_port1) << c.port0 << "/" << c.port1;
        EXPECT_EQ(current_prefs.mouse_maps[0][0].enabled + current_prefs.mouse_maps[0][1].enabled, c.mice_enabled)
            << c.port0 << "/" << c.port1;
    }
}

TEST_F(InputMappings, ApplyingTakesTheSelectedConfigurationAndMarksWhatItMaps)
{
    fake_input::joysticks = 1;
    use_fake_drivers();
    current_prefs.input_config = 2;
    input_device_map &joy = current_prefs.joystick_maps[2][0];
    // The map is cleared first so that the marks checked below can come only from the three events
    // set here.
    std::memset(static_cast<void *>(&joy), 0, sizeof joy);
    joy.enabled = 1;
    // This event sits in slot 3 and the mouse event below in slot 2, which shows that slots after
    // the first count when the configuration is marked.
    joy.events[0][3] = static_cast<int16_t>(ev("PAR_JOY2_FIRE_BUTTON"));
    joy.events[1][0] = static_cast<int16_t>(ev("JOY1_CD32_RED"));
    joy.events[2][0] = static_cast<int16_t>(ev("MOUSE1_UP")); // a direction: no mouse on the port
    input_device_map &mouse = current_prefs.mouse_maps[2][0];
    std::memset(static_cast<void *>(&mouse), 0, sizeof mouse);
    mouse.enabled = 1;
    mouse.events[33][2] = static_cast<int16_t>(ev("MOUSE2_VERT"));
    input_apply_config(&current_prefs);
    EXPECT_EQ(input_maps.selected_joystick_maps, current_prefs.joystick_maps[2]);
    EXPECT_EQ(input_maps.parallel_joysticks_used, 1);
    // The pad mark comes from the JOY1_CD32_RED event alone, since cd32_present is still 0 at this
    // point.
    EXPECT_EQ(input_maps.cd32_pad[0], 1);
    EXPECT_EQ(input_maps.mouse_on_port[0], 0);
    EXPECT_EQ(input_maps.mouse_on_port[1], 1);
    EXPECT_EQ(input_maps.joystick_in_use[0], 1);
    EXPECT_EQ(input_maps.mouse_in_use[0], 1);
    // A disabled device marks nothing; the CD32 chip gives port 2 a pad only in configuration 0.
    joy.enabled = 0;
    cd32_present = 1;
    input_apply_config(&current_prefs);
    EXPECT_EQ(input_maps.parallel_joysticks_used, 0);
    EXPECT_EQ(input_maps.joystick_in_use[0], 0);
    EXPECT_EQ(input_maps.cd32_pad[1], 0);
    // A configuration number out of range selects configuration 0.
    current_prefs.input_config = 9;
    input_apply_config(&current_prefs);
    EXPECT_EQ(input_maps.selected_joystick_maps, current_prefs.joystick_maps[0]);
}

TEST_F(InputMappings, ApplyingTakesChangedPortSettingsFromThePendingRecord)
{
    use_fake_drivers();
    // Only the pending record changes. The current one still holds the defaults 200 and 0, so the
    // values and marks checked below must have come from the pending record.
    pending_prefs.joyport0 = 1;
    pending_prefs.joyport1 = 200;
    input_apply_config(&current_prefs);
    EXPECT_EQ(current_prefs.joyport0, 1);
    EXPECT_EQ(current_prefs.joyport1, 200);
    EXPECT_EQ(input_maps.keyjoy_device[0], 0);
    EXPECT_EQ(input_maps.mouse_on_port[1], 1);
}

TEST_F(InputMappings, CopiesOwnTheirCustomTexts)
{
    use_fake_drivers();
    // The frame end's copy: from the pending record into the current one.
    prefs_record &from = pending_prefs;
    // The whole record is copied first, so the two differ only in the fields changed below.
    std::memcpy(static_cast<void *>(&from), &current_prefs, sizeof from);
    from.input_config = 3;
    from.input_autofire = 4;
    from.input_mouse_speed = 70;
    from.joyport0 = 1;
    std::strcpy(from.joystick_maps[3][1].custom[5][2], "copied");
    input_copy_settings(&current_prefs, &from);
    EXPECT_EQ(current_prefs.input_config, 3);
    EXPECT_EQ(current_prefs.input_autofire, 4);
    EXPECT_EQ(current_prefs.input_mouse_speed, 70);
    EXPECT_EQ(current_prefs.joyport0, 1);
    // Copying the settings also moves the selection to configuration 3, without a separate call to
    // input_apply_config.
    EXPECT_EQ(input_maps.selected_joystick_maps, current_prefs.joystick_maps[3]);
    from.joystick_maps[3][1].custom[5][2][0] = 'X';
    // The source text now reads "Xopied". A destination that shared its storage would show that
    // here.
    EXPECT_STREQ(current_prefs.joystick_maps[3][1].custom[5][2], "copied");
}

TEST_F(InputMappings, ConfigurationSlotsCopyByKind)
{
    fake_input::joysticks = 1;
    use_fake_drivers();
    // Each kind of device gets its own value, so a copy that went to the wrong kind would show.
    // Flat device numbers count joysticks first, then mice, then keyboards: here 0, 1 and 2.
    current_prefs.joystick_maps[1][0].events[7][0] = 11;
    current_prefs.mouse_maps[1][0].events[7][0] = 12;
    current_prefs.keyboard_maps[1][0].events[7][0] = 13;
    input_copy_config_slot(&current_prefs, 1, 2, 1); // flat 1: the mouse
    EXPECT_EQ(current_prefs.mouse_maps[2][0].events[7][0], 12);
    EXPECT_EQ(current_prefs.joystick_maps[2][0].events[7][0], 0);
    input_copy_config_slot(&current_prefs, 1, 3, 3); // no device 3
    input_copy_config_slot(&current_prefs, 1, 7, -1); // no configuration 7
    // A slot copied onto itself must be harmless: the copy to configuration 4 below still finds
    // 11, 12 and 13.
    input_copy_config_slot(&current_prefs, 1, 1, -1);
    EXPECT_EQ(current_prefs.mouse_maps[3][0].events[7][0], 0);
    // Device -1 copies the maps of all three kinds at once.
    input_copy_config_slot(&current_prefs, 1, 4, -1);
    EXPECT_EQ(current_prefs.joystick_maps[4][0].events[7][0], 11);
    EXPECT_EQ(current_prefs.mouse_maps[4][0].events[7][0], 12);
    EXPECT_EQ(current_prefs.keyboard_maps[4][0].events[7][0], 13);
}

TEST_F(InputMappings, SwappingPortsTradesEachEventForItsTwin)
{
    fake_input::joysticks = 1;
    use_fake_drivers();
    current_prefs.input_config = 1;
    input_device_map &joy = current_prefs.joystick_maps[1][0];
    // Each pair is the event before the swap and the one expected after it. Events with no
    // counterpart on the other port, such as KEY_SPACE, stay as they are.
    const char *const swaps[][2] = {{"JOY1_FIRE_BUTTON", "JOY2_FIRE_BUTTON"}, {"KEY_SPACE", "KEY_SPACE"},
                                    {"JOY2_CD32_BLUE", "JOY1_CD32_BLUE"},     {"MOUSE1_WHEEL", "MOUSE1_WHEEL"},
                                    {"MOUSE2_VERT", "MOUSE1_VERT"},           {"PAR_JOY1_UP", "PAR_JOY2_UP"},
                                    {"PAR_JOY2_FIRE_BUTTON", "PAR_JOY1_FIRE_BUTTON"},
                                    {"SPC_QUIT", "SPC_QUIT"}};
    for (int i = 0; i < 8; i++)
        joy.events[i][1] = static_cast<int16_t>(ev(swaps[i][0]));
    input_swap_device_ports(&current_prefs, 0);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(joy.events[i][1], ev(swaps[i][1])) << swaps[i][0];
    // Flat device 9 does not exist, so nothing may change. A second swap would have turned entry 0
    // back into JOY1_FIRE_BUTTON.
    input_swap_device_ports(&current_prefs, 9);
    EXPECT_EQ(joy.events[0][1], ev("JOY2_FIRE_BUTTON"));
}

TEST_F(InputMappings, TheDirtyFlagIsTakenOnce)
{
    // Taking the flag returns it and clears it, so one change is reported to one caller only.
    EXPECT_EQ(input_take_config_dirty(), 0);
    input_set_config_dirty();
    EXPECT_EQ(input_take_config_dirty(), 1);
    EXPECT_EQ(input_take_config_dirty(), 0);
}

TEST_F(InputMappings, TheEditorMapsWidgetsByDisplayText)
{
    use_fake_drivers(); // flat 0: the mouse, flat 1: the keyboard
    current_prefs.input_config = 1;
    input_apply_config(&current_prefs);
    // Mouse widget 4 is button entry 1.
    EXPECT_EQ(input_map_widget_by_name(0, 4, "Joy1 Fire/Mouse1 Left Button (0x00)", "note", 1, 2), 1);
    // A mouse's widgets are numbered with its three axes first, so widgets 0 to 2 are axes and
    // widget 4 is the second button. The results are read back from slot 2, where the mapping was
    // stored.
    int event = 0, flags = 0;
    const char *custom = nullptr;
    EXPECT_EQ(input_widget_to_map_index(0, 4, &event, &custom, &flags, 2), 1);
    EXPECT_EQ(event, ev("JOY1_FIRE_BUTTON"));
    EXPECT_EQ(flags, 1);
    ASSERT_NE(custom, nullptr);
    EXPECT_STREQ(custom, "note");
    char name[96], text[64];
    // The result is the event number, or 0 for an empty slot. For the same slot this function
    // reports flags 3 where input_widget_to_map_index reported 1, so the two flag values are not
    // interchangeable.
    EXPECT_EQ(input_mapping_name(0, 4, &flags, name, sizeof name, text, sizeof text, 2), ev("JOY1_FIRE_BUTTON"));
    EXPECT_STREQ(name, "Joy1 Fire/Mouse1 Left Button (0x00)");
    EXPECT_STREQ(text, "\"note\"");
    EXPECT_EQ(flags, 3);
    // Names without the data, headers and unknown names are refused; an axis event keeps
    // no autofire.
    EXPECT_EQ(input_map_widget_by_name(0, 4, "Joy1 Fire/Mouse1 Left Button", nullptr, 0, 0), 0);
    EXPECT_EQ(input_map_widget_by_name(0, 4, "Joystick port 1", nullptr, 0, 0), 0);
    EXPECT_EQ(input_map_widget_by_name(0, 0, "Mouse1 Wheel", nullptr, 1, 0), 1);
    EXPECT_EQ(input_mapping_name(0, 0, &flags, name, sizeof name, text, sizeof text, 0), ev("MOUSE1_WHEEL"));
    EXPECT_STREQ(name, "Mouse1 Wheel");
    EXPECT_STREQ(text, "");
    // Autofire was asked for when the wheel was mapped, yet the flags come back as 0.
    EXPECT_EQ(flags, 0);
    // A null name clears the slot; bad devices, widgets and slots do nothing.
    EXPECT_EQ(input_map_widget_by_name(0, 4, nullptr, nullptr, 0, 2), 1);
    EXPECT_EQ(input_mapping_name(0, 4, &flags, name, sizeof name, text, sizeof text, 2), 0);
    EXPECT_STREQ(name, "<none>");
    // With no joystick, flat devices 0 and 1 are the only ones, so 2 is out of range. The fake
    // mouse has widgets 0 to 5, and a widget has slots 0 to 3.
    EXPECT_EQ(input_map_widget_by_name(2, 0, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(input_map_widget_by_name(0, 6, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(input_map_widget_by_name(0, -1, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(input_map_widget_by_name(0, 0, nullptr, nullptr, 0, 4), 0);
    // Failure is -1 here rather than 0, because 0 is a valid entry index: that of the first
    // button.
    EXPECT_EQ(input_widget_to_map_index(0, 6, &event, &custom, &flags, 0), -1);
}

TEST_F(InputMappings, TheEditorListsTheEventsThatFitAWidget)
{
    use_fake_drivers();
    current_prefs.input_config = 1;
    input_apply_config(&current_prefs);
    std::vector<std::string> listed;
    char text[96];
    int autofire = -1;
    // The function keeps its place between calls and returns 0 after the last event, which ends
    // the loop.
    while (input_next_event_for_widget(0, 1, text, sizeof text, &autofire))
        listed.push_back(text);
    // Widget 1 is an axis, so only axis events are listed, each group under its port header. The
    // headers appear in the list although mapping a widget to one is refused.
    EXPECT_EQ(listed, (std::vector<std::string>{"Joystick port 1", "Mouse1 Horizontal", "Mouse1 Vertical",
                                                "Mouse1 Wheel", "Joystick port 2", "Mouse2 Horizontal",
                                                "Mouse2 Vertical"}));
    // The variable started at -1, so 0 shows that the function wrote it. It belongs to the last
    // event listed, Mouse2 Vertical.
    EXPECT_EQ(autofire, 0);
    // The cursor starts again; a mouse button lists the keys and special events too.
    int count = 0;
    std::string first, last;
    while (input_next_event_for_widget(0, 3, text, sizeof text, &autofire)) {
        if (count++ == 0)
            first = text;
        // This is overwritten on each pass, so after the loop it holds the final entry.
        last = text;
    }
    EXPECT_EQ(first, "Joystick port 1");
    EXPECT_EQ(last, "Arcadia coin player 2 (0x238)");
    EXPECT_EQ(input_next_event_for_widget(9, 0, text, sizeof text, &autofire), 0);
}

} // namespace
