#include "savestate.h"

uint32_t state_mode;
char state_file_path[STATE_FILE_PATH_SIZE];
