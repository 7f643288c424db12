// The preferences record. It is plain data: the start-up sequence and the running subsystems
// copy it whole between current_prefs and pending_prefs, so both reach the same list of parsed
// configuration lines and the same mount table after a copy.
#pragma once
#include <cstdint>

#include "inputdevice.h"

constexpr int PREFS_TEXT = 256;

// One remembered configuration line (also the node form of the extra-parameter list).
struct config_line {
    config_line *next;
    char *key;
    char *value;   // null for a letter option without argument
    int unknown;   // 1 when no parser took the line; only such lines are written back
};

struct mount_table;

struct prefs_record {
    // Configuration identity
    config_line *config_lines;
    char config_description[PREFS_TEXT];
    char config_info[PREFS_TEXT];
    uint32_t config_version;

    // General and ports
    int32_t log_illegal_mem;
    int32_t unused_general;
    int32_t serial_on_demand;
    int32_t serial_hardware_ctsrts;
    int32_t serial_direct;
    int32_t parallel_on_demand;
    int32_t bsdsocket_emu;
    int32_t use_debugger;
    int32_t use_gui;
    int32_t kbd_lang;
    int32_t gfx_test_speed;

    // Sound
    int32_t sound_output;
    int32_t sound_channels;
    int32_t sound_stereo_separation;
    int32_t sound_stereo_mixing_delay;
    int32_t sound_bits;
    int32_t sound_frequency;
    int32_t sound_latency;
    int32_t sound_interpol;
    int32_t sound_adjust;
    int32_t sound_volume;

    // Display
    int32_t gfx_framerate;
    int32_t gfx_width_windowed;
    int32_t gfx_height_windowed;
    int32_t gfx_width_fullscreen;
    int32_t gfx_height_fullscreen;
    int32_t unused_display[2];
    int32_t gfx_refreshrate;
    int32_t gfx_vsync;
    int32_t gfx_lores;
    int32_t gfx_linemode;
    int32_t gfx_correct_aspect;
    int32_t gfx_fullscreen_amiga;
    int32_t gfx_fullscreen_picasso;
    int32_t gfx_center_horizontal;
    int32_t gfx_center_vertical;
    int32_t gfx_colour_mode;

    // Chipset
    int32_t immediate_blits;
    uint32_t chipset;
    int32_t ntsc;
    int32_t unused_chipset[2];
    int32_t collision_level;
    int32_t show_leds;
    int32_t keyboard_leds[3];
    int32_t keyboard_leds_in_use;
    int32_t scsi;
    int32_t catweasel_io;
    int32_t cpu_idle;
    int32_t sleep_word;   // set to 1 by the host sleep set-up
    int32_t cpu_cycle_exact;
    int32_t blitter_cycle_exact;
    int32_t floppy_speed;
    int32_t synchronize_clock;
    uint32_t maprom;

    // Floppies, ROMs and files
    char floppy[4][PREFS_TEXT];
    char diskimage[20][PREFS_TEXT];
    char kickstart_rom_file[PREFS_TEXT];
    char kickstart_ext_rom_file[PREFS_TEXT];
    char kickstart_key_file[PREFS_TEXT];
    char flash_file[PREFS_TEXT];
    char cart_file[PREFS_TEXT];
    char printer_device[PREFS_TEXT];
    char serial_device[PREFS_TEXT];
    char scsi_device[PREFS_TEXT];
    char floppy_path[PREFS_TEXT];
    char hardfile_path[PREFS_TEXT];
    char rom_path[PREFS_TEXT];
    char savestate_path[PREFS_TEXT];

    // CPU and memory
    int32_t cpu_speed;
    int32_t cpu_type;
    int32_t cpu_compatible;
    int32_t cpu_24bit_addressing;
    int32_t use_tbc;
    uint32_t z3mem_size;
    uint32_t fastmem_size;
    uint32_t chipmem_size;
    uint32_t bogomem_size;
    uint32_t a3000mem_size;
    uint32_t gfxcard_size;
    int32_t kickshifter;
    int32_t filesys_no_fsdb;
    struct mount_table *mount_table;
    int32_t nr_floppies;
    int32_t floppy_type[4];
    int32_t hide_cursor;
    int32_t map_raw_keys;
    int32_t state_replay;
    int32_t state_replay_rate;
    int32_t state_replay_buffer;
    int32_t joyport0;
    int32_t joyport1;

    // Input configuration (owned by the input mapping)
    int32_t input_config;
    int32_t input_joymouse_speed_analog;
    int32_t input_joymouse_deadzone;
    int32_t input_joystick_deadzone;
    int32_t input_joymouse_speed_digital;
    int32_t input_autofire;
    int32_t input_mouse_speed;
    input_device_map joystick_maps[INPUT_CONFIGS][INPUT_DEVICES];
    input_device_map mouse_maps[INPUT_CONFIGS][INPUT_DEVICES];
    input_device_map keyboard_maps[INPUT_CONFIGS][INPUT_DEVICES];

    // Set only by the beam set-up; no configuration key.
    int32_t refresh_override;
};

extern prefs_record current_prefs;
extern prefs_record pending_prefs;

void prefs_set_defaults(prefs_record *p, int unused);
void validate_prefs();
