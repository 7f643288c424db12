// The portable main program: restart loop, requests, reset and shut-down sequences.
#pragma once
#include <cstdint>

struct prefs_record;

// The main program's state: the quit request acted on at the frame end and by the run loop
// (set by the requests below, the special events and the debugger), the restart request with
// its configuration name, the options file read, and the process exit code once the restart
// loop ends: 0, or 1 after a run that ended on an error (the Kickstart image could not be
// loaded; the memory set-up sets it).
struct emulator_state {
    int32_t quit_state;
    int32_t restart_mode;
    char restart_config_name[256];
    char options_file_name[256];
    int32_t emulator_exit_code;
};
extern emulator_state emulator;

void emulator_main(int argc, char **argv);
void request_reset(int hard);
void request_quit();
// A quit acted on at once (the break key outside the run loop).
void quit_now();
// The frame end takes a pending request (negative quit_state): it is acted on from now on.
void take_quit_request();
// The run loop has acted on a reset request.
void quit_state_done();
// The process's exit code when the run ends.
void set_exit_code(int32_t code);
void request_restart(int gui, const char *config_name);
// Lets every component that owns banks add them to the memory map; before memory_setup in
// every start-up pass (and wherever a test or tool builds a machine).
void register_memory_banks();
void reset_all_subsystems();
void shutdown_subsystems();
// Corrects the four display sizes in place, full screen first: a width below 320 becomes 320
// and one above 65528 (the widest SDL's 16-bit sizes hold) becomes 65528, a height below 200
// becomes 200 and one above 1280 becomes 1280, and the width is rounded up to a multiple of 8.
// Defined with the preference validation, which uses it.
void clamp_display_sizes(prefs_record *p);
// Logs the banner, the build date and the notice, then ends the process with exit code 0.
[[noreturn]] void print_version_and_exit();
