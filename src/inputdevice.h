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

// Which input events each widget of one host device raises, for one configuration.
struct input_device_map {
    int16_t events[INPUT_MAP_ENTRIES][INPUT_MAP_SLOTS];
    char *custom[INPUT_MAP_ENTRIES][INPUT_MAP_SLOTS];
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

// ---- Host input drivers and the mappings in force (owned by the input mapping) ----

// One host driver of a device kind (0 joysticks, 1 mice, 2 keyboards).
struct input_driver {
    int (*init)();
    void (*close)();
    int (*acquire)(int device, int flags);
    void (*unacquire)(int device);
    void (*read)();
    unsigned int (*count)();
    const char *(*name)(int device);
    int (*widget_count)(int device);
    int (*widget_type)(int device, int widget, char *name, uint32_t *code);
    int (*first_widget)(int device, int kind);
};
extern input_driver active_joystick_driver, active_mouse_driver, active_keyboard_driver;
// The six-device rows of the configuration in force (null before the first application).
extern input_device_map *selected_joystick_maps, *selected_mouse_maps, *selected_keyboard_maps;
// Game ports with a CD32 pad, with a mouse; whether the parallel adapter is mapped; the
// joystick number of each game port's keyboard-emulated joystick, or -1.
extern int cd32_pad[2], mouse_on_port[2], parallel_joysticks_used, keyjoy_device[2];
// The port's setting when it selects a keyboard layout (0..4), else -1.
int input_port_keyboard_layout(int port, const prefs_record *p);

// ---- Input events and the event engine ----

constexpr uint32_t ALLOW_KEY = 0x01, ALLOW_JOY_BUTTON = 0x02, ALLOW_JOY_AXIS = 0x04, ALLOW_MOUSE_BUTTON = 0x08,
                   ALLOW_MOUSE_AXIS = 0x10, ALLOW_AUTOFIRE = 0x20, ALLOW_HEADER = 0x40, ALLOW_MARKER = 0x80;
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

// Per-port state, ports 0-3 (the game ports and the parallel adapter's two joysticks).
extern uint32_t port_buttons[4];
extern uint32_t port_direction[4];
extern int32_t dir_left[4], dir_right[4], dir_up[4], dir_down[4];
extern int32_t pending_motion[2][3];
extern int32_t motion_held[2][3];
extern int32_t pot_position[2][2];

// The delayed-event queue for autofire and clicks; an entry is free while countdown < 0.
struct input_queue_entry {
    int32_t event, press_state, state, range, countdown, reload;
};
constexpr int INPUT_QUEUE_SIZE = 16;
extern input_queue_entry input_delay_queue[INPUT_QUEUE_SIZE];
// Lines until the joystick and keyboard drivers are polled in this frame (0: not again).
extern int32_t driver_read_countdown;

// What applying a configuration resets of the ports, the queue and the host-device states.
void input_reset_ports();

// ---- Host input entries, Amiga keys and pointer tracking ----

void input_mouse_axis(int mouse, int axis, int32_t value, int absolute);
void input_joystick_axis(int joystick, int axis, int32_t value, int32_t range);
void input_mouse_button(int mouse, int button, int state);
void input_joystick_button(int joystick, int button, int state);
void input_mouse_buttons_mask(int mouse, uint32_t bits, uint32_t mask);
void input_joystick_buttons_mask(int joystick, uint32_t bits, uint32_t mask);
void input_button_event(input_device_map *map, uint32_t *word, int button, int state);
int input_keyboard_key(int keyboard, int key, int state);
void input_amiga_key(int code, int state);
void input_release_all_keys();
int input_pointer_trap_active();
extern uint8_t held_keys[256];
extern int32_t pointer_x, pointer_y;
extern int32_t pointer_trap_countdown;

// ---- Special events, warp and pause ----

// Performs the special events raised since the last frame end, in order.
void input_special_event();
void input_set_special_event(int code, int state);
void input_set_warp(int mode);
void input_set_pause(int mode);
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
