// Save states: the state mode word, the requested state file, and the chunk value writers.
#pragma once
#include <cstdint>

constexpr uint32_t STATE_MODE_IDLE = 0;
constexpr uint32_t STATE_MODE_RESTORING = 2;
constexpr uint32_t STATE_MODE_RESTORE_REQUESTED = 8;
constexpr uint32_t STATE_MODE_REWINDING = 16;
constexpr uint32_t STATE_MODE_REWIND_REQUESTED = 32;
constexpr int STATE_FILE_PATH_SIZE = 2560;

extern uint32_t state_mode;
extern char state_file_path[STATE_FILE_PATH_SIZE];

// Restoring: the whole named state file, or the newest rewind capture; then closing it.
void savestate_restore_file(const char *name);
void savestate_restore_capture();
void savestate_close();
