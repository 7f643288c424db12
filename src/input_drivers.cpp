// The input component's view of the host input hardware: the three active drivers, the flat
// numbering of their devices, widgets and mapping entries, and the game-port settings.
// Entry points: input_install_drivers and input_close_drivers (start-up and end),
// input_unacquire_all and input_reacquire_all (releasing and taking back the devices), the
// device and widget queries (input_driver_device_count, input_device_kind and the others),
// input_port_keyboard_layout, input_port_joystick and input_port_mouse (the port settings),
// input_set_raw_keymap (the host keyboard's bindings), input_port_button.
#include "inputdevice.h"

#include <initializer_list>

#include "host_drivers.h"
#include "options.h"

// Copies the chosen host drivers by value into three active slots, which the device queries then
// go through; until input_install_drivers has run, the slots stay empty. A flat device number
// counts joysticks first, then mice, then keyboards, and split_flat turns it back into a kind and
// an index. Widgets become mapping entries: buttons take 0 to 31, axes 32 to 63, and keys count
// from 0. The port functions decode one integer per port, and input_reacquire_all relies on the
// in-use flags in input_maps.
input_driver_state input_drivers = {.active_joystick_driver = {},
                                     .active_mouse_driver = {},
                                     .active_keyboard_driver = {},
                                     .host_joystick_driver = &no_input_driver,
                                     .host_mouse_driver = &no_input_driver,
                                     .host_keyboard_driver = &no_input_driver,
                                     .raw_keymap = nullptr};

// Devices a driver may report that the component uses.
static constexpr int MAX_USED_DEVICES = INPUT_DEVICES;

// A kind other than joystick or mouse yields the keyboard driver, even -1, so callers check the
// range first.
static input_driver &driver_of_kind(int kind)
{
    if (kind == INPUT_KIND_JOYSTICK)
        return input_drivers.active_joystick_driver;
    return kind == INPUT_KIND_MOUSE ? input_drivers.active_mouse_driver : input_drivers.active_keyboard_driver;
}

static int device_count(const input_driver &d)
{
    // A missing count function means no devices, so index checks against this count fail before
    // another driver function is called.
    return d.count != nullptr ? static_cast<int>(d.count()) : 0;
}

void input_install_drivers()
{
    input_drivers.active_joystick_driver = *input_drivers.host_joystick_driver;
    // Unlike close and unacquire, init is called without a null test, so a host driver has to
    // supply one.
    input_drivers.active_joystick_driver.init();
    input_drivers.active_mouse_driver = *input_drivers.host_mouse_driver;
    input_drivers.active_mouse_driver.init();
    input_drivers.active_keyboard_driver = *input_drivers.host_keyboard_driver;
    input_drivers.active_keyboard_driver.init();
}

void input_close_drivers()
{
    for (input_driver *d : {&input_drivers.active_joystick_driver, &input_drivers.active_mouse_driver, &input_drivers.active_keyboard_driver})
        if (d->close != nullptr)
            d->close();
}

void input_unacquire_all()
{
    // The release runs over the full index range, not the driver's count, so unacquire must accept
    // an index with no device behind it.
    for (input_driver *d : {&input_drivers.active_joystick_driver, &input_drivers.active_mouse_driver, &input_drivers.active_keyboard_driver})
        if (d->unacquire != nullptr)
            for (int i = 0; i < MAX_USED_DEVICES; i++)
                d->unacquire(i);
}

void input_reacquire_all()
{
    // Releasing first lets go of devices that the configuration no longer uses.
    input_unacquire_all();
    // The order must match the kind numbers, because the loop picks driver and flags with one
    // number. input_apply_config sets these flags, so it has to run before.
    const uint8_t *in_use[3] = {input_maps.joystick_in_use, input_maps.mouse_in_use, input_maps.keyboard_in_use};
    for (int kind = 0; kind < 3; kind++) {
        input_driver &d = driver_of_kind(kind);
        if (d.acquire == nullptr)
            continue;
        for (int i = 0; i < MAX_USED_DEVICES; i++)
            if (in_use[kind][i])
                d.acquire(i, 0);
    }
}

int input_driver_device_count(int kind)
{
    if (kind < 0 || kind > 2)
        return 0;
    return device_count(driver_of_kind(kind));
}

const char *input_driver_device_name(int kind, int index)
{
    if (kind < 0 || kind > 2 || index < 0 || index >= input_driver_device_count(kind))
        return "";
    return driver_of_kind(kind).name(index);
}

// The kind and the index within the kind of a flat device number; -1 and -1 when invalid.
static void split_flat(int flat, int *kind, int *index)
{
    *kind = *index = -1;
    if (flat < 0)
        return;
    // With two joysticks, one mouse and one keyboard, flat number 3 becomes 1 after the joysticks
    // and 0 after the mouse, giving keyboard 0. Number 4 runs past the end and leaves both results
    // at -1.
    for (int k = 0; k < 3; k++) {
        int n = input_driver_device_count(k);
        if (flat < n) {
            *kind = k;
            *index = flat;
            return;
        }
        flat -= n;
    }
}

int input_device_kind(int flat)
{
    int kind, index;
    split_flat(flat, &kind, &index);
    return kind;
}

int input_device_local_index(int flat)
{
    int kind, index;
    split_flat(flat, &kind, &index);
    return index;
}

int input_device_widget_count(int flat)
{
    int kind = input_device_kind(flat);
    if (kind < 0)
        return 0;
    return driver_of_kind(kind).widget_count(input_device_local_index(flat));
}

int input_device_widget_type(int flat, int widget, char *name)
{
    int kind = input_device_kind(flat);
    if (kind < 0)
        return 0;
    return driver_of_kind(kind).widget_type(input_device_local_index(flat), widget, name, nullptr);
}

// If a joystick's axes start at widget 0 and its buttons at widget 2, button widget 5 gives entry
// 3 and axis widget 1 gives entry 33. A result of -1 means the widget has no entry.
int input_widget_entry(int kind, int index, int widget)
{
    if (kind < 0 || kind > 2 || index < 0 || index >= input_driver_device_count(kind))
        return -1;
    input_driver &d = driver_of_kind(kind);
    int type = d.widget_type(index, widget, nullptr, nullptr);
    int entry;
    switch (type) {
    case WIDGET_BUTTON:
        entry = widget - d.first_widget(index, WIDGET_BUTTON);
        // The limit of 32 stops a high button number from landing among the axis entries.
        return entry >= 0 && entry < 32 ? entry : -1;
    case WIDGET_AXIS:
        entry = widget - d.first_widget(index, WIDGET_AXIS);
        return entry >= 0 && entry < 32 ? entry + 32 : -1;
    case WIDGET_KEY:
        entry = widget - d.first_widget(index, WIDGET_KEY);
        return entry >= 0 && entry < INPUT_MAP_ENTRIES ? entry : -1;
    default:
        return -1;
    }
}

// The selected mapping record of a flat device number, null for an invalid one.
input_device_map *input_selected_map(int flat)
{
    int kind = input_device_kind(flat);
    int index = input_device_local_index(flat);
    // A driver may report more devices than there are maps, so the index is checked against
    // INPUT_DEVICES too.
    if (kind < 0 || index >= INPUT_DEVICES)
        return nullptr;
    input_device_map *row = kind == INPUT_KIND_JOYSTICK ? input_maps.selected_joystick_maps
                            : kind == INPUT_KIND_MOUSE  ? input_maps.selected_mouse_maps
                                                        : input_maps.selected_keyboard_maps;
    return row != nullptr ? &row[index] : nullptr;
}

int input_device_enabled(int flat)
{
    input_device_map *m = input_selected_map(flat);
    return m != nullptr ? m->enabled : 0;
}

void input_set_device_enabled(int flat, int value)
{
    input_device_map *m = input_selected_map(flat);
    if (m != nullptr)
        m->enabled = static_cast<uint8_t>(value != 0);
}

static int32_t port_setting(int port, const prefs_record *p)
{
    return port == 0 ? p->joyport0 : p->joyport1;
}

int input_port_keyboard_layout(int port, const prefs_record *p)
{
    int32_t v = port_setting(port, p);
    return v >= 0 && v <= 4 ? v : -1;
}

int input_port_joystick(int port, const prefs_record *p)
{
    int32_t v = port_setting(port, p);
    // A setting of 102 means joystick 2 and needs at least three reported joysticks; with fewer
    // the port counts as having none.
    return v > 99 && v - 100 < input_driver_device_count(INPUT_KIND_JOYSTICK) ? v - 100 : -1;
}

int input_port_mouse(int port, const prefs_record *p)
{
    int32_t v = port_setting(port, p);
    return v > 199 && v - 200 < input_driver_device_count(INPUT_KIND_MOUSE) ? v - 200 : -1;
}

void input_set_raw_keymap(const int32_t *table)
{
    // The pointer is kept, not the contents, so the table must stay valid while default mappings
    // are built from it.
    input_drivers.raw_keymap = table;
}

int input_port_button(int port, int button)
{
    // The button limit also keeps the shift below 32.
    if (port < 0 || port > 3 || button < 0 || button > 31)
        return 0;
    return (inputdev.port_buttons[port] >> button) & 1;
}
