// The main program's run state and the requests made of it.
// Entry points: emulator, request_quit, request_reset and request_restart, quit_now,
// take_quit_request, quit_state_done, set_exit_code.
#include "run_requests.h"

#include "missing.h"

// Holds one pending action at a time: the functions below only overwrite its fields, and nothing
// is queued.
emulator_state emulator;

void request_reset(int hard)
{
    // A reset is dropped while anything is pending, so it cannot replace a quit, and a hard reset
    // cannot upgrade a waiting soft one.
    if (emulator.quit_state == QUIT_STATE_RUNNING)
        emulator.quit_state = hard ? HARD_RESET_REQUESTED : RESET_REQUESTED;
}

void request_quit()
{
    emulator.quit_state = QUIT_REQUESTED;
}

void quit_now() { emulator.quit_state = QUIT_NOW; }
// Negation maps -3 to 3 and leaves 0 alone; a second call would turn 3 back into a request.
void take_quit_request() { emulator.quit_state = -emulator.quit_state; }
void quit_state_done() { emulator.quit_state = QUIT_STATE_RUNNING; }
void set_exit_code(int32_t code) { emulator.emulator_exit_code = code; }

void request_restart(int gui, const char *config_name)
{
    emulator.quit_state = QUIT_REQUESTED;
    emulator.restart_mode = gui > 0    ? RESTART_AS_CONFIGURED
                            : gui == 0 ? RESTART_WITHOUT_FRONT_END
                                       : RESTART_WITH_FRONT_END;
    // Cleared first so that a null name does not leave an earlier request's name behind.
    emulator.restart_config_name[0] = '\0';
    if (config_name != nullptr) {
        copy_bounded(emulator.restart_config_name, sizeof emulator.restart_config_name, config_name);
    }
}
