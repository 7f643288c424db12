// Configuration files: reading, the option parsers, writing, the path abbreviations and the
// guest's lookup of configuration lines.
#pragma once
#include <cstdint>
#include <cstdio>

#include "options.h"

// Size of the line buffers of the reader and the writer.
constexpr int CONFIG_LINE_SIZE = 2560;

// The reader's state kept between reads.
struct config_file_state {
    // Extra key=value parameters applied after every full read, newest first.
    config_line *extra_params;
    // Set once a "filesystem2" or "hardfile2" line was parsed; old mount lines are then ignored.
    int32_t new_mount_syntax_seen;
};
extern config_file_state config_file;

int config_load_file(prefs_record *p, const char *filename, int *type);
int config_read_file(prefs_record *p, const char *filename, int full, int *type);
int config_read_description(const char *filename, char *description, int *type);

void config_parse_option(prefs_record *p, const char *key, const char *value, int type);
int config_parse_option_typed(prefs_record *p, char *key, char *value, int type);
void config_parse_line(prefs_record *p, const char *line, int type);
int config_split_line(const char *line, char *key, char *value);
int config_add_extra_param(const char *text);
// A new configuration line node (next null) holding copies of key and value (value may be
// null); the caller links it into a list.
config_line *new_config_line(const char *key, const char *value, int unknown);
// Whether the record's configuration lines hold the key (compared without case).
bool config_line_key_known(const prefs_record *p, const char *key);

int config_parse_hardware_option(prefs_record *p, const char *key, char *value);
int config_parse_host_option(prefs_record *p, char *key, char *value);

// The value rules: each answers 0 when key is not name, else 1 (after storing or a message).
int config_parse_yesno(const char *key, const char *value, const char *name, int32_t *out);
int config_parse_number(const char *key, const char *value, const char *name, int32_t *out,
                        int32_t scale);
int config_parse_string(const char *key, const char *value, const char *name, char *out,
                        int size);
// Answers 0 for an unknown value when silent is set.
int config_parse_choice(const char *key, const char *value, const char *name, int32_t *out,
                        const char *const *table, int silent);

int config_save_file(const prefs_record *p, const char *filename, int type);
void config_write_all_keys(FILE *f, const prefs_record *p, int type);
void config_write_line(FILE *f, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Answers a new text (the caller frees it): path with a leading prefix replaced.
char *substitute_path_prefix(const char *prefix, const char *replacement, const char *path);
void expand_home_prefix(char *buffer, int size);

uint32_t config_lookup_for_guest(uint32_t mode, uint32_t name, uint32_t destination,
                                 uint32_t size);
