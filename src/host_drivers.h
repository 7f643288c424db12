// The host's drivers as the core reaches them: one record of entries per driver, like the
// display's host_display (drawing.h). The graphics driver probes, opens and closes the host
// screen, takes over changed display settings, runs the host event pump, switches the screen
// between the chipset display and the graphics card, performs the window's special events and
// keeps the "sdl." configuration keys; the sound driver opens and closes the device, takes each
// full sound buffer, pauses and resumes, follows the frame rate and keeps its option hooks; the
// input host keeps the lock keys and the default mappings of its mouse and joysticks (its
// three input drivers are inputdevice.h's host_*_driver).
//
// The host's drivers fill the records in at start-up (host_install_drivers, which the host
// entry calls before the portable main). Until then each record holds harmless defaults: no
// screen to open or close, no sound device, no lock keys, no default mappings. The core calls
// through them per frame or per sound buffer, never per pixel or sample.
//
// Entry points: host_graphics, host_sound, host_input (the records), host_install_drivers.
#pragma once
#include <cstdint>
#include <cstdio>

struct prefs_record;
struct input_device_map;

struct host_graphics_record {
    // Start-up of each pass and of the run; 1 or 0.
    int (*display_probe)();
    int (*display_start)();
    void (*display_close)();
    // The frame end's check of changed display settings; 1 when drawing must re-initialise.
    int (*display_prefs_check)();
    // 1: the debugger may use the console.
    int (*debugger_usable)();
    // The host event pump, once per frame (and while paused).
    void (*poll_events)();
    // Shows the graphics card's screen (1) or the chipset display (0).
    void (*switch_rtg)(int on);
    // Gives changed card palette entries to the host screen, once per frame.
    void (*flush_rtg_palette)();
    void (*switch_fullscreen)();
    void (*switch_grab)();
    void (*screenshot)(int mode);
    // The pointer-position trap: supported, and the pointer position usable.
    int (*pointer_trap_supported)();
    int (*pointer_trap_enabled)();
    // The "sdl." configuration keys: parse one (1 when taken), save all, set the defaults.
    int (*parse_option)(prefs_record *p, const char *name, const char *value);
    void (*save_options)(FILE *f, const prefs_record *p);
    void (*default_options)(prefs_record *p);
};
extern host_graphics_record host_graphics;

// Who holds the sound device paused: warp mode (and a debugger holding the console), and the
// paused emulation. The device plays again once no hold is left.
enum : uint32_t { SOUND_HOLD_WARP = 1, SOUND_HOLD_EMULATION_PAUSE = 2 };

struct host_sound_record {
    // The start-up test; 1 or 0.
    int (*probe)();
    // The last probe's answer.
    int (*probe_ok)();
    // Opens the device at start-up; 1 or 0.
    int (*init_host)();
    // Opens the device (1 when open) and closes it.
    int (*open)();
    void (*close)();
    // 1 when a device could be opened.
    int (*available)();
    // Hands the full sound buffer to the device; returns once it has been taken (or dropped).
    void (*submit_buffer)();
    // Fills the sound buffer with the device's silence.
    void (*clear_buffer)();
    // Takes a hold (answers 1) and gives it back (answers 0).
    int (*pause)(uint32_t hold);
    int (*resume)(uint32_t hold);
    // The frame rate in Hz; a negative one means the last one given.
    void (*set_rate)(int32_t frame_rate);
    // Volume step: -1 down, 1 up, 0 mute.
    void (*volume)(int step);
    // The driver's configuration keys: defaults, save, parse (1 when taken).
    void (*defaults)(prefs_record *p);
    void (*save)(FILE *f, const prefs_record *p);
    int (*parse)(prefs_record *p, const char *key, const char *value);
};
extern host_sound_record host_sound;

struct host_input_record {
    // Lock-key state for the keyboard chunk.
    int (*get_lock_keys)();
    void (*set_lock_keys)(int state);
    // The host's default mappings of its mouse and of its joysticks (an array of
    // INPUT_DEVICES records), into records already cleared.
    void (*default_mouse_mapping)(input_device_map *mouse);
    void (*default_joystick_mapping)(input_device_map *joysticks);
};
extern host_input_record host_input;

// An input driver without devices: the host's joystick, mouse and keyboard drivers until the
// host's input drivers are installed.
struct input_driver;
extern const input_driver no_input_driver;

// Puts the records back to the harmless defaults (no driver), the three input drivers of
// inputdevice.h and the card's host table (picasso96.h) included.
void host_drivers_reset();
// Fills in every record with the host's drivers. Defined by the host's drivers (the SDL
// drivers); called by the host entry, and by programs that run the machine in-process.
void host_install_drivers();
