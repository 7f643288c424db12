// Input mappings: the configurations of the preferences, their defaults, copying and port
// swapping, applying the configuration in force, and the mapping editor's interface.
// Entry points: input_apply_config and input_copy_settings (the configuration in force),
// input_default_mappings, input_copy_config_slot and input_swap_device_ports (editing the
// preferences' configurations), input_set_config_dirty and input_take_config_dirty, the
// mapping editor's input_widget_to_map_index, input_map_widget_by_name,
// input_next_event_for_widget and input_mapping_name.
#include <cstdio>
#include <cstring>

#include "akiko.h"
#include "inputdevice.h"
#include "input_mappings.h"
#include "host_drivers.h"
#include "keybuf.h"
#include "log.h"
#include "options.h"

// Turns the preferences into the maps in force. input_apply_config points the selected maps
// straight into the given preferences record, rebuilds configuration 0 from the port settings,
// then scans the maps to find which devices are in use and what the ports carry.
// input_map_widget_by_name writes through the same pointers, so an edit changes that record in
// place, and the record must outlive its use. Stored events are indexes into input_event_table,
// where 0 means no event and a null name ends the searches. Defaults are built once for
// configuration 0 and copied to the others.
input_mapping_state input_maps;
// Presses run a widget's slots 0 to 3, releases 3 to 0.
const int slot_order[8] = {0, 1, 2, 3, 3, 2, 1, 0};

const input_event_def *input_event_record(int event)
{
    return event > 0 && event < INPUT_EVENT_COUNT ? &input_event_table[event] : nullptr;
}

void clear_map_slot(input_device_map *m, int entry, int slot)
{
    m->events[entry][slot] = 0;
    m->flags[entry][slot] = 0;
    m->custom[entry][slot][0] = '\0';
}

static void set_slot(input_device_map *m, int entry, int slot, const char *confname)
{
    m->events[entry][slot] = static_cast<int16_t>(input_event_by_name(confname));
}

// An unknown kind, such as the -1 of an invalid flat number, gives null; input_swap_device_ports
// depends on this.
input_device_map *prefs_maps(prefs_record *p, int kind, int config)
{
    if (config < 0 || config >= INPUT_CONFIGS)
        return nullptr;
    if (kind == INPUT_KIND_JOYSTICK)
        return p->joystick_maps[config];
    if (kind == INPUT_KIND_MOUSE)
        return p->mouse_maps[config];
    return kind == INPUT_KIND_KEYBOARD ? p->keyboard_maps[config] : nullptr;
}

// ---- Defaults ----
int default_key_events(int code, int16_t events[INPUT_MAP_SLOTS])
{
    for (int s = 0; s < INPUT_MAP_SLOTS; s++)
        events[s] = 0;
    if (input_drivers.raw_keymap == nullptr)
        return 1;
    int filled = 0;
    // The table holds pairs of key code and event, ended by a negative code. A code may occur more
    // than once: the pairs 30,5 and 30,9 put events 5 and 9 into slots 0 and 1 for code 30.
    for (const int32_t *pair = input_drivers.raw_keymap; pair[0] >= 0; pair += 2) {
        if (pair[0] != code || pair[1] <= 0)
            continue;
        if (filled == INPUT_MAP_SLOTS)
            return 0;
        events[filled++] = static_cast<int16_t>(pair[1]);
    }
    return 1;
}

void build_default_maps(int kind, input_device_map maps[INPUT_DEVICES])
{
    // Clearing first leaves the maps disabled and without events, so the host functions start from
    // empty ones.
    for (int d = 0; d < INPUT_DEVICES; d++)
        std::memset(static_cast<void *>(&maps[d]), 0, sizeof maps[d]);
    if (kind == INPUT_KIND_MOUSE) {
        host_input.default_mouse_mapping(&maps[0]);
        return;
    }
    if (kind == INPUT_KIND_JOYSTICK) {
        host_input.default_joystick_mapping(maps);
        return;
    }
    // Keyboards list no keys unless the host keyboard has default bindings.
    for (int d = 0; d < INPUT_DEVICES; d++)
        for (int e = 0; e < INPUT_MAP_ENTRIES; e++)
            maps[d].key_codes[e][0] = -1;
    if (input_drivers.raw_keymap == nullptr || input_driver_device_count(INPUT_KIND_KEYBOARD) <= 0)
        return;
    input_device_map &k = maps[0];
    k.enabled = 1;
    int widgets = input_drivers.active_keyboard_driver.widget_count(0);
    for (int w = 0; w < widgets && w < INPUT_MAP_ENTRIES; w++) {
        // If the driver leaves the code unset, this preset narrows to -1, the end mark of the key
        // list.
        uint32_t code = 0xFFFFFFFFu;
        input_drivers.active_keyboard_driver.widget_type(0, w, nullptr, &code);
        k.key_codes[w][0] = static_cast<int16_t>(code);
        if (!default_key_events(k.key_codes[w][0], k.events[w])) {
            log_message("corrupt default keyboard mappings\n");
            return;
        }
    }
}

void input_default_mappings(prefs_record *p)
{
    // The default builders ask the active drivers for counts and widgets, so the drivers must be
    // in place first.
    input_install_drivers();
    p->input_joymouse_speed_analog = 20;
    p->input_joystick_deadzone = 33;
    p->input_mouse_speed = 100;
    p->input_autofire = 10;
    p->input_joymouse_deadzone = 33;
    p->input_joymouse_speed_digital = 10;
    for (int kind = 0; kind < 3; kind++) {
        build_default_maps(kind, prefs_maps(p, kind, 0));
        for (int c = 1; c < INPUT_CONFIGS; c++)
            std::memcpy(static_cast<void *>(prefs_maps(p, kind, c)), prefs_maps(p, kind, 0),
                        sizeof(input_device_map) * INPUT_DEVICES);
    }
}

// ---- Applying a configuration ----
// What a mouse or joystick gets for a game port: (entry, slot, event) triples.
struct port_binding {
    int entry, slot;
    const char *event;
};
// Entries from 32 up are axes, lower ones buttons. Buttons 3 and 4 use two slots each: with slots
// run in rising order on a press, Alt goes down before the cursor key, and on release it comes up
// after it.
static const port_binding mouse_port0[] = {
    {32, 0, "MOUSE1_HORIZ"},     {33, 0, "MOUSE1_VERT"},     {34, 0, "MOUSE1_WHEEL"},
    {0, 0, "JOY1_FIRE_BUTTON"},  {1, 0, "JOY1_2ND_BUTTON"},  {2, 0, "JOY1_3RD_BUTTON"},
    {3, 0, "KEY_ALT_LEFT"},      {3, 1, "KEY_CURSOR_LEFT"},  {4, 0, "KEY_ALT_LEFT"},
    {4, 1, "KEY_CURSOR_RIGHT"},  {0, 0, nullptr}};
static const port_binding mouse_port1[] = {
    {32, 0, "MOUSE2_HORIZ"},     {33, 0, "MOUSE2_VERT"},     {0, 0, "JOY2_FIRE_BUTTON"},
    {1, 0, "JOY2_2ND_BUTTON"},   {2, 0, "JOY2_3RD_BUTTON"},  {0, 0, nullptr}};
static const port_binding joystick_port0[] = {
    {32, 0, "JOY1_HORIZ"},       {33, 0, "JOY1_VERT"},       {0, 0, "JOY1_FIRE_BUTTON"},
    {1, 0, "JOY1_2ND_BUTTON"},   {2, 0, "JOY1_3RD_BUTTON"},  {0, 0, nullptr}};
static const port_binding joystick_port1[] = {
    {32, 0, "JOY2_HORIZ"},       {33, 0, "JOY2_VERT"},       {0, 0, "JOY2_FIRE_BUTTON"},
    {1, 0, "JOY2_2ND_BUTTON"},   {2, 0, "JOY2_3RD_BUTTON"},  {0, 0, nullptr}};
// With the CD32 chip, port 2's joystick is a CD32 pad.
static const port_binding cd32_pad_port1[] = {
    {32, 0, "JOY2_HORIZ"},       {33, 0, "JOY2_VERT"},       {0, 0, "JOY2_CD32_RED"},
    {1, 0, "JOY2_CD32_BLUE"},    {2, 0, "JOY2_CD32_YELLOW"}, {3, 0, "JOY2_CD32_GREEN"},
    {4, 0, "JOY2_CD32_FFW"},     {5, 0, "JOY2_CD32_RWD"},    {6, 0, "JOY2_CD32_PLAY"},
    {0, 0, nullptr}};

// Entries not in the list keep what they hold, so a map needs clearing beforehand if old bindings
// must go.
static void bind(input_device_map *m, const port_binding *b)
{
    for (; b->event != nullptr; b++)
        set_slot(m, b->entry, b->slot, b->event);
    m->enabled = 1;
}

static void give_joystick_port1(input_device_map *m)
{
    bind(m, cd32_present ? cd32_pad_port1 : joystick_port1);
}

static int lowest_free(const bool taken[INPUT_DEVICES])
{
    for (int j = 0; j < INPUT_DEVICES; j++)
        if (!taken[j])
            return j;
    return -1;
}

// Configuration 0 from the two game-port settings.
static void build_port_configuration(prefs_record *p)
{
    input_maps.keyjoy_device[0] = input_maps.keyjoy_device[1] = -1;
    bool taken[INPUT_DEVICES] = {};
    input_device_map *joys = p->joystick_maps[0];
    input_device_map *mice = p->mouse_maps[0];
    // The joystick and mouse maps of configuration 0 are wiped whenever it is applied, so edits
    // made to them do not last; its keyboard maps are left alone.
    for (int d = 0; d < INPUT_DEVICES; d++) {
        std::memset(static_cast<void *>(&joys[d]), 0, sizeof joys[d]);
        std::memset(static_cast<void *>(&mice[d]), 0, sizeof mice[d]);
    }
    int m0 = input_port_mouse(0, p), m1 = input_port_mouse(1, p);
    int j0 = input_port_joystick(0, p), j1 = input_port_joystick(1, p);
    if (m0 >= 0 && m0 < INPUT_DEVICES)
        bind(&mice[m0], mouse_port0);
    if (m1 >= 0 && m1 < INPUT_DEVICES) {
        // If both ports name the same mouse, port 1 wins, and clearing removes port 0's extra
        // bindings, such as the wheel on entry 34.
        std::memset(static_cast<void *>(&mice[m1]), 0, sizeof mice[m1]);
        bind(&mice[m1], mouse_port1);
    }
    if (j1 >= 0 && j1 < INPUT_DEVICES) {
        taken[j1] = true;
        give_joystick_port1(&joys[j1]);
    }
    if (j0 >= 0 && j0 < INPUT_DEVICES) {
        taken[j0] = true;
        bind(&joys[j0], joystick_port0);
    }
    // A keyboard layout borrows the lowest joystick map that is not taken, which is why the real
    // joysticks are marked first. With joystick 0 on port 1 and a layout on port 0,
    // keyjoy_device[0] becomes 1. With no free map the port gets no binding.
    if (input_port_keyboard_layout(0, p) >= 0) {
        int j = lowest_free(taken);
        if (j >= 0) {
            input_maps.keyjoy_device[0] = j;
            taken[j] = true;
            bind(&joys[j], joystick_port0);
        }
    }
    if (input_port_keyboard_layout(1, p) >= 0) {
        int j = lowest_free(taken);
        if (j >= 0) {
            give_joystick_port1(&joys[j]);
            input_maps.keyjoy_device[1] = j;
        }
    }
}

// What the events of one mapping entry slot say about the ports.
static void note_event(int e)
{
    // These ranges are positions in input_event_table, so inserting or moving events there means
    // changing them here. Flags are set but not cleared; input_apply_config zeroes them before its
    // scan.
    if (e >= 26 && e <= 32)
        input_maps.cd32_pad[0] = 1;
    if (e >= 57 && e <= 63)
        input_maps.cd32_pad[1] = 1;
    if (e >= 65 && e <= 87)
        input_maps.parallel_joysticks_used = 1;
    if (e >= 2 && e <= 5)
        input_maps.mouse_on_port[0] = 1;
    if (e >= 34 && e <= 37)
        input_maps.mouse_on_port[1] = 1;
}

static bool note_entries(const input_device_map &m, int entries)
{
    bool used = false;
    // The scan does not stop at the first event found, because later ones may still set port
    // flags.
    for (int e = 0; e < entries; e++)
        for (int s = 0; s < INPUT_MAP_SLOTS; s++) {
            note_event(m.events[e][s]);
            used |= m.events[e][s] > 0;
        }
    return used;
}

void input_apply_config(prefs_record *p)
{
    // The pending port settings are taken over before p is read, so when p is the current
    // preferences the new ports are used below.
    if (current_prefs.joyport0 != pending_prefs.joyport0 || current_prefs.joyport1 != pending_prefs.joyport1) {
        current_prefs.joyport0 = pending_prefs.joyport0;
        current_prefs.joyport1 = pending_prefs.joyport1;
    }
    input_reset_ports();
    // An out-of-range number falls back to configuration 0 for this run; the stored setting is
    // unchanged.
    int c = p->input_config >= 0 && p->input_config < INPUT_CONFIGS ? p->input_config : 0;
    input_maps.selected_joystick_maps = p->joystick_maps[c];
    input_maps.selected_mouse_maps = p->mouse_maps[c];
    input_maps.selected_keyboard_maps = p->keyboard_maps[c];
    if (c == 0)
        build_port_configuration(p);
    keyjoy_setup();

    int joysticks = input_driver_device_count(INPUT_KIND_JOYSTICK);
    int mice = input_driver_device_count(INPUT_KIND_MOUSE);
    int keyboards = input_driver_device_count(INPUT_KIND_KEYBOARD);
    input_maps.cd32_pad[0] = input_maps.cd32_pad[1] = input_maps.mouse_on_port[0] = input_maps.mouse_on_port[1] = input_maps.parallel_joysticks_used = 0;
    for (int d = 0; d < INPUT_DEVICES; d++) {
        input_maps.joystick_in_use[d] = input_maps.mouse_in_use[d] = 0;
        // The 64 entries cover 32 buttons and 32 axes. An enabled map without an event does not
        // count as in use, so input_reacquire_all leaves its device released.
        if (input_maps.selected_joystick_maps[d].enabled && d < joysticks)
            input_maps.joystick_in_use[d] = note_entries(input_maps.selected_joystick_maps[d], 64);
        if (input_maps.selected_mouse_maps[d].enabled && d < mice)
            input_maps.mouse_in_use[d] = note_entries(input_maps.selected_mouse_maps[d], 64);
    }
    for (int k = 0; k < INPUT_DEVICES; k++) {
        input_maps.keyboard_in_use[k] = 0;
        const input_device_map &m = input_maps.selected_keyboard_maps[k];
        if (!m.enabled || k >= keyboards || m.key_codes[0][0] < 0)
            continue;
        // Unlike a joystick or mouse, a keyboard with listed keys is in use even when no key has
        // an event.
        input_maps.keyboard_in_use[k] = 1;
        int entries = 0;
        while (entries < INPUT_MAP_ENTRIES && m.key_codes[entries][0] >= 0)
            entries++;
        note_entries(m, entries);
    }
    // This comes after the scan, so port index 1 counts as a CD32 pad whichever events its maps
    // hold.
    if (current_prefs.input_config == 0 && cd32_present)
        input_maps.cd32_pad[1] = 1;
}

void input_copy_settings(prefs_record *to, const prefs_record *from)
{
    to->joyport0 = from->joyport0;
    to->joyport1 = from->joyport1;
    to->input_config = from->input_config;
    to->input_joymouse_speed_analog = from->input_joymouse_speed_analog;
    to->input_joymouse_deadzone = from->input_joymouse_deadzone;
    to->input_joystick_deadzone = from->input_joystick_deadzone;
    to->input_joymouse_speed_digital = from->input_joymouse_speed_digital;
    to->input_autofire = from->input_autofire;
    to->input_mouse_speed = from->input_mouse_speed;
    // Copying a record onto itself would hand memcpy overlapping memory, so such a call just
    // applies the settings again.
    if (to != from) {
        std::memcpy(static_cast<void *>(to->joystick_maps), from->joystick_maps, sizeof to->joystick_maps);
        std::memcpy(static_cast<void *>(to->mouse_maps), from->mouse_maps, sizeof to->mouse_maps);
        std::memcpy(static_cast<void *>(to->keyboard_maps), from->keyboard_maps, sizeof to->keyboard_maps);
    }
    input_apply_config(to);
}

void input_copy_config_slot(prefs_record *p, int from, int to, int flat)
{
    if (from == to || from < 0 || from >= INPUT_CONFIGS || to < 0 || to >= INPUT_CONFIGS)
        return;
    // A negative flat number copies the maps of all three kinds; a valid one copies the whole row
    // of its kind, not just that device.
    int kind = flat < 0 ? -1 : input_device_kind(flat);
    if (flat >= 0 && kind < 0)
        return;
    for (int k = 0; k < 3; k++)
        if (kind < 0 || kind == k)
            std::memcpy(static_cast<void *>(prefs_maps(p, k, to)), prefs_maps(p, k, from),
                        sizeof(input_device_map) * INPUT_DEVICES);
}

// The same event for the other game port (units 1 and 2) or parallel joystick (3 and 4).
static int port_twin(int event)
{
    const input_event_def *r = input_event_record(event);
    if (r == nullptr || r->unit == 0 || r->unit > 4)
        return event;
    // Units pair up as 1 with 2 and 3 with 4, so unit 3 looks for 4 and unit 2 for 1.
    uint32_t other = (r->unit == 1 || r->unit == 3) ? r->unit + 1 : r->unit - 1;
    for (int i = 1; i < INPUT_EVENT_COUNT && input_event_table[i].name != nullptr; i++) {
        const input_event_def &t = input_event_table[i];
        // A twin must agree in type, data and allow bits; without one the event stays as it was.
        if (t.unit == other && t.type == r->type && t.data == r->data && t.allow == r->allow)
            return i;
    }
    return event;
}

void input_swap_device_ports(prefs_record *p, int flat)
{
    int kind = input_device_kind(flat);
    int index = input_device_local_index(flat);
    // This is p's chosen configuration, which need not be the one in force. In configuration 0, a
    // joystick or mouse swap lasts until input_apply_config next rebuilds those maps.
    input_device_map *row = prefs_maps(p, kind, p->input_config);
    if (kind < 0 || index >= INPUT_DEVICES || row == nullptr)
        return;
    input_device_map &m = row[index];
    for (auto &entry : m.events)
        for (int16_t &e : entry)
            e = static_cast<int16_t>(port_twin(e));
}

void input_set_config_dirty() { input_maps.config_dirty = 1; }

int input_take_config_dirty()
{
    int v = input_maps.config_dirty;
    input_maps.config_dirty = 0;
    return v;
}

// ---- The mapping editor ----
// The display text of an event: its name, with the data for events any widget may raise.
static void display_text(int event, char *out, int size)
{
    const input_event_def &r = input_event_table[event];
    // input_map_widget_by_name finds events by comparing this text, so the format is part of the
    // lookup. Data 5 shows as (0x05). The test is for equality, so an event with further allow
    // bits shows its bare name.
    if (r.allow == ALLOW_ON_KEY)
        std::snprintf(out, size, "%s (0x%02X)", r.name, r.data);
    else
        std::snprintf(out, size, "%s", r.name);
}

// The widget's slot in the selected mapping: the map and entry, or null.
static input_device_map *widget_slot(int flat, int widget, int slot, int *entry)
{
    int kind = input_device_kind(flat);
    if (kind < 0 || widget < 0 || slot < 0 || slot >= INPUT_MAP_SLOTS)
        return nullptr;
    input_device_map *m = input_selected_map(flat);
    *entry = input_widget_entry(kind, input_device_local_index(flat), widget);
    return *entry >= 0 ? m : nullptr;
}

// On failure the outputs are not written. The custom pointer leads into the map itself, so a later
// edit of the slot changes the text behind it.
int input_widget_to_map_index(int flat, int widget, int *event, const char **custom, int *flags, int slot)
{
    int entry = -1;
    input_device_map *m = widget_slot(flat, widget, slot, &entry);
    if (m == nullptr)
        return -1;
    *event = m->events[entry][slot];
    *custom = m->custom[entry][slot][0] != '\0' ? m->custom[entry][slot] : nullptr;
    *flags = m->flags[entry][slot];
    return entry;
}

int input_map_widget_by_name(int flat, int widget, const char *name, const char *custom, int autofire, int slot)
{
    int entry = -1;
    input_device_map *m = widget_slot(flat, widget, slot, &entry);
    if (m == nullptr)
        return 0;
    int event = 0;
    // A null name assigns event 0, which empties the slot's event but still stores any custom text
    // given.
    if (name != nullptr) {
        char text[96];
        for (int i = 1; i < INPUT_EVENT_COUNT && input_event_table[i].name != nullptr; i++) {
            if (input_event_table[i].allow & (ALLOW_HEADER | ALLOW_MARKER))
                continue;
            display_text(i, text, sizeof text);
            if (std::strcmp(text, name) == 0) {
                event = i;
                break;
            }
        }
        // Both refusals, here and for overlong custom text, come before the first write, so a
        // failed call leaves the slot as it was.
        if (event == 0)
            return 0;
    }
    if (custom != nullptr && std::strlen(custom) >= static_cast<size_t>(INPUT_CUSTOM_SIZE)) {
        log_message("Custom text of a mapping longer than %d characters refused\n", INPUT_CUSTOM_SIZE - 1);
        return 0;
    }
    // Bit 0 is autofire, and the other bits survive the change. An autofire request for an event
    // that does not permit it is dropped silently.
    uint16_t flags = m->flags[entry][slot] & ~1u;
    if (autofire && (input_event_table[event].allow & ALLOW_AUTOFIRE))
        flags |= 1;
    m->events[entry][slot] = static_cast<int16_t>(event);
    m->flags[entry][slot] = flags;
    std::snprintf(m->custom[entry][slot], INPUT_CUSTOM_SIZE, "%s", custom != nullptr ? custom : "");
    return 1;
}

// The allow bit a widget needs, by kind of device and widget.
static uint32_t widget_allow(int kind, int type)
{
    if (type == WIDGET_KEY)
        return ALLOW_ON_KEY;
    if (type == WIDGET_BUTTON)
        return kind == INPUT_KIND_JOYSTICK ? ALLOW_JOY_BUTTON : ALLOW_MOUSE_BUTTON;
    if (type == WIDGET_AXIS)
        return kind == INPUT_KIND_JOYSTICK ? ALLOW_JOY_AXIS : ALLOW_MOUSE_AXIS;
    return 0;
}

static bool event_fits(int i, uint32_t allow)
{
    const input_event_def &r = input_event_table[i];
    if (r.allow & ALLOW_MARKER)
        return false;
    if (!(r.allow & ALLOW_HEADER))
        return (r.allow & allow) != 0;
    // A header is offered when its section, up to the next header, holds a fitting event, so the
    // list shows no empty headings.
    for (int j = i + 1; j < INPUT_EVENT_COUNT && input_event_table[j].name != nullptr; j++) {
        const input_event_def &t = input_event_table[j];
        if (t.allow & ALLOW_HEADER)
            break;
        if (!(t.allow & ALLOW_MARKER) && (t.allow & allow))
            return true;
    }
    return false;
}

// Calls resume after the last event found, using the cursor in input_maps, and a result of 0
// rewinds it. The cursor is shared between widgets, so a caller needs to run one list to its end
// before starting another.
int input_next_event_for_widget(int flat, int widget, char *text, int size, int *autofire)
{
    int kind = input_device_kind(flat);
    int type = kind < 0 ? 0 : input_device_widget_type(flat, widget, nullptr);
    uint32_t allow = widget_allow(kind, type);
    int entry = -1;
    input_device_map *m = widget_slot(flat, widget, 0, &entry);
    *autofire = m != nullptr ? (m->flags[entry][0] & 1) : 0;
    while (allow != 0) {
        int i = ++input_maps.event_cursor;
        if (i >= INPUT_EVENT_COUNT || input_event_table[i].name == nullptr)
            break;
        if (event_fits(i, allow)) {
            display_text(i, text, size);
            return 1;
        }
    }
    input_maps.event_cursor = 0;
    return 0;
}

int input_mapping_name(int flat, int widget, int *flags, char *name, int name_size, char *custom,
                       int custom_size, int slot)
{
    int entry = -1;
    input_device_map *m = widget_slot(flat, widget, slot, &entry);
    int event = m != nullptr ? m->events[entry][slot] : 0;
    // A stored number outside the table is treated as no event, since display_text indexes the
    // table without a check.
    if (input_event_record(event) == nullptr)
        event = 0;
    *flags = 0;
    if (event > 0) {
        display_text(event, name, name_size);
        // In the result, bit 1 says autofire is on and bit 0 that the event permits it, while the
        // stored flags use bit 0 for on. A stored 1 on a permitting event therefore gives 3.
        if (m->flags[entry][slot] & 1)
            *flags |= 2;
        if (input_event_table[event].allow & ALLOW_AUTOFIRE)
            *flags |= 1;
    } else {
        std::snprintf(name, name_size, "<none>");
    }
    // The quotes are added for display and are not part of the stored text. A buffer of size 0 is
    // left untouched on both paths.
    if (m != nullptr && m->custom[entry][slot][0] != '\0')
        std::snprintf(custom, custom_size, "\"%s\"", m->custom[entry][slot]);
    else if (custom_size > 0)
        custom[0] = '\0';
    return event;
}
