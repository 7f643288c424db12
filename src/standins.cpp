// Temporary stand-ins, grouped by the subsystem that replaces them (see standins.h).
#include "standins.h"

#include <cstdlib>
#include <cstring>

#include "cfgfile.h"
#include "inputdevice.h"
#include "log.h"
#include "main.h"
#include "memory.h"
#include "missing.h"
#include "options.h"
#include "scsiemul.h"
#include "sound-sdl/sound.h"

// --- memory banks (emulator core: memory) ---
mem_bank *bank_table[BANK_SLOTS];

// --- start-up (emulator core: main program) ---
void print_version_and_exit()
{
    log_message("\nOrvo 0.8.29-WIP3\n");
    log_flush();
    std::exit(EXIT_NORMAL);
}

// --- emulated SCSI and disk devices (expansion, traps, hard disks and file systems) ---
int32_t scsi_log_enabled;

// --- SDL sound driver options (display, sound and input subsystem) ---
void sound_driver_defaults(prefs_record *) {}
void sound_driver_save(FILE *, const prefs_record *) {}

// --- input mapping (display, sound and input subsystem) ---
// Until the input configuration exists, every "input." line is kept (one entry per key, the
// latest value winning) and written back in the order first read, so a file round-trips.
// The lines live outside the preferences record, so whole-record copies keep them.
struct kept_input_line {
    kept_input_line *next;
    char *key;
    char *value;
};
static kept_input_line *kept_input_lines;

static char *copy_input_text(const char *s)
{
    size_t n = std::strlen(s) + 1;
    char *c = static_cast<char *>(xmalloc(n));
    std::memcpy(c, s, n);
    return c;
}

int input_parse_option(prefs_record *, const char *key, const char *value)
{
    kept_input_line **link = &kept_input_lines;
    for (; *link != nullptr; link = &(*link)->next) {
        if (std::strcmp((*link)->key, key) == 0) {
            std::free((*link)->value);
            (*link)->value = copy_input_text(value);
            return 1;
        }
    }
    kept_input_line *line = static_cast<kept_input_line *>(xcalloc(1, sizeof(kept_input_line)));
    line->key = copy_input_text(key);
    line->value = copy_input_text(value);
    *link = line;
    return 1;
}

void input_save_config(prefs_record *, FILE *f)
{
    for (kept_input_line *line = kept_input_lines; line != nullptr; line = line->next)
        config_write_line(f, "%s=%s\n", line->key, line->value);
}

// The defaults hold no input lines: forget those kept from an earlier read.
void input_default_mappings(prefs_record *)
{
    while (kept_input_lines != nullptr) {
        kept_input_line *next = kept_input_lines->next;
        std::free(kept_input_lines->key);
        std::free(kept_input_lines->value);
        std::free(kept_input_lines);
        kept_input_lines = next;
    }
}

void input_reset_counters(prefs_record *) {}

int input_driver_device_count(int)
{
    return 0;
}
