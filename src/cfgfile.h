// Configuration files: the table of keys, reading, the option parsers, writing, the path
// abbreviations and the guest's lookup of configuration lines.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "options.h"
#include "prefs.h"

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

// Which parser takes a key: the hardware parser (keys matched exactly), the host parser (keys
// matched after folding to lower case), the "amiga." target of the host parser, or the reader
// itself (the kinds of settings a file holds). Rows that only write have no section.
enum class config_section : uint8_t { hardware, host, amiga_target, file, none };

// A value-name table of config_names, named by its member.
using config_name_table = const char *const *config_name_tables::*;

// One configuration key: its name, how its value is read into its field and written back,
// its default and its line in the option help. The keys' table (config_key_table) lists them
// in the order they are written; a row without a name writes lines that are not its own keys
// (the unknown lines, the host targets, the mount table, the input configuration).
struct config_key {
    const char *name;
    config_section section;
    // Reads value (which it may cut up) into the record; key is the name that messages give.
    // Answers 0 when the line is not taken after all.
    int (*parse)(prefs_record *p, const config_key &k, const char *key, char *value);
    // Writes the key's lines, or nothing; type is the kind of settings the file holds.
    void (*write)(FILE *f, const prefs_record *p, const config_key &k, int type);
    size_t field;             // offset of the field in prefs_record
    uint32_t scale;  // numbers: the factor; sizes: the unit in bytes; a file's kinds: the type bit
    config_name_table choices[3];  // choices: the tables tried in order, the first one written
    const char *default_value;     // the default as a file gives it; null for zero or empty
    int help_position;             // line of the option help, from 1; 0 when not listed
    const char *help;
};

// Every key, in the order of the written file.
std::span<const config_key> config_key_table();
struct option_help_entry {
    const char *key;
    const char *text;
};

constexpr int OPTION_HELP_COUNT = 55;

// The option help lines, in the order they are printed.
extern const std::array<option_help_entry, OPTION_HELP_COUNT> config_option_help;
// Sets every key that has a default to it, as if read from a file.
void config_set_key_defaults(prefs_record *p);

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
