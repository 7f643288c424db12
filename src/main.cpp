#include "main.h"

#include "log.h"

int32_t quit_state;
int32_t restart_mode;
char restart_config_name[256];
char options_file_name[256];
int32_t front_end_off;

void emulator_main(int, char **)
{
    log_message("Orvo 0.8.29-WIP3\n");
}
