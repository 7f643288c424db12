// The value-name tables shared by the configuration parsers and the writer. Each name table
// is ended by a null entry.
#pragma once

// Position of the first entry equal to value without regard to case, or -1.
int name_table_find(const char *const *table, const char *value);
// The entry at index, or "" when the index lies outside the table.
const char *name_table_at(const char *const *table, int index);

// The tables, read by the configuration parsers and writer and by the command line.
struct config_name_tables {
    const char *const *cpu_speed_names;
    const char *const *cpu_type_names;
    const char *const *chipset_names;
    const char *const *collision_names;
    const char *const *led_names;
    const char *const *sound_channel_names;
    const char *const *colour_mode_short_names;
    const char *const *colour_mode_names;
    const char *const *centering_old_names;
    const char *const *centering_names;
    const char *const *linemode_short_names;
    const char *const *linemode_names;
    const char *const *gui_digit_names;
    const char *const *gui_bool_names;
    const char *const *gui_names;
    const char *const *interpol_names;
    const char *const *sound_output_old_names;
    const char *const *sound_output_names;
    const char *const *obsolete_keys;
    // Keyboard languages by their kbd_lang number.
    const char *const *kbd_lang_names;
};
extern const config_name_tables config_names;
