// The SDL input drivers: joysticks polled through SDL, the one mouse and the one keyboard,
// with their default mappings.
// Entry points: sdl_input_install (the host's driver installation), sdl_joystick_driver,
// sdl_mouse_driver and sdl_keyboard_driver (the input component's drivers),
// sdl_default_mouse_mapping and sdl_default_joystick_mapping.
#include "sdljoy.h"

#include <SDL.h>
#include <cstdio>

#include "gfx-sdl/sdlevents.h"
#include "host_drivers.h"
#include "log.h"
#include "options.h"

// ---- Joysticks ----
namespace {
// One open device. The counts are taken once at opening and fix its widget numbering: axes first,
// then buttons.
struct opened_joystick {
    SDL_Joystick *handle;
    int axes;
    int buttons;
};
opened_joystick joysticks[SDL_MAX_JOYSTICKS];
// Entries 0 to joystick_count - 1 hold open handles. Every index check below uses this count, so
// before joy_init and after joy_close each index is refused.
int joystick_count;
bool joystick_initialised;
} // namespace

// Answers 1 only from the call that opens the devices; a repeated call and a failed SDL start both
// answer 0.
static int joy_init()
{
    if (joystick_initialised)
        return 0;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        log_message("Failed to initialize joysticks\n");
        return 0;
    }
    int n = SDL_NumJoysticks();
    log_message("Found %d joystick(s)\n", n);
    // The table has room for 6, so with 8 devices found the last two stay unopened.
    if (n > SDL_MAX_JOYSTICKS)
        n = SDL_MAX_JOYSTICKS;
    joystick_count = 0;
    for (int i = 0; i < n; i++) {
        SDL_Joystick *j = SDL_JoystickOpen(i);
        // Stopping at the first failure keeps the table free of gaps and each table index equal to
        // SDL's device index, which joy_name relies on. If device 2 of 4 fails, only 0 and 1 are
        // used.
        if (j == nullptr)
            break;
        joysticks[i] = {j, SDL_JoystickNumAxes(j), SDL_JoystickNumButtons(j)};
        joystick_count = i + 1;
    }
    // Set even when no device was found, because the subsystem is running and joy_close has to
    // shut it down.
    joystick_initialised = true;
    return 1;
}

// Closes the handles before the subsystem that owns them goes away. With the count and flag
// cleared, a second call does nothing and joy_init can start afresh.
static void joy_close()
{
    for (int i = 0; i < joystick_count; i++)
        SDL_JoystickClose(joysticks[i].handle);
    joystick_count = 0;
    if (joystick_initialised) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        joystick_initialised = false;
    }
}

// Nothing is grabbed; the answer only tells whether index i is an opened joystick.
static int joy_acquire(int i, int) { return i >= 0 && i < joystick_count ? 1 : 0; }
static void no_unacquire(int) {}

// A joystick is read when every configuration but 0 is in force, else only when a game
// port is set to it.
static bool joystick_read_wanted(int i)
{
    if (current_prefs.input_config != 0)
        return true;
    return input_port_joystick(0, &current_prefs) == i || input_port_joystick(1, &current_prefs) == i;
}

static void joy_read()
{
    if (joystick_count == 0)
        return;
    // One update refreshes the state of all open devices; the axis and button queries below only
    // read what it stored.
    SDL_JoystickUpdate();
    for (int i = 0; i < joystick_count; i++) {
        if (!joystick_read_wanted(i))
            continue;
        SDL_Joystick *j = joysticks[i].handle;
        int axes = SDL_JoystickNumAxes(j);
        for (int a = 0; a < axes; a++)
            input_joystick_axis(i, a, SDL_JoystickGetAxis(j, a), 32767);
        int buttons = SDL_JoystickNumButtons(j);
        // Buttons are reported from 0, not by widget number: on a stick with 2 axes, widget 2 is
        // button 0 here.
        for (int b = 0; b < buttons; b++)
            input_joystick_button(i, b, SDL_JoystickGetButton(j, b) != 0 ? 1 : 0);
    }
}

static unsigned int joy_count() { return static_cast<unsigned int>(joystick_count); }

static const char *joy_name(int i)
{
    if (i < 0 || i >= joystick_count)
        return "";
    const char *name = SDL_JoystickName(i);
    // SDL may have no name for a device, so a null becomes an empty string.
    return name != nullptr ? name : "";
}

static int joy_widget_count(int i)
{
    if (i < 0 || i >= joystick_count)
        return 0;
    return joysticks[i].axes + joysticks[i].buttons;
}

// Splits the widget number at the axis count. With 2 axes and 4 buttons, 0-1 are "Axis 1" and
// "Axis 2", 2-5 are "Button 1" to "Button 4", and 6 answers 0. The name may be null, and the last
// argument is left untouched.
static int joy_widget_type(int i, int w, char *name, uint32_t *)
{
    if (i < 0 || i >= joystick_count || w < 0)
        return 0;
    const opened_joystick &j = joysticks[i];
    if (w < j.axes) {
        if (name != nullptr)
            std::snprintf(name, INPUT_WIDGET_NAME_SIZE, "Axis %d", w + 1);
        return WIDGET_AXIS;
    }
    if (w < j.axes + j.buttons) {
        if (name != nullptr)
            std::snprintf(name, INPUT_WIDGET_NAME_SIZE, "Button %d", w - j.axes + 1);
        return WIDGET_BUTTON;
    }
    return 0;
}

// Buttons start right after the axes, so the axis count is the first button's widget. A type that
// joysticks lack answers -1.
static int joy_first_widget(int i, int type)
{
    if (type == WIDGET_BUTTON)
        return i >= 0 && i < joystick_count ? joysticks[i].axes : 0;
    return type == WIDGET_AXIS ? 0 : -1;
}

// The initialisers are positional, so their order must follow input_driver's members; the same
// holds for the two tables below.
const input_driver sdl_joystick_driver = {joy_init,  joy_close,        joy_acquire,     no_unacquire,
                                          joy_read,  joy_count,        joy_name,        joy_widget_count,
                                          joy_widget_type, joy_first_widget};

// ---- The mouse ----
static int always_one() { return 1; }
static int always_acquired(int, int) { return 1; }
// Serves as close and read for mouse and keyboard: these drivers open no device and poll none.
static void nothing() {}
static unsigned int one_device() { return 1; }
static const char *mouse_name(int) { return "Default mouse"; }
static int mouse_widget_count(int) { return 6; }

static int mouse_widget_type(int, int w, char *name, uint32_t *)
{
    if (w >= 0 && w <= 2) {
        if (name != nullptr)
            std::snprintf(name, INPUT_WIDGET_NAME_SIZE, "Axis %d", w + 1);
        return WIDGET_AXIS;
    }
    if (w >= 3 && w <= 5) {
        if (name != nullptr)
            std::snprintf(name, INPUT_WIDGET_NAME_SIZE, "Button %d", w + 4);
        return WIDGET_BUTTON;
    }
    return 0;
}

// The 3 must agree with the split in mouse_widget_type, where 0-2 are axes and 3-5 buttons.
static int mouse_first_widget(int, int type)
{
    if (type == WIDGET_BUTTON)
        return 3;
    return type == WIDGET_AXIS ? 0 : -1;
}

const input_driver sdl_mouse_driver = {always_one,  nothing,     always_acquired,    no_unacquire,
                                       nothing,     one_device,  mouse_name,         mouse_widget_count,
                                       mouse_widget_type, mouse_first_widget};

// ---- The keyboard ----
static int keyboard_init()
{
    // Null when the video driver in use has no raw keymap; the raw-key flag then keeps its value,
    // and the keymap mode is selected either way.
    const int32_t *lookup = sdl_find_raw_keymap(sdl_video_driver_kind());
    if (lookup != nullptr) {
        input_set_raw_keymap(lookup);
        sdl_raw_keys_supported = 1;
    }
    sdl_select_keymap_mode();
    return 1;
}

static const char *keyboard_name(int) { return "Default keyboard"; }
static int keyboard_widget_count(int) { return 255; }

// The widget number itself is the key code, so there is no table to consult; the name buffer is
// not written.
static int keyboard_widget_type(int, int w, char *, uint32_t *code)
{
    if (code != nullptr)
        *code = static_cast<uint32_t>(w);
    return WIDGET_KEY;
}

// Answers 0 whatever type is asked for, since every widget is a key.
static int keyboard_first_widget(int, int) { return 0; }

const input_driver sdl_keyboard_driver = {keyboard_init, nothing,    always_acquired, no_unacquire,
                                          nothing,       one_device, keyboard_name,   keyboard_widget_count,
                                          keyboard_widget_type, keyboard_first_widget};

// ---- Default mappings ----
static void map_first_slot(input_device_map *m, int entry, const char *confname)
{
    // Only slot 0 of the entry is written; its other slots keep what they held.
    m->events[entry][0] = static_cast<int16_t>(input_event_by_name(confname));
}

// Map entries are not widget numbers: here axes start at 32 and buttons at 0, while
// mouse_widget_type puts axes at 0 and buttons at 3.
void sdl_default_mouse_mapping(input_device_map *mouse)
{
    map_first_slot(mouse, 32, "MOUSE1_HORIZ");
    map_first_slot(mouse, 33, "MOUSE1_VERT");
    map_first_slot(mouse, 34, "MOUSE1_WHEEL");
    map_first_slot(mouse, 0, "JOY1_FIRE_BUTTON");
    map_first_slot(mouse, 1, "JOY1_2ND_BUTTON");
    map_first_slot(mouse, 2, "JOY1_3RD_BUTTON");
    mouse->enabled = 1;
}

// Every opened joystick gets its default events; only the first is enabled, so a second
// host joystick does not drive port 2 until the user enables it.
void sdl_default_joystick_mapping(input_device_map *maps)
{
    static const char *const events[2][5] = {
        {"JOY1_HORIZ", "JOY1_VERT", "JOY1_FIRE_BUTTON", "JOY1_2ND_BUTTON", "JOY1_3RD_BUTTON"},
        {"JOY2_HORIZ", "JOY2_VERT", "JOY2_FIRE_BUTTON", "JOY2_2ND_BUTTON", "JOY2_3RD_BUTTON"}};
    int count = input_driver_device_count(INPUT_KIND_JOYSTICK);
    for (int i = 0; i < count && i < INPUT_DEVICES; i++) {
        // Even devices get the JOY1 events and odd ones the JOY2 events, so device 2 shares its
        // events with device 0.
        const char *const *e = events[i & 1];
        map_first_slot(&maps[i], 32, e[0]);
        map_first_slot(&maps[i], 33, e[1]);
        map_first_slot(&maps[i], 0, e[2]);
        map_first_slot(&maps[i], 1, e[3]);
        map_first_slot(&maps[i], 2, e[4]);
    }
    // Outside the loop, so record 0 is enabled even when no joystick was found; the other records'
    // enabled flags are not touched here.
    maps[0].enabled = 1;
}

// The constant 0 makes a saved "KEYB" chunk carry lock state 0, and a restored state is dropped by
// the empty setter.
int sdl_get_lock_keys() { return 0; }
void sdl_set_lock_keys(int) {}

// Only stores pointers and starts no device; SDL's joysticks are opened later through joy_init. It
// must run before a keyboard chunk is saved or restored, as that calls through host_input.
void sdl_input_install()
{
    host_input = {
        .get_lock_keys = sdl_get_lock_keys,
        .set_lock_keys = sdl_set_lock_keys,
        .default_mouse_mapping = sdl_default_mouse_mapping,
        .default_joystick_mapping = sdl_default_joystick_mapping,
    };
    input_drivers.host_joystick_driver = &sdl_joystick_driver;
    input_drivers.host_mouse_driver = &sdl_mouse_driver;
    input_drivers.host_keyboard_driver = &sdl_keyboard_driver;
}
