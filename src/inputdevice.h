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

// Releases every Amiga key the host holds down.
void input_release_all_keys();
