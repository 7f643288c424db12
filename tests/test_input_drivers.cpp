// The input drivers: installation and shut-down order, the flat device numbers, widgets and
// their mapping entries, the game-port settings, and the SDL host's three drivers.
#include <gtest/gtest.h>

#include <cstring>

#include "input_support.h"
#include "inputdevice.h"
#include "joy-sdl/sdljoy.h"
#include "support.h"

namespace {

class InputDrivers : public FakeInputTest {};

TEST_F(InputDrivers, InstallInitsEachDriverAfterItsCopyAndCloseKeepsTheOrder)
{
    use_fake_drivers();
    input_install_drivers();
    EXPECT_EQ(fake_input::log, "joy init;mouse init;keyboard init;");
    EXPECT_EQ(input_drivers.active_joystick_driver.count, fake_input::joystick_driver.count);
    fake_input::log.clear();
    input_close_drivers();
    EXPECT_EQ(fake_input::log, "joy close;mouse close;keyboard close;");
}

TEST_F(InputDrivers, UnacquireAllThenReacquireOnlyTheDevicesInUse)
{
    fake_input::joysticks = 2;
    use_fake_drivers();
    current_prefs.joyport0 = pending_prefs.joyport0 = 200; // mouse 0
    current_prefs.joyport1 = pending_prefs.joyport1 = 101; // joystick 1
    input_apply_config(&current_prefs);
    fake_input::log.clear();
    input_unacquire_all();
    std::string unacquire;
    for (const char *kind : {"joy", "mouse", "keyboard"})
        for (int i = 0; i < 6; i++)
            unacquire += std::string(kind) + " unacquire " + std::to_string(i) + ";";
    EXPECT_EQ(fake_input::log, unacquire);
    fake_input::log.clear();
    input_reacquire_all();
    // Joystick 0 has no events in configuration 0; the keyboard lists no keys on this host.
    EXPECT_EQ(fake_input::log, unacquire + "joy acquire 1;mouse acquire 0;");
}

TEST_F(InputDrivers, FlatNumbersRunThroughJoysticksMiceAndKeyboards)
{
    fake_input::joysticks = 2;
    use_fake_drivers();
    struct flat_case {
        int flat, kind, index;
    };
    const flat_case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 2, 0}, {4, -1, -1}, {-1, -1, -1}};
    for (const flat_case &c : cases) {
        EXPECT_EQ(input_device_kind(c.flat), c.kind) << c.flat;
        EXPECT_EQ(input_device_local_index(c.flat), c.index) << c.flat;
    }
    EXPECT_EQ(input_device_widget_count(0), 6);
    EXPECT_EQ(input_device_widget_count(2), 6);
    EXPECT_EQ(input_device_widget_count(3), 255);
    EXPECT_EQ(input_device_widget_count(4), 0);
    EXPECT_STREQ(input_driver_device_name(1, 0), "Default mouse");
    EXPECT_STREQ(input_driver_device_name(0, 1), "Test joystick");
    EXPECT_STREQ(input_driver_device_name(0, 2), "");
    // The enabled flag of the selected configuration's mapping; an invalid number reads 0.
    input_apply_config(&current_prefs);
    EXPECT_EQ(input_device_enabled(2), 1);
    input_set_device_enabled(2, 0);
    EXPECT_EQ(input_device_enabled(2), 0);
    input_set_device_enabled(4, 1);
    EXPECT_EQ(input_device_enabled(4), 0);
}

TEST_F(InputDrivers, WidgetsBecomeMappingEntriesByKind)
{
    fake_input::joysticks = 1;
    fake_input::joystick_axes = 4;
    use_fake_drivers();
    // Axes first: button widget 4 is entry 0, axis widget 1 entry 33.
    EXPECT_EQ(input_widget_entry(0, 0, 4), 0);
    EXPECT_EQ(input_widget_entry(0, 0, 1), 33);
    EXPECT_EQ(input_widget_entry(0, 0, 7), 3);
    EXPECT_EQ(input_widget_entry(0, 0, 8), -1);
    // The mouse: axes 0-2, buttons 3-5; the keyboard: a key per widget.
    EXPECT_EQ(input_widget_entry(1, 0, 2), 34);
    EXPECT_EQ(input_widget_entry(1, 0, 3), 0);
    EXPECT_EQ(input_widget_entry(1, 0, 6), -1);
    EXPECT_EQ(input_widget_entry(2, 0, 200), 200);
    // Kinds and devices that do not exist have no entries.
    EXPECT_EQ(input_widget_entry(3, 0, 0), -1);
    EXPECT_EQ(input_widget_entry(-1, 0, 0), -1);
    EXPECT_EQ(input_widget_entry(0, 1, 0), -1);
    EXPECT_EQ(input_widget_entry(1, -1, 0), -1);
    char name[INPUT_WIDGET_NAME_SIZE] = "";
    EXPECT_EQ(input_device_widget_type(0, 1, name), WIDGET_AXIS);
    EXPECT_STREQ(name, "Axis 2");
}

TEST_F(InputDrivers, GamePortSettingsSelectLayoutsJoysticksAndMice)
{
    fake_input::joysticks = 1;
    use_fake_drivers();
    struct port_case {
        int32_t setting;
        int layout, joystick, mouse;
    };
    const port_case one_joystick[] = {{0, 0, -1, -1},    {4, 4, -1, -1},   {5, -1, -1, -1},
                                      {99, -1, -1, -1},  {100, -1, 0, -1}, {101, -1, -1, -1},
                                      {200, -1, -1, 0},  {201, -1, -1, -1}, {-1, -1, -1, -1}};
    for (const port_case &c : one_joystick) {
        current_prefs.joyport1 = c.setting;
        EXPECT_EQ(input_port_keyboard_layout(1, &current_prefs), c.layout) << c.setting;
        EXPECT_EQ(input_port_joystick(1, &current_prefs), c.joystick) << c.setting;
        EXPECT_EQ(input_port_mouse(1, &current_prefs), c.mouse) << c.setting;
    }
    fake_input::joysticks = 2;
    current_prefs.joyport0 = 101;
    EXPECT_EQ(input_port_joystick(0, &current_prefs), 1);
}

TEST_F(InputDrivers, PortButtonsReadTheirBits)
{
    inputdev.port_buttons[1] = 0x5;
    EXPECT_EQ(input_port_button(1, 0), 1);
    EXPECT_EQ(input_port_button(1, 1), 0);
    EXPECT_EQ(input_port_button(1, 2), 1);
    EXPECT_EQ(input_port_button(1, 32), 0);
    EXPECT_EQ(input_port_button(4, 0), 0);
    inputdev.port_buttons[1] = 0;
}

TEST(SdlInputDrivers, TheMouseAndKeyboardDescribeTheirWidgets)
{
    char name[INPUT_WIDGET_NAME_SIZE];
    struct widget_case {
        int widget, type;
        const char *name;
    };
    const widget_case mouse[] = {{0, WIDGET_AXIS, "Axis 1"},    {2, WIDGET_AXIS, "Axis 3"},
                                 {3, WIDGET_BUTTON, "Button 7"}, {4, WIDGET_BUTTON, "Button 8"},
                                 {5, WIDGET_BUTTON, "Button 9"}, {6, 0, ""}};
    for (const widget_case &c : mouse) {
        std::strcpy(name, "");
        EXPECT_EQ(sdl_mouse_driver.widget_type(0, c.widget, name, nullptr), c.type) << c.widget;
        EXPECT_STREQ(name, c.name) << c.widget;
    }
    EXPECT_EQ(sdl_mouse_driver.widget_type(0, 1, nullptr, nullptr), WIDGET_AXIS);
    EXPECT_EQ(sdl_mouse_driver.first_widget(0, WIDGET_BUTTON), 3);
    EXPECT_EQ(sdl_mouse_driver.first_widget(0, WIDGET_AXIS), 0);
    EXPECT_EQ(sdl_mouse_driver.first_widget(0, WIDGET_KEY), -1);
    EXPECT_EQ(sdl_mouse_driver.count(), 1u);
    EXPECT_STREQ(sdl_mouse_driver.name(0), "Default mouse");

    uint32_t code = 0;
    EXPECT_EQ(sdl_keyboard_driver.widget_type(0, 0x45, nullptr, &code), WIDGET_KEY);
    EXPECT_EQ(code, 0x45u);
    EXPECT_EQ(sdl_keyboard_driver.widget_count(0), 255);
    EXPECT_EQ(sdl_keyboard_driver.first_widget(0, WIDGET_KEY), 0);
    EXPECT_STREQ(sdl_keyboard_driver.name(0), "Default keyboard");
    EXPECT_EQ(sdl_get_lock_keys(), 0);
}

TEST(SdlInputDrivers, TheJoystickDriverStartsAgainAfterItsClose)
{
    // The test host has no joysticks: the driver starts, reports none and answers for none.
    sdl_joystick_driver.close();
    LogCapture cap;
    EXPECT_EQ(sdl_joystick_driver.init(), 1);
    EXPECT_NE(cap.text().find("Found 0 joystick(s)\n"), std::string::npos) << cap.text();
    EXPECT_EQ(sdl_joystick_driver.init(), 0);
    EXPECT_EQ(sdl_joystick_driver.count(), 0u);
    EXPECT_EQ(sdl_joystick_driver.acquire(0, 0), 0);
    EXPECT_EQ(sdl_joystick_driver.widget_count(0), 0);
    EXPECT_EQ(sdl_joystick_driver.widget_type(0, 0, nullptr, nullptr), 0);
    EXPECT_STREQ(sdl_joystick_driver.name(0), "");
    EXPECT_EQ(sdl_joystick_driver.first_widget(0, WIDGET_AXIS), 0);
    EXPECT_EQ(sdl_joystick_driver.first_widget(0, WIDGET_KEY), -1);
    sdl_joystick_driver.read();
    sdl_joystick_driver.close();
    EXPECT_EQ(sdl_joystick_driver.init(), 1);
}

} // namespace
