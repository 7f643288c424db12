#include "main.h"

#include "log.h"

#include <cstring>

int32_t quit_state;
int32_t restart_mode;
char restart_config_name[256];
char options_file_name[256];
int32_t front_end_off;

void emulator_main(int, char **)
{
    log_message("Orvo 0.8.29-WIP3\n");
}

void request_reset(int hard)
{
    if (quit_state == 0)
        quit_state = hard ? -3 : -2;
}

void request_quit()
{
    quit_state = -1;
}

void request_restart(int gui, const char *config_name)
{
    quit_state = -1;
    restart_mode = gui > 0 ? 1 : gui == 0 ? 2 : 3;
    restart_config_name[0] = '\0';
    if (config_name != nullptr) {
        std::strncpy(restart_config_name, config_name, sizeof restart_config_name - 1);
        restart_config_name[sizeof restart_config_name - 1] = '\0';
    }
}
