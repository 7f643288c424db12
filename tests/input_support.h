// Host input drivers a test can shape: so many joysticks, mice and keyboards, joysticks
// with their axes first, and a call log; the fixture installs them and puts the host's
// drivers back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "config_support.h"
#include "gfx-sdl/sdlevents.h"
#include "inputdevice.h"
#include "joy-sdl/sdljoy.h"
#include "options.h"

namespace fake_input {
// The callbacks read these globals at the moment of each call, so a later change shows in the next
// answer without installing the drivers again.
inline int joysticks = 0, mice = 1, keyboards = 1;
// Widgets are numbered from these two, axes before buttons: with 2 axes and 4 buttons, widgets 0
// and 1 are axes and 2 to 5 are buttons.
inline int joystick_axes = 2, joystick_buttons = 4;
// Whether the keyboard has the default bindings of the "amiga" raw keymap.
inline bool raw_keyboard = false;
// One string in call order, each call ended by a semicolon: joy_init and then joy_acquire for
// device 0 give "joy init;joy acquire 0;".
inline std::string log;

inline void note(const char *what, int i = -1)
{
    log += what;
    // The default of -1 stands for a call without a device number; device 0 is still written.
    if (i >= 0)
        log += " " + std::to_string(i);
    log += ";";
}

inline int joy_init() { note("joy init"); return 1; }
inline void joy_close() { note("joy close"); }
inline int joy_acquire(int i, int) { note("joy acquire", i); return 1; }
inline void joy_unacquire(int i) { note("joy unacquire", i); }
// The read callback of all three drivers: it delivers no input and leaves no note, so polling does
// not disturb the log a test compares.
inline void no_read() {}
inline unsigned joy_count() { return static_cast<unsigned>(joysticks); }
inline const char *joy_name(int) { return "Test joystick"; }
inline int joy_widgets(int) { return joystick_axes + joystick_buttons; }
// Only an axis writes a name; for a button or a number out of range the caller's buffer is left as
// it was.
inline int joy_widget_type(int, int w, char *name, uint32_t *)
{
    if (w >= 0 && w < joystick_axes) {
        // The name counts from one and the widget from zero, so widget 0 is "Axis 1".
        if (name != nullptr)
            std::snprintf(name, INPUT_WIDGET_NAME_SIZE, "Axis %d", w + 1);
        return WIDGET_AXIS;
    }
    // With 2 axes and 4 buttons, widget 5 is still a button, while 6 and -1 answer 0.
    return w >= joystick_axes && w < joystick_axes + joystick_buttons ? WIDGET_BUTTON : 0;
}
// This must agree with the numbering in joy_widget_type: the first button comes right after the
// last axis, and a type the joystick lacks answers -1.
inline int joy_first(int, int type)
{
    return type == WIDGET_BUTTON ? joystick_axes : type == WIDGET_AXIS ? 0 : -1;
}

inline int mouse_init() { note("mouse init"); return 1; }
inline void mouse_close() { note("mouse close"); }
inline int mouse_acquire(int i, int) { note("mouse acquire", i); return 1; }
inline void mouse_unacquire(int i) { note("mouse unacquire", i); }
inline unsigned mouse_count() { return static_cast<unsigned>(mice); }

inline int keyboard_init()
{
    note("keyboard init");
    // The flag is read here only, so a change to raw_keyboard takes effect at the next keyboard
    // init.
    input_set_raw_keymap(raw_keyboard ? sdl_find_raw_keymap(9) : nullptr);
    sdl_select_keymap_mode();
    return 1;
}
inline void keyboard_close() { note("keyboard close"); }
inline int keyboard_acquire(int i, int) { note("keyboard acquire", i); return 1; }
inline void keyboard_unacquire(int i) { note("keyboard unacquire", i); }
inline unsigned keyboard_count() { return static_cast<unsigned>(keyboards); }

// The initialisers go by position and must follow the member order of input_driver.
inline const input_driver joystick_driver = {joy_init, joy_close, joy_acquire, joy_unacquire, no_read,
                                             joy_count, joy_name, joy_widgets, joy_widget_type, joy_first};
// Name and widgets are the SDL mouse driver's own, so mappings see its usual layout; only opening,
// acquiring, reading and counting are replaced.
inline const input_driver mouse_driver = {mouse_init,
                                          mouse_close,
                                          mouse_acquire,
                                          mouse_unacquire,
                                          no_read,
                                          mouse_count,
                                          sdl_mouse_driver.name,
                                          sdl_mouse_driver.widget_count,
                                          sdl_mouse_driver.widget_type,
                                          sdl_mouse_driver.first_widget};
inline const input_driver keyboard_driver = {keyboard_init,
                                             keyboard_close,
                                             keyboard_acquire,
                                             keyboard_unacquire,
                                             no_read,
                                             keyboard_count,
                                             sdl_keyboard_driver.name,
                                             sdl_keyboard_driver.widget_count,
                                             sdl_keyboard_driver.widget_type,
                                             sdl_keyboard_driver.first_widget};
} // namespace fake_input

// Installs the shaped drivers (set the counts first, then call use_fake_drivers) and puts
// the host's back at the end.
class FakeInputTest : public testing::Test {
protected:
    void use_fake_drivers()
    {
        // The pointers are swapped before the reset, so that any driver call made from there on
        // reaches the fakes.
        input_drivers.host_joystick_driver = &fake_input::joystick_driver;
        input_drivers.host_mouse_driver = &fake_input::mouse_driver;
        input_drivers.host_keyboard_driver = &fake_input::keyboard_driver;
        reset_config_state();
        // Both preference records then agree on the ports.
        pending_prefs.joyport0 = current_prefs.joyport0;
        pending_prefs.joyport1 = current_prefs.joyport1;
        // Cleared last, so that nothing noted during the set-up stands in front of the calls a
        // test checks.
        fake_input::log.clear();
    }
    void TearDown() override
    {
        // The shaping values are shared by the whole test program and would otherwise carry over
        // into the next test.
        fake_input::joysticks = 0;
        fake_input::mice = fake_input::keyboards = 1;
        fake_input::joystick_axes = 2;
        fake_input::joystick_buttons = 4;
        fake_input::raw_keyboard = false;
        // The host's drivers return before the reset and the apply below, so that neither works on
        // the fakes.
        input_drivers.host_joystick_driver = &sdl_joystick_driver;
        input_drivers.host_mouse_driver = &sdl_mouse_driver;
        input_drivers.host_keyboard_driver = &sdl_keyboard_driver;
        reset_config_state();
        pending_prefs.joyport0 = current_prefs.joyport0;
        pending_prefs.joyport1 = current_prefs.joyport1;
        input_apply_config(&current_prefs);
    }
};
