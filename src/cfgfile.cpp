// Configuration files: reading, the option parsers, writing, the path abbreviations and the
// guest's lookup of configuration lines.
// Entry points: config_load_file and config_read_file, config_parse_option and
// config_parse_line, config_save_file and config_write_all_keys, config_add_extra_param.
#include "cfgfile.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <unordered_set>

#include "filesys.h"
#include "host/host_options.h"
#include "host_drivers.h"
#include "inputdevice.h"
#include "log.h"
#include "memory.h"
#include "missing.h"
#include "prefs.h"
#include "savestate.h"
#include "zfile.h"

config_file_state config_file;

static const char FILE_PATH_TOKEN[] = "$(FILE_PATH)";

// ---------------------------------------------------------------------------------------------
// Small text helpers

static bool is_blank(char c)
{
    return c == '\t' || c == ' ' || c == '\r' || c == '\n';
}

static void strip_trailing(char *s)
{
    size_t n = std::strlen(s);
    while (n > 0 && is_blank(s[n - 1]))
        s[--n] = '\0';
}

static void trim(char *s)
{
    strip_trailing(s);
    size_t lead = 0;
    while (is_blank(s[lead]))
        lead++;
    if (lead > 0)
        std::memmove(s, s + lead, std::strlen(s + lead) + 1);
}

static const char *home_directory()
{
    const char *home = std::getenv("HOME");
    return home != nullptr && home[0] != '\0' ? home : nullptr;
}

// Replaces a leading prefix of a text field by replacement, keeping at most size-1 characters.
static void replace_field_prefix(char *field, int size, const char *prefix, const char *replacement)
{
    char *r = substitute_path_prefix(prefix, replacement, field);
    copy_bounded(field, static_cast<size_t>(size), r);
    std::free(r);
}

// ---------------------------------------------------------------------------------------------
// Paths

char *substitute_path_prefix(const char *prefix, const char *replacement, const char *path)
{
    size_t plen = std::strlen(prefix);
    // The prefix must end at a path boundary, so that "/home/u" does not match "/home/user2".
    bool matches = plen > 0 && std::strncmp(path, prefix, plen) == 0 &&
                   (prefix[plen - 1] == '/' || prefix[plen - 1] == ':' || path[plen] == '\0' ||
                    path[plen] == '/');
    if (!matches)
        return xstrdup(path);
    size_t rlen = std::strlen(replacement);
    while (rlen > 0 && replacement[rlen - 1] == '/')
        rlen--;
    const char *rest = path + plen;
    while (*rest == '/')
        rest++;
    size_t restlen = std::strlen(rest);
    char *result = static_cast<char *>(xmalloc(rlen + 1 + restlen + 1));
    std::memcpy(result, replacement, rlen);
    result[rlen] = '/';
    std::memcpy(result + rlen + 1, rest, restlen + 1);
    return result;
}

void expand_home_prefix(char *buffer, int size)
{
    const char *home = home_directory();
    if (home == nullptr || size <= 0)
        return;
    replace_field_prefix(buffer, size, "~", home);
}

// ---------------------------------------------------------------------------------------------
// Value rules

int config_parse_yesno(const char *key, const char *value, const char *name, int32_t *out)
{
    if (std::strcmp(key, name) != 0)
        return 0;
    static const char *const yes[] = {"yes", "y", "true", "t", nullptr};
    static const char *const no[] = {"no", "n", "false", "f", nullptr};
    if (name_table_find(yes, value) >= 0)
        *out = 1;
    else if (name_table_find(no, value) >= 0)
        *out = 0;
    else
        log_message("Option `%s' requires a value of either `yes' or `no'.\n", key);
    return 1;
}

// Converts a decimal or "0x" hexadecimal number as far as it goes; answers 1 when the whole,
// non-empty text was a number.
static int convert_number(const char *value, long *out)
{
    const char *digits = value;
    int base = 10;
    if (value[0] == '0' && value[1] == 'x') {
        digits = value + 2;
        base = 16;
    }
    char *end = nullptr;
    *out = std::strtol(digits, &end, base);
    return end != digits && *end == '\0';
}

// The number rule with its message; answers the converted value times scale (wrapping).
static uint32_t number_value(const char *key, const char *value, uint32_t scale)
{
    long n = 0;
    if (!convert_number(value, &n))
        log_message("Option `%s' requires a numeric argument.\n", key);
    return static_cast<uint32_t>(n) * scale;
}

int config_parse_number(const char *key, const char *value, const char *name, int32_t *out,
                        int32_t scale)
{
    if (std::strcmp(key, name) != 0)
        return 0;
    *out = static_cast<int32_t>(number_value(key, value, static_cast<uint32_t>(scale)));
    return 1;
}

static int parse_number_u32(const char *key, const char *value, const char *name, uint32_t *out,
                            uint32_t scale)
{
    if (std::strcmp(key, name) != 0)
        return 0;
    *out = number_value(key, value, scale);
    return 1;
}

// A memory size given in units of scale bytes. A size that is negative or does not fit in
// 32 bits is refused with a message and the setting keeps its value; validation then
// checks what the emulation supports.
static int parse_memory_size(const char *key, const char *value, const char *name, uint32_t *out,
                             uint32_t scale)
{
    if (std::strcmp(key, name) != 0)
        return 0;
    long n = 0;
    if (!convert_number(value, &n)) {
        *out = number_value(key, value, scale);
        return 1;
    }
    if (n < 0 || static_cast<unsigned long>(n) > UINT32_MAX / scale) {
        log_message("Option `%s' is out of range: %s\n", key, value);
        return 1;
    }
    *out = static_cast<uint32_t>(n) * scale;
    return 1;
}

int config_parse_string(const char *key, const char *value, const char *name, char *out, int size)
{
    if (std::strcmp(key, name) != 0)
        return 0;
    copy_bounded(out, static_cast<size_t>(size), value);
    return 1;
}

int config_parse_choice(const char *key, const char *value, const char *name, int32_t *out,
                        const char *const *table, int silent)
{
    if (std::strcmp(key, name) != 0)
        return 0;
    int pos = name_table_find(table, value);
    if (pos >= 0) {
        *out = pos;
        return 1;
    }
    if (silent)
        return 0;
    log_message("Unknown value for option `%s'.\n", key);
    return 1;
}

// A choice with several tables, tried in order; only the failure of the last one is reported.
static int parse_choice_tables(const char *key, const char *value, const char *name, int32_t *out,
                               const char *const *const *tables, int count)
{
    if (std::strcmp(key, name) != 0)
        return 0;
    for (int i = 0; i < count; i++) {
        int pos = name_table_find(tables[i], value);
        if (pos >= 0) {
            *out = pos;
            return 1;
        }
    }
    log_message("Unknown value for option `%s'.\n", key);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Mount lines

static int parse_access(const char *text, int old_form, int *read_only)
{
    if (strcasecmp(text, "ro") == 0) {
        *read_only = 1;
        return 1;
    }
    if (strcasecmp(text, "rw") == 0) {
        *read_only = 0;
        return 1;
    }
    if (!old_form)
        return 0;
    if (std::strcmp(text, "1") == 0 || strcasecmp(text, "readonly") == 0 ||
        strcasecmp(text, "read-only") == 0) {
        *read_only = 1;
        return 1;
    }
    if (std::strcmp(text, "0") == 0 || strcasecmp(text, "readwrite") == 0 ||
        strcasecmp(text, "read-write") == 0) {
        *read_only = 0;
        return 1;
    }
    return 0;
}

// Cuts the text at the next separator and answers the text after it, or null when there is none.
static char *cut_at(char *text, char separator)
{
    char *s = std::strchr(text, separator);
    if (s == nullptr)
        return nullptr;
    *s = '\0';
    return s + 1;
}

static int complete_number(const char *text, int *out)
{
    long n = 0;
    if (!convert_number(text, &n))
        return 0;
    *out = static_cast<int>(static_cast<uint32_t>(n));
    return 1;
}

static void add_mount_unit(prefs_record *p, const char *device, const char *volume, const char *path,
                           int read_only, int sectors, int surfaces, int reserved, int block_size,
                           int boot_priority, const char *filesys_file)
{
    char *full_path = substitute_path_prefix(FILE_PATH_TOKEN, p->hardfile_path, path);
    if (device != nullptr && device[0] == '\0')
        device = nullptr;
    const char *refusal = unit_add(current_prefs.mount_table, device, volume, full_path, read_only,
                                   sectors, surfaces, reserved, block_size, boot_priority,
                                   filesys_file);
    std::free(full_path);
    if (refusal != nullptr)
        log_message("Error: %s\n", refusal);
}

// Answers 1 when the line was well formed (whether or not the unit was accepted).
static int parse_mount_line(prefs_record *p, const char *key, char *value)
{
    bool new_form = key[std::strlen(key) - 1] == '2';
    bool directory = key[0] == 'f';
    char *rest = std::strchr(value, ',');
    if (!new_form && config_file.new_mount_syntax_seen)
        return 1;
    if (new_form)
        config_file.new_mount_syntax_seen = 1;
    if (rest == nullptr)
        return 0;
    *rest++ = '\0';
    int read_only = 0;
    if (!parse_access(value, !new_form, &read_only))
        return 0;

    if (!new_form && directory) {
        char *path = cut_at(rest, ':');
        if (path == nullptr)
            return 0;
        add_mount_unit(p, nullptr, rest, path, read_only, 0, 0, 0, 0, 0, nullptr);
        return 1;
    }
    if (!new_form) {
        int geometry[4];
        char *field = rest;
        for (int &g : geometry) {
            char *next = cut_at(field, ',');
            if (next == nullptr || !complete_number(field, &g))
                return 0;
            field = next;
        }
        add_mount_unit(p, nullptr, nullptr, field, read_only, geometry[0], geometry[1], geometry[2],
                       geometry[3], 0, nullptr);
        return 1;
    }
    if (directory) {
        char *volume = cut_at(rest, ':');
        char *path = volume ? cut_at(volume, ':') : nullptr;
        char *priority = path ? cut_at(path, ',') : nullptr;
        int boot_priority = 0;
        if (priority == nullptr || !complete_number(priority, &boot_priority))
            return 0;
        add_mount_unit(p, rest, volume, path, read_only, 0, 0, 0, 0, boot_priority, nullptr);
        return 1;
    }
    char *path = cut_at(rest, ':');
    char *field = path ? cut_at(path, ',') : nullptr;
    if (field == nullptr)
        return 0;
    int geometry[4];
    for (int &g : geometry) {
        char *next = cut_at(field, ',');
        if (next == nullptr || !complete_number(field, &g))
            return 0;
        field = next;
    }
    char *filesys = cut_at(field, ',');
    long priority = 0;
    if (!convert_number(field, &priority))
        filesys = nullptr;
    if (filesys != nullptr) {
        cut_at(filesys, ',');
        if (filesys[0] == '\0')
            filesys = nullptr;
    }
    add_mount_unit(p, rest, nullptr, path, read_only, geometry[0], geometry[1], geometry[2],
                   geometry[3], static_cast<int>(static_cast<uint32_t>(priority)), filesys);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Hardware keys

int config_parse_hardware_option(prefs_record *p, const char *key, char *value)
{
    if (config_parse_yesno(key, value, "immediate_blits", &p->immediate_blits) ||
        config_parse_yesno(key, value, "kickshifter", &p->kickshifter) ||
        config_parse_yesno(key, value, "ntsc", &p->ntsc) ||
        config_parse_yesno(key, value, "cpu_compatible", &p->cpu_compatible) ||
        config_parse_yesno(key, value, "cpu_cycle_exact", &p->cpu_cycle_exact) ||
        config_parse_yesno(key, value, "blitter_cycle_exact", &p->blitter_cycle_exact) ||
        config_parse_yesno(key, value, "cpu_24bit_addressing", &p->cpu_24bit_addressing) ||
        config_parse_yesno(key, value, "parallel_on_demand", &p->parallel_on_demand) ||
        config_parse_yesno(key, value, "serial_on_demand", &p->serial_on_demand) ||
        config_parse_yesno(key, value, "serial_hardware_ctsrts", &p->serial_hardware_ctsrts) ||
        config_parse_yesno(key, value, "serial_direct", &p->serial_direct) ||
        config_parse_yesno(key, value, "scsi", &p->scsi) ||
        parse_memory_size(key, value, "fastmem_size", &p->fastmem_size, 0x100000) ||
        parse_memory_size(key, value, "a3000mem_size", &p->a3000mem_size, 0x100000) ||
        parse_memory_size(key, value, "z3mem_size", &p->z3mem_size, 0x100000) ||
        parse_memory_size(key, value, "bogomem_size", &p->bogomem_size, 0x40000) ||
        parse_memory_size(key, value, "gfxcard_size", &p->gfxcard_size, 0x100000) ||
        config_parse_number(key, value, "floppy_speed", &p->floppy_speed, 1) ||
        config_parse_number(key, value, "nr_floppies", &p->nr_floppies, 1))
        return 1;
    for (int i = 0; i < 4; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "floppy%dtype", i);
        if (config_parse_number(key, value, name, &p->floppy_type[i], 1))
            return 1;
    }
    if (parse_number_u32(key, value, "maprom", &p->maprom, 1) ||
        config_parse_number(key, value, "catweasel_io", &p->catweasel_io, 1) ||
        config_parse_choice(key, value, "collision_level", &p->collision_level, config_names.collision_names,
                            0) ||
        config_parse_string(key, value, "kickstart_rom_file", p->kickstart_rom_file, PREFS_TEXT) ||
        config_parse_string(key, value, "kickstart_ext_rom_file", p->kickstart_ext_rom_file,
                            PREFS_TEXT) ||
        config_parse_string(key, value, "kickstart_key_file", p->kickstart_key_file, PREFS_TEXT) ||
        config_parse_string(key, value, "flash_file", p->flash_file, PREFS_TEXT) ||
        config_parse_string(key, value, "cart_file", p->cart_file, PREFS_TEXT) ||
        config_parse_string(key, value, "scsi_device", p->scsi_device, PREFS_TEXT))
        return 1;
    for (int i = 0; i < 4; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "floppy%d", i);
        if (config_parse_string(key, value, name, p->floppy[i], PREFS_TEXT))
            return 1;
    }
    // Units of 512 KB; 0 stands for 256 KB.
    uint32_t chip = p->chipmem_size;
    if (parse_memory_size(key, value, "chipmem_size", &chip, 0x80000)) {
        p->chipmem_size = chip == 0 ? 0x40000 : chip;
        return 1;
    }
    int32_t pos = -1;
    if (config_parse_choice(key, value, "chipset", &pos, config_names.chipset_names, 0)) {
        static const uint32_t masks[] = {0, 1, 2, 3, 7};
        if (pos >= 0)
            p->chipset = masks[pos];
        return 1;
    }
    if (config_parse_choice(key, value, "cpu_type", &pos, config_names.cpu_type_names, 0)) {
        if (pos >= 0) {
            p->cpu_24bit_addressing = pos <= 7 && pos % 2 == 0 ? 1 : 0;
            p->cpu_type = pos / 2;
        }
        return 1;
    }
    if (p->config_version < 0x150000 &&
        (std::strcmp(key, "cpu_speed") == 0 || std::strcmp(key, "finegraincpu_speed") == 0)) {
        pos = name_table_find(config_names.cpu_speed_names, value);
        if (pos >= 0) {
            p->cpu_speed = pos - 1;
            return 1;
        }
    }
    if (config_parse_number(key, value, "cpu_speed", &p->cpu_speed, 512))
        return 1;
    if (config_parse_number(key, value, "finegrain_cpu_speed", &p->cpu_speed, 1)) {
        if (strcasecmp(value, "max") == 0)
            p->cpu_speed = -1;
        return 1;
    }
    if (std::strcmp(key, "filesystem") == 0 || std::strcmp(key, "hardfile") == 0 ||
        std::strcmp(key, "filesystem2") == 0 || std::strcmp(key, "hardfile2") == 0) {
        if (!parse_mount_line(p, key, value))
            log_message("Invalid filesystem/hardfile specification.\n");
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Host and target keys

static int32_t parse_game_port(const char *value)
{
    struct port_prefix {
        const char *text;
        int32_t base;
        int32_t offset;
    };
    static const port_prefix prefixes[] = {{"kbd", 0, -1}, {"joy", 100, 100}, {"mouse", 200, 200}};
    for (const port_prefix &pp : prefixes) {
        size_t n = std::strlen(pp.text);
        if (std::strncmp(value, pp.text, n) != 0)
            continue;
        int32_t number = 0;
        for (const char *c = value + n; *c >= '0' && *c <= '9'; c++)
            if (number < 1000000)
                number = number * 10 + (*c - '0');
        int32_t port = number + pp.offset;
        return port < pp.base ? 300 : port;
    }
    return 300;
}

static void parse_config_version(prefs_record *p, const char *value)
{
    char text[CONFIG_LINE_SIZE];
    copy_bounded(text, sizeof text, value);
    char *dot = std::strchr(text, '.');
    if (dot == nullptr)
        return;
    uint32_t version = static_cast<uint32_t>(std::strtol(text, nullptr, 10)) * 65536u;
    char *second = std::strchr(dot + 1, '.');
    if (second != nullptr) {
        version += static_cast<uint32_t>(std::strtol(dot + 1, nullptr, 10)) * 256u;
        version += static_cast<uint32_t>(std::strtol(second + 1, nullptr, 10));
    }
    p->config_version = version;
}

static void parse_keyboard_leds(prefs_record *p, const char *value)
{
    char text[CONFIG_LINE_SIZE + 1];
    copy_bounded(text, CONFIG_LINE_SIZE, value);
    std::strcat(text, ",");
    p->keyboard_leds[0] = p->keyboard_leds[1] = p->keyboard_leds[2] = 0;
    p->keyboard_leds_in_use = 0;
    static const char *const locks[] = {"numlock", "capslock", "scrolllock", nullptr};
    char *cursor = text;
    for (int i = 0; i < 3; i++) {
        char *led = cut_at(cursor, ':');
        if (led == nullptr)
            break;
        char *next = cut_at(led, ',');
        if (next == nullptr)
            break;
        int lock = name_table_find(locks, cursor);
        if (lock >= 0) {
            int number = name_table_find(config_names.led_names, led);
            p->keyboard_leds[lock] = number;
            if (number != 0)
                p->keyboard_leds_in_use = 1;
        }
        cursor = next;
    }
}

static int parse_home_path(const char *name, const char *value, const char *key, char *field)
{
    if (!config_parse_string(name, value, key, field, PREFS_TEXT))
        return 0;
    expand_home_prefix(field, PREFS_TEXT);
    return 1;
}

static int parse_target_option(prefs_record *p, const char *target, const char *name, char *value)
{
    if (std::strcmp(target, "amiga") == 0) {
        if (parse_home_path(name, value, "rom_path", p->rom_path) ||
            parse_home_path(name, value, "floppy_path", p->floppy_path) ||
            parse_home_path(name, value, "hardfile_path", p->hardfile_path) ||
            parse_home_path(name, value, "savestate_path", p->savestate_path) ||
            config_parse_number(name, value, "cpu_idle", &p->cpu_idle, 1))
            return 1;
        return host_parse_option(p, name, value) ? 1 : 0;
    }
    if (std::strcmp(target, "ppc") == 0)
        return tb_parse_option(p, name, value) ? 1 : 0;
    if (std::strcmp(target, "sdl") == 0)
        return host_graphics.parse_option(p, name, value) ? 1 : 0;
    return 0;
}

int config_parse_host_option(prefs_record *p, char *key, char *value)
{
    if (std::strncmp(key, "input.", 6) == 0) {
        input_parse_option(p, key, value);
        return 1;
    }
    for (char *c = key; *c != '\0'; c++)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    char *name = cut_at(key, '.');
    if (name != nullptr)
        return parse_target_option(p, key, name, value);

    for (int i = 0; i < 20; i++) {
        char n[16];
        std::snprintf(n, sizeof n, "diskimage%d", i);
        if (config_parse_string(key, value, n, p->diskimage[i], PREFS_TEXT))
            return 1;
    }
    static const char *const *const sound_output_tables[] = {config_names.sound_output_names,
                                                             config_names.sound_output_old_names};
    static const char *const *const gui_tables[] = {config_names.gui_names, config_names.gui_bool_names,
                                                    config_names.gui_digit_names};
    static const char *const *const linemode_tables[] = {config_names.linemode_names,
                                                         config_names.linemode_short_names};
    static const char *const *const centering_tables[] = {config_names.centering_names,
                                                          config_names.centering_old_names};
    static const char *const *const colour_tables[] = {config_names.colour_mode_names,
                                                       config_names.colour_mode_short_names};
    if (config_parse_number(key, value, "sound_latency", &p->sound_latency, 1) ||
        config_parse_number(key, value, "sound_bits", &p->sound_bits, 1) ||
        config_parse_number(key, value, "sound_frequency", &p->sound_frequency, 1) ||
        config_parse_number(key, value, "sound_adjust", &p->sound_adjust, 1) ||
        config_parse_number(key, value, "sound_volume", &p->sound_volume, 1) ||
        config_parse_number(key, value, "sound_stereo_separation", &p->sound_stereo_separation, 1) ||
        config_parse_number(key, value, "sound_stereo_mixing_delay", &p->sound_stereo_mixing_delay,
                            1) ||
        config_parse_number(key, value, "gfx_framerate", &p->gfx_framerate, 1) ||
        config_parse_number(key, value, "gfx_width_windowed", &p->gfx_width_windowed, 1) ||
        config_parse_number(key, value, "gfx_height_windowed", &p->gfx_height_windowed, 1) ||
        config_parse_number(key, value, "gfx_width_fullscreen", &p->gfx_width_fullscreen, 1) ||
        config_parse_number(key, value, "gfx_height_fullscreen", &p->gfx_height_fullscreen, 1) ||
        config_parse_number(key, value, "gfx_refreshrate", &p->gfx_refreshrate, 1) ||
        config_parse_number(key, value, "state_replay_rate", &p->state_replay_rate, 1) ||
        config_parse_number(key, value, "state_replay_buffer", &p->state_replay_buffer, 1) ||
        config_parse_yesno(key, value, "state_replay", &p->state_replay) ||
        config_parse_string(key, value, "config_info", p->config_info, PREFS_TEXT) ||
        config_parse_string(key, value, "config_description", p->config_description, PREFS_TEXT) ||
        config_parse_yesno(key, value, "use_debugger", &p->use_debugger) ||
        config_parse_yesno(key, value, "log_illegal_mem", &p->log_illegal_mem) ||
        config_parse_yesno(key, value, "filesys_no_fsdb", &p->filesys_no_fsdb) ||
        config_parse_yesno(key, value, "gfx_vsync", &p->gfx_vsync) ||
        config_parse_yesno(key, value, "gfx_lores", &p->gfx_lores) ||
        config_parse_yesno(key, value, "gfx_correct_aspect", &p->gfx_correct_aspect) ||
        config_parse_yesno(key, value, "gfx_fullscreen_amiga", &p->gfx_fullscreen_amiga) ||
        config_parse_yesno(key, value, "gfx_fullscreen_picasso", &p->gfx_fullscreen_picasso) ||
        config_parse_yesno(key, value, "hide_cursor", &p->hide_cursor) ||
        config_parse_yesno(key, value, "show_leds", &p->show_leds) ||
        config_parse_yesno(key, value, "synchronize_clock", &p->synchronize_clock) ||
        config_parse_yesno(key, value, "bsdsocket_emu", &p->bsdsocket_emu) ||
        parse_choice_tables(key, value, "sound_output", &p->sound_output, sound_output_tables, 2) ||
        config_parse_choice(key, value, "sound_interpol", &p->sound_interpol, config_names.interpol_names, 0) ||
        parse_choice_tables(key, value, "use_gui", &p->use_gui, gui_tables, 3) ||
        parse_choice_tables(key, value, "gfx_linemode", &p->gfx_linemode, linemode_tables, 2) ||
        parse_choice_tables(key, value, "gfx_center_horizontal", &p->gfx_center_horizontal,
                            centering_tables, 2) ||
        parse_choice_tables(key, value, "gfx_center_vertical", &p->gfx_center_vertical,
                            centering_tables, 2) ||
        parse_choice_tables(key, value, "gfx_colour_mode", &p->gfx_colour_mode, colour_tables, 2) ||
        parse_choice_tables(key, value, "gfx_color_mode", &p->gfx_colour_mode, colour_tables, 2))
        return 1;
    if (config_parse_number(key, value, "gfx_width", &p->gfx_width_windowed, 1) ||
        config_parse_number(key, value, "gfx_height", &p->gfx_height_windowed, 1)) {
        p->gfx_width_fullscreen = p->gfx_width_windowed;
        p->gfx_height_fullscreen = p->gfx_height_windowed;
        return 1;
    }
    if (std::strcmp(key, "joyport0") == 0) {
        p->joyport0 = parse_game_port(value);
        return 1;
    }
    if (std::strcmp(key, "joyport1") == 0) {
        p->joyport1 = parse_game_port(value);
        return 1;
    }
    if (std::strcmp(key, "statefile") == 0) {
        copy_bounded(state_file_path, sizeof state_file_path, value);
        state_mode = STATE_MODE_RESTORE_REQUESTED;
        return 1;
    }
    int32_t pos = -1;
    if (config_parse_choice(key, value, "sound_channels", &pos, config_names.sound_channel_names, 1)) {
        if (pos == 3) {
            p->sound_channels = 1;
            p->sound_stereo_separation = 7;
            p->sound_stereo_mixing_delay = 5;
        } else {
            p->sound_channels = pos;
        }
        return 1;
    }
    if (std::strcmp(key, "sound_channels") == 0)
        return 0;
    if (std::strcmp(key, "kbd_lang") == 0) {
        pos = name_table_find(config_names.kbd_lang_names, value);
        if (pos >= 0)
            p->kbd_lang = pos;
        else
            log_message("Unknown keyboard language\n");
        return 1;
    }
    if (std::strcmp(key, "config_version") == 0) {
        parse_config_version(p, value);
        return 1;
    }
    if (std::strcmp(key, "keyboard_leds") == 0) {
        parse_keyboard_leds(p, value);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Lines and files

int config_split_line(const char *line, char *key, char *value)
{
    const char *eq = std::strchr(line, '=');
    if (eq == nullptr) {
        log_message("CFGFILE: line was incomplete with only %s\n", line);
        return 0;
    }
    size_t klen = static_cast<size_t>(eq - line);
    std::memcpy(key, line, klen);
    key[klen] = '\0';
    std::strcpy(value, eq + 1);
    trim(key);
    trim(value);
    return 1;
}

// The keys of one list of configuration lines, folded to lower case, so that looking a key
// up costs the same however many lines came before. Lists only grow at their head (lines
// are prepended, and nodes are never freed while a list is in use), so the index remembers
// the head it has seen and takes in the nodes in front of it; a list it does not know is
// indexed afresh.
static struct {
    const config_line *head = nullptr;
    std::unordered_set<std::string> keys;
} key_index;

static std::string folded_key(const char *key)
{
    std::string k(key);
    for (char &c : k)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return k;
}

static void index_list(const config_line *head)
{
    const config_line *stop = key_index.head;
    const config_line *node = head;
    while (node != nullptr && node != stop)
        node = node->next;
    if (node != stop || stop == nullptr) {
        key_index.keys.clear();
        stop = nullptr;
    }
    for (node = head; node != stop; node = node->next)
        key_index.keys.insert(folded_key(node->key));
    key_index.head = head;
}

bool config_line_key_known(const prefs_record *p, const char *key)
{
    if (p->config_lines != key_index.head)
        index_list(p->config_lines);
    return key_index.keys.count(folded_key(key)) != 0;
}

config_line *new_config_line(const char *key, const char *value, int unknown)
{
    config_line *node = static_cast<config_line *>(xcalloc(1, sizeof(config_line)));
    node->key = xstrdup(key);
    node->value = xstrdup(value);
    node->unknown = unknown;
    return node;
}

int config_parse_option_typed(prefs_record *p, char *key, char *value, int type)
{
    if (std::strcmp(key, "config_hardware") == 0 || std::strcmp(key, "config_host") == 0)
        return 1;
    if ((type == 0 || (type & 1)) && config_parse_hardware_option(p, key, value))
        return 1;
    if ((type == 0 || (type & 2)) && config_parse_host_option(p, key, value))
        return 1;
    return type > 0 ? 1 : 0;
}

void config_parse_option(prefs_record *p, const char *key, const char *value, int type)
{
    char key_copy[CONFIG_LINE_SIZE];
    char value_copy[CONFIG_LINE_SIZE];
    copy_bounded(key_copy, sizeof key_copy, key);
    copy_bounded(value_copy, sizeof value_copy, value);
    int handled = config_parse_option_typed(p, key_copy, value_copy, type);

    if (name_table_find(config_names.obsolete_keys, key_copy) >= 0) {
        log_message("obsolete config entry '%s'\n", key_copy);
        return;
    }
    size_t klen = std::strlen(key_copy);
    if ((klen >= 10 && std::strncmp(key_copy, "gfx_opengl", 10) == 0) ||
        (klen >= 6 && std::strncmp(key_copy, "gfx_3d", 6) == 0)) {
        log_message("obsolete config entry '%s\n", key_copy);
        return;
    }
    // Whole keys are compared: the host parser cuts a target-prefixed copy at its dot, and
    // "a.b" is not the line "a".
    if (config_line_key_known(p, key))
        return;
    config_line *node = new_config_line(key, value, handled ? 0 : 1);
    node->next = p->config_lines;
    p->config_lines = node;
    if (!handled)
        log_message("unknown config entry: '%s=%s'\n", key, value);
}

void config_parse_line(prefs_record *p, const char *line, int type)
{
    size_t n = std::strlen(line) + 1;
    char *key = static_cast<char *>(xmalloc(n));
    char *value = static_cast<char *>(xmalloc(n));
    if (config_split_line(line, key, value))
        config_parse_option(p, key, value, type);
    std::free(key);
    std::free(value);
}

int config_add_extra_param(const char *text)
{
    if (text == nullptr) {
        while (config_file.extra_params != nullptr) {
            config_line *next = config_file.extra_params->next;
            std::free(config_file.extra_params->key);
            std::free(config_file.extra_params->value);
            std::free(config_file.extra_params);
            config_file.extra_params = next;
        }
        return 1;
    }
    size_t n = std::strlen(text) + 1;
    char *key = static_cast<char *>(xmalloc(n));
    char *value = static_cast<char *>(xmalloc(n));
    int ok = config_split_line(text, key, value);
    if (ok) {
        config_line *node = new_config_line(key, value, 0);
        node->next = config_file.extra_params;
        config_file.extra_params = node;
    }
    std::free(key);
    std::free(value);
    return ok;
}

static void apply_extra_params(prefs_record *p)
{
    for (config_line *node = config_file.extra_params; node != nullptr; node = node->next) {
        const char *value = node->value ? node->value : "";
        size_t n = std::strlen(node->key) + std::strlen(value) + 2;
        char *line = static_cast<char *>(xmalloc(n));
        char *key = static_cast<char *>(xmalloc(n));
        char *val = static_cast<char *>(xmalloc(n));
        std::snprintf(line, n, "%s=%s", node->key, value);
        if (config_split_line(line, key, val))
            config_parse_option(p, key, val, 0);
        std::free(line);
        std::free(key);
        std::free(val);
    }
}

static void expand_read_paths(prefs_record *p)
{
    expand_home_prefix(p->rom_path, PREFS_TEXT);
    expand_home_prefix(p->floppy_path, PREFS_TEXT);
    expand_home_prefix(p->hardfile_path, PREFS_TEXT);
    for (auto &name : p->floppy)
        replace_field_prefix(name, PREFS_TEXT, FILE_PATH_TOKEN, p->floppy_path);
    replace_field_prefix(p->kickstart_rom_file, PREFS_TEXT, FILE_PATH_TOKEN, p->rom_path);
    replace_field_prefix(p->kickstart_ext_rom_file, PREFS_TEXT, FILE_PATH_TOKEN, p->rom_path);
    replace_field_prefix(p->kickstart_key_file, PREFS_TEXT, FILE_PATH_TOKEN, p->rom_path);
    // The writer abbreviates these two as well, so they are expanded to read back the same.
    replace_field_prefix(p->flash_file, PREFS_TEXT, FILE_PATH_TOKEN, p->rom_path);
    replace_field_prefix(p->cart_file, PREFS_TEXT, FILE_PATH_TOKEN, p->rom_path);
}

// Reads one line, without its newline, into buf. A line that does not fit in the buffer
// (with its terminator) is read to its end and marked overlong, so that no part of it is
// taken for a line of its own. Answers false at the end of the file.
static bool read_config_line(FILE *f, char *buf, size_t size, bool *overlong)
{
    size_t n = 0;
    bool any = false;
    *overlong = false;
    int c;
    while ((c = getc_unlocked(f)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (n + 1 < size)
            buf[n++] = static_cast<char>(c);
        else
            *overlong = true;
    }
    buf[n] = '\0';
    return any;
}

int config_read_file(prefs_record *p, const char *filename, int full, int *type)
{
    int parse_type = 0;
    if (type != nullptr) {
        parse_type = *type;
        *type = 0;
    }
    if (full) {
        p->config_version = 0;
        config_file.new_mount_syntax_seen = 0;
        input_reset_counters(p);
    }
    log_message("Opening cfgfile '%s'...", filename);
    bool not_regular = false;
    FILE *f = open_regular_file(filename, "r", &not_regular);
    if (f == nullptr) {
        log_message("failed\n");
        if (not_regular)
            log_message("'%s' is not a regular file\n", filename);
        return 0;
    }
    log_message("okay.\n");

    char line[CONFIG_LINE_SIZE];
    char key[CONFIG_LINE_SIZE];
    char value[CONFIG_LINE_SIZE];
    bool overlong = false;
    while (read_config_line(f, line, sizeof line, &overlong)) {
        if (overlong) {
            log_message("Configuration line longer than %d characters ignored: %.40s...\n",
                        CONFIG_LINE_SIZE - 1, line);
            continue;
        }
        strip_trailing(line);
        if (line[0] == '\0' || line[0] == '#')
            continue;
        if (!config_split_line(line, key, value))
            continue;
        int32_t flag = 0;
        if (config_parse_yesno(key, value, "config_hardware", &flag)) {
            if (flag && type != nullptr)
                *type |= 1;
            continue;
        }
        if (config_parse_yesno(key, value, "config_host", &flag)) {
            if (flag && type != nullptr)
                *type |= 2;
            continue;
        }
        if (full)
            config_parse_option(p, key, value, parse_type);
        else if (std::strcmp(key, "config_description") == 0)
            copy_bounded(p->config_description, 128, value);
    }
    if (type != nullptr && *type == 0)
        *type = 3;
    std::fclose(f);

    if (full) {
        apply_extra_params(p);
        expand_read_paths(p);
    }
    return 1;
}

int config_load_file(prefs_record *p, const char *filename, int *type)
{
    return config_read_file(p, filename, 1, type);
}

int config_read_description(const char *filename, char *description, int *type)
{
    prefs_record *temp = static_cast<prefs_record *>(xcalloc(1, sizeof(prefs_record)));
    int ok = config_read_file(temp, filename, 0, type);
    if (ok)
        copy_bounded(description, 128, temp->config_description);
    std::free(temp);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Writing

void config_write_line(FILE *f, const char *format, ...)
{
    char line[CONFIG_LINE_SIZE];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    if (n < 0)
        return;
    if (n >= CONFIG_LINE_SIZE) {
        size_t flen = std::strlen(format);
        if (flen > 0 && format[flen - 1] == '\n')
            line[CONFIG_LINE_SIZE - 2] = '\n';
        log_message("Configuration line of %d characters cut to %d: %.40s...\n", n,
                    CONFIG_LINE_SIZE - 1, line);
    }
    std::fputs(line, f);
}

static const char *truth(int32_t flag)
{
    return flag ? "true" : "false";
}

static const char *yes_no(int32_t flag)
{
    return flag ? "yes" : "no";
}

static void write_home_path(FILE *f, const char *key, const char *path)
{
    const char *home = home_directory();
    char *text = home ? substitute_path_prefix(home, "~", path) : xstrdup(path);
    config_write_line(f, "%s=%s\n", key, text);
    std::free(text);
}

static void write_prefixed(FILE *f, const char *key, const char *prefix, const char *path)
{
    char *text = substitute_path_prefix(prefix, FILE_PATH_TOKEN, path);
    config_write_line(f, "%s=%s\n", key, text);
    std::free(text);
}

static void write_game_port(FILE *f, const char *key, int32_t port)
{
    if (port >= 0 && port < 100)
        config_write_line(f, "%s=kbd%d\n", key, port + 1);
    else if (port >= 100 && port < 200)
        config_write_line(f, "%s=joy%d\n", key, port - 100);
    else if (port == 200)
        config_write_line(f, "%s=mouse\n", key);
    else if (port > 200 && port < 300)
        config_write_line(f, "%s=mouse%d\n", key, port - 200);
    else
        config_write_line(f, "%s=none\n", key);
}

void config_write_all_keys(FILE *f, const prefs_record *p, int type)
{
    config_write_line(f, "config_description=%s\n", p->config_description);
    config_write_line(f, "config_hardware=%s\n", truth(type & 1));
    config_write_line(f, "config_host=%s\n", truth(type & 2));
    if (p->config_info[0] != '\0')
        config_write_line(f, "config_info=%s\n", p->config_info);
    config_write_line(f, "config_version=%d.%d.%d\n", 0, 8, 29);

    for (const config_line *node = p->config_lines; node != nullptr; node = node->next)
        if (node->unknown)
            config_write_line(f, "%s=%s\n", node->key, node->value ? node->value : "");

    write_home_path(f, "amiga.rom_path", p->rom_path);
    write_home_path(f, "amiga.floppy_path", p->floppy_path);
    write_home_path(f, "amiga.hardfile_path", p->hardfile_path);
    write_home_path(f, "amiga.savestate_path", p->savestate_path);
    config_write_line(f, "amiga.cpu_idle=%d\n", p->cpu_idle);

    tb_save_options(f, p);
    host_save_options(f, p);
    host_graphics.save_options(f, p);
    host_sound.save(f, p);

    config_write_line(f, "use_gui=%s\n", name_table_at(config_names.gui_names, p->use_gui));
    config_write_line(f, "use_debugger=%s\n", truth(p->use_debugger));

    write_prefixed(f, "kickstart_rom_file", p->rom_path, p->kickstart_rom_file);
    write_prefixed(f, "kickstart_ext_rom_file", p->rom_path, p->kickstart_ext_rom_file);
    write_prefixed(f, "kickstart_key_file", p->rom_path, p->kickstart_key_file);
    write_prefixed(f, "flash_file", p->rom_path, p->flash_file);
    write_prefixed(f, "cart_file", p->rom_path, p->cart_file);
    config_write_line(f, "kickshifter=%s\n", truth(p->kickshifter));

    for (int i = 0; i < 4; i++) {
        char key[16];
        std::snprintf(key, sizeof key, "floppy%d", i);
        write_prefixed(f, key, p->floppy_path, p->floppy[i]);
        config_write_line(f, "floppy%dtype=%d\n", i, p->floppy_type[i]);
    }
    for (int i = 0; i < 20; i++)
        if (p->diskimage[i][0] != '\0')
            config_write_line(f, "diskimage%d=%s\n", i, p->diskimage[i]);

    config_write_line(f, "nr_floppies=%d\n", p->nr_floppies);
    config_write_line(f, "floppy_speed=%d\n", p->floppy_speed);
    config_write_line(f, "parallel_on_demand=%s\n", truth(p->parallel_on_demand));
    config_write_line(f, "serial_on_demand=%s\n", truth(p->serial_on_demand));
    config_write_line(f, "serial_hardware_ctsrts=%s\n", truth(p->serial_hardware_ctsrts));
    config_write_line(f, "serial_direct=%s\n", truth(p->serial_direct));
    config_write_line(f, "scsi=%s\n", truth(p->scsi));
    config_write_line(f, "scsi_device=%s\n", p->scsi_device);

    config_write_line(f, "sound_output=%s\n", name_table_at(config_names.sound_output_names, p->sound_output));
    config_write_line(f, "sound_bits=%d\n", p->sound_bits);
    config_write_line(f, "sound_channels=%s\n",
                      name_table_at(config_names.sound_channel_names, p->sound_channels));
    config_write_line(f, "sound_stereo_separation=%d\n", p->sound_stereo_separation);
    config_write_line(f, "sound_stereo_mixing_delay=%d\n",
                      p->sound_stereo_mixing_delay < 0 ? 0 : p->sound_stereo_mixing_delay);
    config_write_line(f, "sound_frequency=%d\n", p->sound_frequency);
    config_write_line(f, "sound_interpol=%s\n", name_table_at(config_names.interpol_names, p->sound_interpol));
    config_write_line(f, "sound_adjust=%d\n", p->sound_adjust);
    config_write_line(f, "sound_volume=%d\n", p->sound_volume);
    config_write_line(f, "sound_latency=%d\n", p->sound_latency);

    write_game_port(f, "joyport0", p->joyport0);
    write_game_port(f, "joyport1", p->joyport1);

    config_write_line(f, "bsdsocket_emu=%s\n", truth(p->bsdsocket_emu));
    config_write_line(f, "synchronize_clock=%s\n", yes_no(p->synchronize_clock));
    config_write_line(f, "maprom=0x%x\n", p->maprom);
    config_write_line(f, "gfx_framerate=%d\n", p->gfx_framerate);
    config_write_line(f, "gfx_width=%d\n", p->gfx_width_windowed);
    config_write_line(f, "gfx_height=%d\n", p->gfx_height_windowed);
    config_write_line(f, "gfx_width_windowed=%d\n", p->gfx_width_windowed);
    config_write_line(f, "gfx_height_windowed=%d\n", p->gfx_height_windowed);
    config_write_line(f, "gfx_width_fullscreen=%d\n", p->gfx_width_fullscreen);
    config_write_line(f, "gfx_height_fullscreen=%d\n", p->gfx_height_fullscreen);
    config_write_line(f, "gfx_refreshrate=%d\n", p->gfx_refreshrate);
    config_write_line(f, "gfx_vsync=%s\n", truth(p->gfx_vsync));
    config_write_line(f, "gfx_lores=%s\n", truth(p->gfx_lores));
    config_write_line(f, "gfx_linemode=%s\n", name_table_at(config_names.linemode_names, p->gfx_linemode));
    config_write_line(f, "gfx_correct_aspect=%s\n", truth(p->gfx_correct_aspect));
    config_write_line(f, "gfx_fullscreen_amiga=%s\n", truth(p->gfx_fullscreen_amiga));
    config_write_line(f, "gfx_fullscreen_picasso=%s\n", truth(p->gfx_fullscreen_picasso));
    config_write_line(f, "gfx_center_horizontal=%s\n",
                      name_table_at(config_names.centering_names, p->gfx_center_horizontal));
    config_write_line(f, "gfx_center_vertical=%s\n",
                      name_table_at(config_names.centering_names, p->gfx_center_vertical));
    config_write_line(f, "gfx_colour_mode=%s\n",
                      name_table_at(config_names.colour_mode_names, p->gfx_colour_mode));
    config_write_line(f, "immediate_blits=%s\n", truth(p->immediate_blits));
    config_write_line(f, "ntsc=%s\n", truth(p->ntsc));
    config_write_line(f, "hide_cursor=%s\n", truth(p->hide_cursor));
    config_write_line(f, "show_leds=%s\n", truth(p->show_leds));
    config_write_line(f, "keyboard_leds=numlock:%s,capslock:%s,scrolllock:%s\n",
                      name_table_at(config_names.led_names, p->keyboard_leds[0]),
                      name_table_at(config_names.led_names, p->keyboard_leds[1]),
                      name_table_at(config_names.led_names, p->keyboard_leds[2]));

    const char *chipset = "ocs";
    if (p->chipset & 4)
        chipset = "aga";
    else if ((p->chipset & 3) == 3)
        chipset = "ecs";
    else if (p->chipset & 1)
        chipset = "ecs_agnus";
    else if (p->chipset & 2)
        chipset = "ecs_denise";
    config_write_line(f, "chipset=%s\n", chipset);

    config_write_line(f, "collision_level=%s\n", name_table_at(config_names.collision_names, p->collision_level));
    config_write_line(f, "fastmem_size=%d\n", static_cast<int>(p->fastmem_size / 0x100000));
    config_write_line(f, "a3000mem_size=%d\n", static_cast<int>(p->a3000mem_size / 0x100000));
    config_write_line(f, "z3mem_size=%d\n", static_cast<int>(p->z3mem_size / 0x100000));
    config_write_line(f, "bogomem_size=%d\n", static_cast<int>(p->bogomem_size / 0x40000));
    config_write_line(f, "gfxcard_size=%d\n", static_cast<int>(p->gfxcard_size / 0x100000));
    config_write_line(f, "chipmem_size=%d\n",
                      p->chipmem_size == 0x40000 ? 0 : static_cast<int>(p->chipmem_size / 0x80000));

    if (p->cpu_speed == -1)
        config_write_line(f, "cpu_speed=max\n");
    else if (p->cpu_speed < 1)
        config_write_line(f, "cpu_speed=real\n");
    else
        config_write_line(f, "finegrain_cpu_speed=%d\n", p->cpu_speed);
    int cpu_index = -1;
    if (p->cpu_type >= 0 && p->cpu_type <= 6)
        cpu_index = p->cpu_type * 2 + (p->cpu_24bit_addressing ? 0 : 1);
    config_write_line(f, "cpu_type=%s\n", name_table_at(config_names.cpu_type_names, cpu_index));
    config_write_line(f, "cpu_compatible=%s\n", truth(p->cpu_compatible));
    config_write_line(f, "cpu_cycle_exact=%s\n", truth(p->cpu_cycle_exact));
    config_write_line(f, "blitter_cycle_exact=%s\n", truth(p->blitter_cycle_exact));
    config_write_line(f, "log_illegal_mem=%s\n", truth(p->log_illegal_mem));
    config_write_line(f, "catweasel_io=0x%x\n", static_cast<unsigned>(p->catweasel_io));

    const char *lang = p->kbd_lang >= 0 && p->kbd_lang <= 6 ? config_names.kbd_lang_names[p->kbd_lang] : "FOO";
    config_write_line(f, "kbd_lang=%s\n", lang);

    config_write_line(f, "state_replay=%s\n", yes_no(p->state_replay));
    config_write_line(f, "state_replay_rate=%d\n", p->state_replay_rate);
    config_write_line(f, "state_replay_buffer=%d\n", p->state_replay_buffer);

    units_write_config(current_prefs.mount_table, FILE_PATH_TOKEN, p->hardfile_path, f);

    if (p->filesys_no_fsdb)
        config_write_line(f, "filesys_no_fsdb=true\n");

    input_save_config(const_cast<prefs_record *>(p), f);
}

// Creates a new file beside path (same folder, so that it can be renamed over path) with
// the permissions of path when it exists. Answers the stream and its name, or null.
static FILE *create_beside(const char *path, std::string *temp_name)
{
    struct stat old_st;
    bool have_old = stat(path, &old_st) == 0 && S_ISREG(old_st.st_mode);
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        *temp_name = std::string(path) + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd = open(temp_name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return nullptr;
        if (have_old)
            fchmod(fd, old_st.st_mode & 07777);
        FILE *f = fdopen(fd, "w");
        if (f == nullptr) {
            close(fd);
            unlink(temp_name->c_str());
        }
        return f;
    }
    return nullptr;
}

int config_save_file(const prefs_record *p, const char *filename, int type)
{
    log_message("save config '%s'\n", filename);
    // A link is followed, so that the file it names is replaced, not the link.
    char *resolved = realpath(filename, nullptr);
    std::string target = resolved != nullptr ? resolved : filename;
    std::free(resolved);
    // The whole configuration goes to a new file that replaces the old one only once every
    // write, the flush and the close have succeeded: a failed or interrupted save leaves the
    // old configuration as it was.
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        log_message("Cannot save the configuration to '%s': not a regular file\n", filename);
        return 0;
    }
    std::string temp;
    FILE *f = create_beside(target.c_str(), &temp);
    if (f == nullptr) {
        log_message("Cannot save the configuration to '%s': %s\n", filename, std::strerror(errno));
        return 0;
    }
    errno = 0;
    config_write_all_keys(f, p, type == 0 ? 3 : type);
    int error = 0;
    if (std::fflush(f) != 0 || std::ferror(f))
        error = errno != 0 ? errno : EIO;
    else if (fsync(fileno(f)) != 0)
        error = errno;
    if (std::fclose(f) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(temp.c_str());
        log_message("Cannot save the configuration to '%s': %s\n", filename, std::strerror(error));
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The guest's lookup of a configuration line by key

uint32_t config_lookup_for_guest(uint32_t mode, uint32_t name, uint32_t destination, uint32_t size)
{
    if (mode != 0)
        return 0;
    char key[CONFIG_LINE_SIZE];
    size_t n = 0;
    while (n < CONFIG_LINE_SIZE - 1) {
        uint8_t c = static_cast<uint8_t>(get_byte(name + static_cast<uint32_t>(n)));
        if (c == 0)
            break;
        key[n++] = static_cast<char>(c);
    }
    key[n] = '\0';
    if (n == 0)
        return 0;
    const config_line *node = current_prefs.config_lines;
    while (node != nullptr && strcasecmp(node->key, key) != 0)
        node = node->next;
    if (node == nullptr)
        return 0;
    if (size == 0)
        return destination;
    const char *value = node->value ? node->value : "";
    size_t len = std::strlen(value) + 1;
    for (uint32_t i = 0; i < size && i < len; i++)
        put_byte(destination + i, static_cast<uint8_t>(value[i]));
    return destination;
}
