// The main program's run state and the requests that the machine's components make of it:
// quit, reset and restart, and the exit code. The restart loop in main.cpp acts on them.
#pragma once
#include <cstdint>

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

// The values of quit_state: a request stores the negative value, the frame end turns it into
// the positive one, which the CPU main loop acts on.
constexpr int32_t QUIT_STATE_RUNNING = 0;
constexpr int32_t QUIT_REQUESTED = -1;
constexpr int32_t RESET_REQUESTED = -2;
constexpr int32_t HARD_RESET_REQUESTED = -3;
constexpr int32_t QUIT_NOW = 1;
constexpr int32_t RESET_NOW = 2;
constexpr int32_t HARD_RESET_NOW = 3;

// The values of restart_mode: end the program after the shut-down, or pass again with the
// front end as the use_gui setting says, without it, or with it forced on.
constexpr int32_t RESTART_NONE = 0;
constexpr int32_t RESTART_AS_CONFIGURED = 1;
constexpr int32_t RESTART_WITHOUT_FRONT_END = 2;
constexpr int32_t RESTART_WITH_FRONT_END = 3;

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
