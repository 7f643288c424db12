// The portable main program: restart loop, reset and shut-down sequences (the requests it acts
// on are run_requests.h's).
#pragma once
#include <cstdint>

#include "run_requests.h"

struct prefs_record;

void emulator_main(int argc, char **argv);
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
