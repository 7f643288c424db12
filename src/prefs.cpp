// The preferences records and the value-name tables.
// Entry points: current_prefs and pending_prefs, config_names, name_table_find and
// name_table_at.
#include "prefs.h"

#include <strings.h>

#include "options.h"

// Holds the two global preferences records and converts option values between text and numbers
// through null-terminated lists of names. A name's position in its list is the number that
// name_table_find returns and name_table_at accepts, so reordering a list changes what its numbers
// mean. config_names makes the file-local lists reachable from other sources.
prefs_record current_prefs;
prefs_record pending_prefs;

static const char *const cpu_speed_names[] = {"max", "real", nullptr};
// Some names are repeated, and xxxxx fills two places, so that later names keep their positions:
// 68060 starts at 12. A search stops at the first of two equal names, so 68000 gives 0, while 0
// and 1 both read back as 68000.
static const char *const cpu_type_names[] = {"68000",   "68000", "68010",         "68010",
                                             "68ec020", "68020", "68ec020/68881", "68020/68881",
                                             "68040",   "68040", "xxxxx",         "xxxxx",
                                             "68060",   "68060", nullptr};
static const char *const chipset_names[] = {"ocs", "ecs_agnus", "ecs_denise", "ecs", "aga", nullptr};
static const char *const collision_names[] = {"none", "sprites", "playfields", "full", nullptr};
static const char *const led_names[] = {"none", "POWER", "DF0", "DF1", "DF2", "DF3", "HD", "CD", nullptr};
static const char *const sound_channel_names[] = {"mono", "stereo", "4ch", "mixed", nullptr};
// Runs parallel to colour_mode_names: 8d and 8bit_dither both give 3, so an entry added to one
// list needs its partner at the same place in the other.
static const char *const colour_mode_short_names[] = {"8", "15", "16", "8d", "4d", "32", nullptr};
static const char *const colour_mode_names[] = {"8bit",        "15bit",       "16bit",
                                                "8bit_dither", "4bit_dither", "32bit", nullptr};
// Follows the order of centering_names, so true and simple both give 1.
static const char *const centering_old_names[] = {"false", "true", "smart", nullptr};
static const char *const centering_names[] = {"none", "simple", "smart", nullptr};
static const char *const linemode_short_names[] = {"n", "d", "s", nullptr};
static const char *const linemode_names[] = {"none", "double", "scanlines", nullptr};
static const char *const gui_digit_names[] = {"0", "1", "nowait", nullptr};
static const char *const gui_bool_names[] = {"false", "true", "nowait", nullptr};
static const char *const gui_names[] = {"no", "yes", "nowait", nullptr};
static const char *const interpol_names[] = {"none", "rh", "crux", nullptr};
static const char *const sound_output_old_names[] = {"none", "interrupts", "good", "best", nullptr};
static const char *const sound_output_names[] = {"none", "interrupts", "normal", "exact", nullptr};
static const char *const obsolete_keys[] = {
    "accuracy",  "gfx_opengl",       "gfx_32bit_blits", "32bit_blits",    "gfx_immediate_blits",
    "gfx_ntsc",  "win32",            "sound_pri_cutoff", "sound_pri_time", "avoid_dga",
    "override_dga_address", "avoid_vid", "fast_copper", "sound_max_buf",  nullptr};

static const char *const kbd_lang_names[] = {"us", "dk", "de", "se", "fr", "it", "es", nullptr};

// The initialisers must keep the order in which config_name_tables declares its members. The
// extern declaration in the header gives this const object external linkage.
const config_name_tables config_names = {
    .cpu_speed_names = cpu_speed_names,
    .cpu_type_names = cpu_type_names,
    .chipset_names = chipset_names,
    .collision_names = collision_names,
    .led_names = led_names,
    .sound_channel_names = sound_channel_names,
    .colour_mode_short_names = colour_mode_short_names,
    .colour_mode_names = colour_mode_names,
    .centering_old_names = centering_old_names,
    .centering_names = centering_names,
    .linemode_short_names = linemode_short_names,
    .linemode_names = linemode_names,
    .gui_digit_names = gui_digit_names,
    .gui_bool_names = gui_bool_names,
    .gui_names = gui_names,
    .interpol_names = interpol_names,
    .sound_output_old_names = sound_output_old_names,
    .sound_output_names = sound_output_names,
    .obsolete_keys = obsolete_keys,
    .kbd_lang_names = kbd_lang_names,
};

// Whole strings are compared, so 68020 does not match 68020/68881. value must not be null.
int name_table_find(const char *const *table, const char *value)
{
    for (int i = 0; table[i] != nullptr; i++)
        if (strcasecmp(table[i], value) == 0)
            return i;
    return -1;
}

const char *name_table_at(const char *const *table, int index)
{
    if (index < 0)
        return "";
    // The tables carry no length, so the walk stops at the null entry, where indexing directly
    // could read beyond it.
    for (int i = 0; table[i] != nullptr; i++)
        if (i == index)
            return table[i];
    return "";
}
