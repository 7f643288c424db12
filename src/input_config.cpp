// The "input." keys of configuration files: the input settings and the mappings of
// configurations 1-4.
// Entry points: input_parse_option (reading a key), input_save_config (writing the keys),
// input_reset_counters (before a file is read).
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cfgfile.h"
#include "input_mappings.h"
#include "inputdevice.h"
#include "log.h"
#include "missing.h"
#include "options.h"
#include <string>
#include <strings.h>

namespace {
// The joysticks and mice of configurations 1-4 whose first key has been read (which empties
// the mapping), since the last input_reset_counters.
struct input_config_state {
    uint8_t device_seen_joystick[4][INPUT_DEVICES];
    uint8_t device_seen_mouse[4][INPUT_DEVICES];
};
input_config_state config_keys;
}

void input_reset_counters(prefs_record *)
{
    std::memset(config_keys.device_seen_joystick, 0, sizeof config_keys.device_seen_joystick);
    std::memset(config_keys.device_seen_mouse, 0, sizeof config_keys.device_seen_mouse);
}

// The number a text begins with (white space, an optional sign, decimal digits), 0 when it
// has none; values beyond the int range are held at its ends.
static int num(const char *text)
{
    long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    return v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// Copies the text up to the next "." or "," into out and moves past that separator; false
// when nothing is left.
static bool next_token(const char *&p, char *out, size_t size)
{
    if (*p == '\0')
        return false;
    size_t n = std::strcspn(p, ".,");
    size_t kept = n < size ? n : size - 1;
    std::memcpy(out, p, kept);
    out[kept] = '\0';
    p += n;
    if (*p != '\0')
        p++;
    return true;
}

static void skip_token(const char *&p)
{
    p += std::strcspn(p, ".,");
    if (*p != '\0')
        p++;
}

// The settings, in the order they are written.
struct input_setting {
    const char *name;
    int32_t prefs_record::*field;
    int low, high;
};
static const input_setting settings[] = {
    {"config", &prefs_record::input_config, 0, INPUT_CONFIGS - 1},
    {"joymouse_speed_analog", &prefs_record::input_joymouse_speed_analog, INT_MIN, INT_MAX},
    {"joymouse_speed_digital", &prefs_record::input_joymouse_speed_digital, INT_MIN, INT_MAX},
    {"joymouse_deadzone", &prefs_record::input_joymouse_deadzone, 0, 99},
    {"joystick_deadzone", &prefs_record::input_joystick_deadzone, 0, 99},
    {"mouse_speed", &prefs_record::input_mouse_speed, INT_MIN, INT_MAX},
    {"autofire", &prefs_record::input_autofire, INT_MIN, INT_MAX},
};

// Whether a mapping entry's kind of widget may raise the event.
static bool item_allowed(int kind, bool axis, int event)
{
    uint32_t allow = input_event_table[event].allow;
    if (kind == INPUT_KIND_KEYBOARD)
        return (allow & ALLOW_ON_KEY) != 0;
    if (kind == INPUT_KIND_JOYSTICK)
        return (allow & (axis ? ALLOW_JOY_AXIS : ALLOW_JOY_BUTTON)) != 0;
    return (allow & (axis ? ALLOW_MOUSE_AXIS : ALLOW_MOUSE_BUTTON)) != 0;
}

// Reads a mapping value, item by item, into the entry's slots.
static void parse_mapping_value(const char *key, input_device_map *m, int entry, int kind, bool axis,
                                const char *value)
{
    const char *p = value;
    char name[CONFIG_LINE_SIZE];
    for (int slot = 0; slot < INPUT_MAP_SLOTS && *p != '\0'; slot++) {
        // An item is a name, then a dot and its flags; one that ends at a comma (such as
        // "NULL") has no flags, and the next item follows.
        size_t n = std::strcspn(p, ".,");
        bool has_flags = p[n] == '.';
        next_token(p, name, sizeof name);
        int flags = 0;
        if (has_flags) {
            flags = num(p);
            skip_token(p);
        }
        int event = input_event_by_name(name);
        const char *custom = "";
        size_t len = std::strlen(name);
        if (event == 0) {
            if (len < 3 || name[0] != '\'' || name[len - 1] != '\'')
                continue;
            if (len - 2 >= static_cast<size_t>(INPUT_CUSTOM_SIZE)) {
                log_message("Option `%s': custom text longer than %d characters ignored\n", key,
                            INPUT_CUSTOM_SIZE - 1);
                continue;
            }
            name[len - 1] = '\0';
            custom = name + 1;
        }
        if (!item_allowed(kind, axis, event))
            continue;
        m->events[entry][slot] = static_cast<int16_t>(event);
        m->flags[entry][slot] = static_cast<uint16_t>(flags);
        copy_bounded(m->custom[entry][slot], INPUT_CUSTOM_SIZE, custom);
    }
}

static void out_of_range(const char *key, const char *what)
{
    log_message("Option `%s' names %s out of range; ignored\n", key, what);
}

int input_parse_option(prefs_record *p, const char *key, const char *value)
{
    const char *rest = key + 6;
    char token[CONFIG_LINE_SIZE];
    if (!next_token(rest, token, sizeof token))
        return 0;
    for (const input_setting &s : settings) {
        if (strcasecmp(token, s.name) != 0)
            continue;
        int v = num(value);
        if (v < s.low || v > s.high)
            log_message("Option `%s' is out of range: %s\n", key, value);
        else
            p->*s.field = v;
        return 1;
    }
    // A mapping key: configuration, kind, device, then the widget.
    if (!std::isdigit(static_cast<unsigned char>(token[0])) && token[0] != '-' && token[0] != '+')
        return 0;
    int conf = num(token);
    if (conf < 1 || conf > 4) {
        out_of_range(key, "a configuration");
        return 0;
    }
    int kind;
    if (std::strncmp(rest, "mouse.", 6) == 0) {
        kind = INPUT_KIND_MOUSE;
        rest += 6;
    } else if (std::strncmp(rest, "joystick.", 9) == 0) {
        kind = INPUT_KIND_JOYSTICK;
        rest += 9;
    } else if (std::strncmp(rest, "keyboard.", 9) == 0) {
        kind = INPUT_KIND_KEYBOARD;
        rest += 9;
    } else {
        return 0;
    }
    int dev = num(rest);
    skip_token(rest);
    if (dev < 0 || dev >= INPUT_DEVICES) {
        out_of_range(key, "a device");
        return 0;
    }
    input_device_map *m = &prefs_maps(p, kind, conf)[dev];
    // The rest of the key is read whole first, so that a key that is ignored changes nothing.
    if (!next_token(rest, token, sizeof token))
        return 0;
    enum { SWITCH, KEY, WIDGET } target;
    int entry = 0;
    bool axis = false;
    if (std::strcmp(token, "disabled") == 0) {
        target = SWITCH;
    } else if (kind == INPUT_KIND_KEYBOARD) {
        if (!next_token(rest, token, sizeof token))
            return 0;
        int code = num(token);
        while (entry < INPUT_MAP_ENTRIES && m->key_codes[entry][0] >= 0 && m->key_codes[entry][0] != code)
            entry++;
        if (entry == INPUT_MAP_ENTRIES || m->key_codes[entry][0] < 0 || code < 0)
            return 0;
        target = KEY;
    } else {
        if (std::strcmp(token, "axis") == 0)
            axis = true;
        else if (std::strcmp(token, "button") != 0)
            return 0;
        if (!next_token(rest, token, sizeof token))
            return 0;
        int widget = num(token);
        if (widget < 0 || widget > 31) {
            out_of_range(key, axis ? "an axis" : "a button");
            return 0;
        }
        entry = axis ? widget + 32 : widget;
        target = WIDGET;
    }
    // The first key of a joystick or mouse empties its mapping.
    if (kind != INPUT_KIND_KEYBOARD) {
        uint8_t &seen = (kind == INPUT_KIND_JOYSTICK ? config_keys.device_seen_joystick
                                                     : config_keys.device_seen_mouse)[conf - 1][dev];
        if (!seen) {
            std::memset(static_cast<void *>(m), 0, sizeof *m);
            m->enabled = 1;
            seen = 1;
        }
    }
    if (target == SWITCH) {
        m->enabled = num(value) == 0;
        return 1;
    }
    if (target == KEY) {
        // The line gives the whole entry: an empty value clears it, "NULL" leaves a slot empty.
        for (int s = 0; s < INPUT_MAP_SLOTS; s++)
            clear_map_slot(m, entry, s);
    }
    parse_mapping_value(key, m, entry, kind, axis, value);
    return 1;
}

// ---- Writing ----
// The list of one entry: "confname.flags" or "'text'.flags" per slot, "NULL" for an empty
// slot before a later filled one.
static std::string entry_list(const input_device_map &m, int entry)
{
    std::string out;
    for (int s = 0; s < INPUT_MAP_SLOTS; s++) {
        char item[INPUT_CUSTOM_SIZE + 64];
        const input_event_def *r = input_event_record(m.events[entry][s]);
        if (m.custom[entry][s][0] != '\0') {
            std::snprintf(item, sizeof item, "'%s'.%u", m.custom[entry][s], m.flags[entry][s]);
        } else if (r != nullptr && r->confname != nullptr) {
            std::snprintf(item, sizeof item, "%s.%u", r->confname, m.flags[entry][s]);
        } else {
            bool later = false;
            for (int t = s + 1; t < INPUT_MAP_SLOTS; t++)
                later |= input_event_record(m.events[entry][t]) != nullptr || m.custom[entry][t][0] != '\0';
            if (!later)
                break;
            std::snprintf(item, sizeof item, "NULL");
        }
        if (!out.empty())
            out += ",";
        out += item;
    }
    return out;
}

static bool slot_used(const input_device_map &m, int e, int s)
{
    return input_event_record(m.events[e][s]) != nullptr || m.custom[e][s][0] != '\0';
}

static bool same_mapping(const input_device_map &a, const input_device_map &b)
{
    if (a.enabled != b.enabled)
        return false;
    for (int e = 0; e < INPUT_MAP_ENTRIES; e++)
        for (int s = 0; s < INPUT_MAP_SLOTS; s++)
            if (a.events[e][s] != b.events[e][s] || a.flags[e][s] != b.flags[e][s] ||
                std::strcmp(a.custom[e][s], b.custom[e][s]) != 0)
                return false;
    return true;
}

// A joystick or mouse is written when it maps anything, and also when it differs from its
// default (being enabled or disabled, or emptied), so that reading it back gives it again.
static void save_pointing_device(FILE *f, int conf, const char *kind, int dev, const input_device_map &m,
                                 const input_device_map &fallback)
{
    bool used = false;
    for (int e = 0; e < 64 && !used; e++)
        for (int s = 0; s < INPUT_MAP_SLOTS; s++)
            used |= slot_used(m, e, s);
    if (!used && same_mapping(m, fallback))
        return;
    config_write_line(f, "input.%d.%s.%d.disabled=%d\n", conf, kind, dev, m.enabled ? 0 : 1);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%s.%d.axis.", kind, dev);
    for (int a = 0; a < 32; a++) {
        std::string list = entry_list(m, 32 + a);
        if (!list.empty())
            config_write_line(f, "input.%d.%s%d=%s\n", conf, prefix, a, list.c_str());
    }
    std::snprintf(prefix, sizeof prefix, "%s.%d.button.", kind, dev);
    for (int b = 0; b < 32; b++) {
        std::string list = entry_list(m, b);
        if (!list.empty())
            config_write_line(f, "input.%d.%s%d=%s\n", conf, prefix, b, list.c_str());
    }
}

// A keyboard entry is written unless it holds what the defaults give its key.
static void save_keyboard(FILE *f, int conf, int dev, const input_device_map &m)
{
    for (int e = 0; e < INPUT_MAP_ENTRIES && m.key_codes[e][0] >= 0; e++) {
        int code = m.key_codes[e][0];
        int16_t fallback[INPUT_MAP_SLOTS];
        default_key_events(code, fallback);
        bool is_default = true;
        for (int s = 0; s < INPUT_MAP_SLOTS; s++)
            is_default &= m.events[e][s] == fallback[s] && m.flags[e][s] == 0 && m.custom[e][s][0] == '\0';
        if (is_default)
            continue;
        char name[64];
        std::snprintf(name, sizeof name, "keyboard.%d.button.%d", dev, code);
        config_write_line(f, "input.%d.%s=%s\n", conf, name, entry_list(m, e).c_str());
    }
}

void input_save_config(prefs_record *p, FILE *f)
{
    for (const input_setting &s : settings)
        config_write_line(f, "input.%s=%d\n", s.name, p->*s.field);
    auto *defaults = static_cast<input_device_map *>(xcalloc(2 * INPUT_DEVICES, sizeof(input_device_map)));
    build_default_maps(INPUT_KIND_JOYSTICK, defaults);
    build_default_maps(INPUT_KIND_MOUSE, defaults + INPUT_DEVICES);
    for (int conf = 1; conf < INPUT_CONFIGS; conf++) {
        for (int d = 0; d < INPUT_DEVICES; d++)
            save_pointing_device(f, conf, "joystick", d, p->joystick_maps[conf][d], defaults[d]);
        for (int d = 0; d < INPUT_DEVICES; d++)
            save_pointing_device(f, conf, "mouse", d, p->mouse_maps[conf][d], defaults[INPUT_DEVICES + d]);
        if (input_drivers.raw_keymap != nullptr)
            for (int d = 0; d < INPUT_DEVICES; d++)
                save_keyboard(f, conf, d, p->keyboard_maps[conf][d]);
    }
    std::free(defaults);
}
