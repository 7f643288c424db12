// The host drivers' records and their defaults for a machine without host drivers: a screen
// that opens without showing anything, no sound device (full buffers are dropped), no lock
// keys and no default mappings, no input devices.
// Entry points: host_graphics, host_sound, host_input, no_input_driver, host_drivers_reset.
#include "host_drivers.h"

#include "inputdevice.h"
#include "picasso96.h"

namespace {

// Supplies do-nothing entries for the graphics, sound and input drivers, so callers can call
// through the records without testing for null. Small shared functions fill constant templates,
// which are copied into the writable global records at start and again by host_drivers_reset.
// Drivers overwrite the globals, which leaves the templates intact for copying back.
int answer_one() { return 1; }
int answer_zero() { return 0; }
void nothing() {}
void nothing_int(int) {}
int no_option(prefs_record *, const char *, const char *) { return 0; }
void no_save(FILE *, const prefs_record *) {}
void no_defaults(prefs_record *) {}
// No holds are counted without a device; the pair just gives the fixed answers that pause and
// resume promise.
int hold_taken(uint32_t) { return 1; }
int hold_given_back(uint32_t) { return 0; }
void no_rate(int32_t) {}
void no_mapping(input_device_map *) {}

// Probe and start answer 1, so start-up goes on as if a screen had opened, while the settings
// check answers 0 and never asks for drawing to re-initialise.
constexpr host_graphics_record no_graphics = {
    .display_probe = answer_one,
    .display_start = answer_one,
    .display_close = nothing,
    .display_prefs_check = answer_zero,
    .debugger_usable = answer_one,
    .poll_events = nothing,
    .switch_rtg = nothing_int,
    .flush_rtg_palette = nothing,
    .switch_fullscreen = nothing,
    .switch_grab = nothing,
    .screenshot = nothing_int,
    .pointer_trap_supported = answer_zero,
    .pointer_trap_enabled = answer_zero,
    .parse_option = no_option,
    .save_options = no_save,
    .default_options = no_defaults,
};

// Unlike the display, sound reports failure from its probe, open and available entries, so callers
// learn that there is no device.
constexpr host_sound_record no_sound = {
    .probe = answer_zero,
    .probe_ok = answer_zero,
    .init_host = answer_zero,
    .open = answer_zero,
    .close = nothing,
    .available = answer_zero,
    .submit_buffer = nothing,
    .clear_buffer = nothing,
    .pause = hold_taken,
    .resume = hold_given_back,
    .set_rate = no_rate,
    .volume = nothing_int,
    .defaults = no_defaults,
    .save = no_save,
    .parse = no_option,
};

constexpr host_input_record no_input = {
    .get_lock_keys = answer_zero,
    .set_lock_keys = nothing_int,
    .default_mouse_mapping = no_mapping,
    .default_joystick_mapping = no_mapping,
};

void no_unacquire(int) {}
int no_acquire(int, int) { return 0; }
unsigned int no_devices() { return 0; }
const char *no_name(int) { return ""; }
int no_widgets(int) { return 0; }
int no_widget_type(int, int, char *, uint32_t *) { return 0; }
// Answers -1 because 0 is itself a valid widget number.
int no_first_widget(int, int) { return -1; }

} // namespace

// These are copies of compile-time constants, so they hold usable entries before any run-time
// initialiser runs.
host_graphics_record host_graphics = no_graphics;
host_sound_record host_sound = no_sound;
host_input_record host_input = no_input;

// The entries are given by position, so their order must follow the members of input_driver.
const input_driver no_input_driver = {answer_one, nothing,    no_acquire,     no_unacquire,   nothing,
                                      no_devices, no_name,    no_widgets,     no_widget_type, no_first_widget};

void host_drivers_reset()
{
    // Whole records are replaced, but no close entry is called; a driver still in use has to be
    // closed beforehand.
    host_graphics = no_graphics;
    host_sound = no_sound;
    host_input = no_input;
    input_drivers.host_joystick_driver = &no_input_driver;
    input_drivers.host_mouse_driver = &no_input_driver;
    input_drivers.host_keyboard_driver = &no_input_driver;
    rtg_ops = &no_rtg_ops;
}
