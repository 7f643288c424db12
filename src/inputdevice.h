// The input mapping's records kept in the preferences, and the entries of the input
// configuration that the core calls.
#pragma once
#include <cstdint>
#include <cstdio>

struct prefs_record;

constexpr int INPUT_MAP_ENTRIES = 256;
constexpr int INPUT_MAP_SLOTS = 4;
constexpr int INPUT_CONFIGS = 5;
constexpr int INPUT_DEVICES = 6;
// Room for one custom text of a mapping slot, its terminator included.
constexpr int INPUT_CUSTOM_SIZE = 32;

// Which input events each widget of one host device raises, for one configuration. The
// custom texts live inside the record (empty when none), so a whole-record copy of the
// preferences copies them and nothing is shared or freed twice.
struct input_device_map {
    int16_t events[INPUT_MAP_ENTRIES][INPUT_MAP_SLOTS];
    char custom[INPUT_MAP_ENTRIES][INPUT_MAP_SLOTS][INPUT_CUSTOM_SIZE];
    uint16_t flags[INPUT_MAP_ENTRIES][INPUT_MAP_SLOTS];
    int16_t key_codes[INPUT_MAP_ENTRIES][INPUT_MAP_SLOTS];
    uint8_t enabled;
};

int input_parse_option(prefs_record *p, const char *key, const char *value);
void input_save_config(prefs_record *p, FILE *f);
void input_default_mappings(prefs_record *p);
void input_reset_counters(prefs_record *p);
int input_driver_device_count(int kind);
void input_install_drivers();
void input_close_drivers();
void input_apply_config(prefs_record *p);

// ---- Input events and the event engine ----

constexpr uint32_t ALLOW_KEY = 0x01, ALLOW_JOY_BUTTON = 0x02, ALLOW_JOY_AXIS = 0x04, ALLOW_MOUSE_BUTTON = 0x08,
                   ALLOW_MOUSE_AXIS = 0x10, ALLOW_AUTOFIRE = 0x20, ALLOW_HEADER = 0x40, ALLOW_MARKER = 0x80;
// What a keyboard key may raise: any of these bits.
constexpr uint32_t ALLOW_ON_KEY = 0x2b;
constexpr uint32_t EV_JOY_AXIS = 0, EV_BUTTON = 4, EV_MOUSE_AXIS = 8, EV_JOY_DIRECTION = 0x10,
                   EV_MOUSE_DIRECTION = 0x20, EV_POT = 0x40;

struct input_event_def {
    const char *confname;
    const char *name;
    uint32_t allow;
    uint32_t type;
    uint32_t unit;   // 0 keyboard and special events, 1-2 game ports, 3-4 parallel joysticks
    uint32_t data;
};
constexpr int INPUT_EVENT_COUNT = 256;
// Records 0-255 and an all-zero terminator.
extern const input_event_def input_event_table[INPUT_EVENT_COUNT + 1];
// The event whose configuration name is exactly confname (records 1-255), or 0.
int input_event_by_name(const char *confname);

// Performs one event: state 1/0 press/release, an axis value within range (a relative
// motion when range is 0), or a negative press released again one frame later.
void input_do_event(int32_t event, int32_t state, int32_t range, int32_t autofire);
// Performs the event named confname with the number value begins with; 1 when found.
int input_fire_named_event(const char *confname, const char *value);

// The delayed-event queue for autofire and clicks; an entry is free while countdown < 0.
struct input_queue_entry {
    int32_t event, press_state, state, range, countdown, reload;
};
constexpr int INPUT_QUEUE_SIZE = 16;

// Host-device states: a joystick's button word and each axis's last value; a mouse axis's
// positions and the sums that keep its rounded motion true.
struct joystick_record {
    uint32_t buttons;
    int32_t axis[32];
};
struct mouse_axis_record {
    double last_position, position, sent_sum, exact_sum;
};
// A special event raised since the last frame end.
struct special_request {
    int32_t code, state;
};
constexpr int SPECIAL_QUEUE_SIZE = 64;

// The event engine's state. Written by inputdevice.cpp and the functions after it, through
// which the game ports move pending_motion on and count driver_read_countdown down; the game
// ports read the per-port state; tests inspect and set it.
struct input_state {
    // Per-port state, ports 0-3 (the game ports and the parallel adapter's two joysticks).
    uint32_t port_buttons[4];
    uint32_t port_direction[4];
    int32_t dir_left[4], dir_right[4], dir_up[4], dir_down[4];
    int32_t pending_motion[2][3];
    int32_t motion_held[2][3];
    int32_t pot_position[2][2];
    input_queue_entry input_delay_queue[INPUT_QUEUE_SIZE];
    // Lines until the joystick and keyboard drivers are polled in this frame (0: not again).
    int32_t driver_read_countdown;
    joystick_record joystick_state[INPUT_DEVICES];
    uint32_t mouse_state[INPUT_DEVICES];   // button words
    mouse_axis_record mouse_axes[INPUT_DEVICES][32];
    uint8_t held_keys[256];                // Amiga keys held down
    int32_t pointer_x, pointer_y;          // the host pointer's last absolute position
    int32_t pointer_trap_countdown;        // frames the pointer trap counts as in use
    // The special events raised since the last frame end, performed there in order.
    special_request special_queue[SPECIAL_QUEUE_SIZE];
    int special_count;
    // A small generator of our own for the line at which the drivers are polled.
    uint32_t poll_line_seed = 0x2545F491u;
};
extern input_state inputdev;
// The game ports have used d of axis a's pending motion of port p (all of it for
// input_motion_used_all): gone from it unless the axis is held.
inline void input_motion_used(int p, int a, int32_t d)
{
    if (!inputdev.motion_held[p][a])
        inputdev.pending_motion[p][a] -= d;
}
inline void input_motion_used_all(int p, int a)
{
    if (!inputdev.motion_held[p][a])
        inputdev.pending_motion[p][a] = 0;
}
// One line of the frame's count down to the drivers' poll: true at the line that polls.
inline bool input_driver_read_due()
{
    return inputdev.driver_read_countdown > 0 && --inputdev.driver_read_countdown == 0;
}

// The port and device state that applying a configuration starts afresh: buttons,
// directions, pending motion, CD32 shift counters, held keys, the delay queue's countdowns,
// and the host joystick and mouse states.
void input_reset_ports();

// ---- Host input entries, Amiga keys and pointer tracking ----

void input_mouse_axis(int mouse, int axis, int32_t value, int absolute);
void input_joystick_axis(int joystick, int axis, int32_t value, int32_t range);
void input_mouse_button(int mouse, int button, int state);
void input_joystick_button(int joystick, int button, int state);
void input_mouse_buttons_mask(int mouse, uint32_t bits, uint32_t mask);
void input_joystick_buttons_mask(int joystick, uint32_t bits, uint32_t mask);
void input_button_event(const input_device_map *map, uint32_t *word, int button, int state);
int input_keyboard_key(int keyboard, int key, int state);
void input_amiga_key(int code, int state);
void input_release_all_keys();
int input_pointer_trap_active();

// ---- Special events, warp and pause ----

// Performs the special events raised since the last frame end, in order.
void input_special_event();
void input_set_special_event(int code, int state);
void input_set_warp(int mode);
// mode < 0 toggles the pause, else sets it to mode.
void input_set_pause(int mode);
// Non-zero while the emulation is paused: the frame end then holds the machine, taking only
// the host's events and the hotkeys, until the pause ends or the run is to end.
extern int32_t emulation_paused;

// Game-port registers.
uint16_t input_read_joy0dat();
uint16_t input_read_joy1dat();
uint16_t input_read_pot0dat();
uint16_t input_read_pot1dat();
uint16_t input_read_potgor();
void input_write_potgo(uint16_t value);
void input_write_joytest(uint16_t value);
// Per-line pot counters and the per-frame input work.
void input_update_pots();
void input_frame_tick();
// The pointer-position trap (stub at 0xF0FF70) and its reset.
struct cpu_regs;
uint32_t mouse_position_trap(cpu_regs *r);
void input_pointer_trap_off();
// Whether the input configuration changed since the last call; then the copy of the input
// settings from one record to the other.
int input_take_config_dirty();
void input_copy_settings(prefs_record *to, const prefs_record *from);

// CIA-A port A fire bits 6 (port 0) and 7 (port 1), set while not pressed; the call after
// every write of port A; the parallel port as CIA-A port B reads it (which 0: data lines).
uint8_t input_cia_fire_read();
void input_cia_fire_write(uint8_t pra, uint8_t ddra);
uint8_t input_parport_read_hook(int which, uint8_t data, uint8_t ddr);

// ---- Devices and drivers ----
constexpr int WIDGET_BUTTON = 1;
constexpr int WIDGET_AXIS = 2;
constexpr int WIDGET_KEY = 3;
// Room a driver may use for a widget's display name, terminator included.
constexpr int INPUT_WIDGET_NAME_SIZE = 32;
constexpr int INPUT_KIND_JOYSTICK = 0;
constexpr int INPUT_KIND_MOUSE = 1;
constexpr int INPUT_KIND_KEYBOARD = 2;

// One host driver: joysticks, mice or keyboards.
struct input_driver {
    int (*init)();
    void (*close)();
    int (*acquire)(int index, int flags);
    void (*unacquire)(int index);
    void (*read)();
    unsigned int (*count)();
    const char *(*name)(int index);
    int (*widget_count)(int index);
    // Writes the display name into name (INPUT_WIDGET_NAME_SIZE bytes) when given; a
    // keyboard driver stores the widget's key code into code when given.
    int (*widget_type)(int index, int widget, char *name, uint32_t *code);
    int (*first_widget)(int index, int kind);
};
// The drivers in use. Written by input_drivers.cpp (tests put fake host records in); read by
// the event engine, the mappings and the game ports.
struct input_driver_state {
    input_driver active_joystick_driver, active_mouse_driver, active_keyboard_driver;
    // The host's records that the installation copies (the SDL drivers unless replaced).
    const input_driver *host_joystick_driver, *host_mouse_driver, *host_keyboard_driver;
    // The host keyboard's default bindings: (host key code, event number) pairs ended by a
    // negative key code; null when the driver has none.
    const int32_t *raw_keymap;
};
extern input_driver_state input_drivers;

void input_unacquire_all();
void input_reacquire_all();
const char *input_driver_device_name(int kind, int index);
int input_device_kind(int flat);
int input_device_local_index(int flat);
int input_device_widget_count(int flat);
int input_device_widget_type(int flat, int widget, char *name);
int input_device_enabled(int flat);
void input_set_device_enabled(int flat, int value);
int input_port_keyboard_layout(int port, const prefs_record *p);
int input_port_joystick(int port, const prefs_record *p);
int input_port_mouse(int port, const prefs_record *p);
void input_set_raw_keymap(const int32_t *table);
// Bit button of the port's held-button word.
int input_port_button(int port, int button);
// The selected mapping record of a flat device number, null for an invalid one.
input_device_map *input_selected_map(int flat);
// The mapping entry of a widget of a device (by kind and index within the kind): buttons
// 0-31, axes 32-63, keys from 0; -1 for a widget of kind none.
int input_widget_entry(int kind, int index, int widget);

// ---- Mappings and configurations ----
// The configuration in force, as input_apply_config leaves it. Written by input_mappings.cpp;
// read by the event engine, the drivers' file, the game ports, the CIAs and the keyboard
// ring; tests inspect and set it.
struct input_mapping_state {
    // The rows of the configuration in force.
    input_device_map *selected_joystick_maps, *selected_mouse_maps, *selected_keyboard_maps;
    uint8_t joystick_in_use[INPUT_DEVICES], mouse_in_use[INPUT_DEVICES],
        keyboard_in_use[INPUT_DEVICES];
    int cd32_pad[2], mouse_on_port[2], parallel_joysticks_used;
    int keyjoy_device[2] = {-1, -1};
    int config_dirty;    // the configuration changed since the last input_take_config_dirty
    int event_cursor;    // the mapping editor's place in the event table
};
extern input_mapping_state input_maps;
extern const int slot_order[8];

void input_copy_config_slot(prefs_record *p, int from, int to, int flat);
void input_swap_device_ports(prefs_record *p, int flat);
void input_set_config_dirty();
// The mapping editor.
int input_widget_to_map_index(int flat, int widget, int *event, const char **custom,
                              int *flags, int slot);
int input_map_widget_by_name(int flat, int widget, const char *name, const char *custom,
                             int autofire, int slot);
int input_next_event_for_widget(int flat, int widget, char *text, int size, int *autofire);
int input_mapping_name(int flat, int widget, int *flags, char *name, int name_size,
                       char *custom, int custom_size, int slot);
