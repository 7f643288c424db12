// Helpers the input configuration keys share with the mappings.
#pragma once
#include "inputdevice.h"

// The six-device row of a kind (0 joystick, 1 mouse, 2 keyboard) in configuration config of
// a preferences record; null for a kind or configuration out of range.
input_device_map *prefs_maps(prefs_record *p, int kind, int config);
// The six default mappings of a kind, as the defaults give every configuration.
void build_default_maps(int kind, input_device_map maps[INPUT_DEVICES]);
// The events the host keyboard's default bindings give a key code, in slot order; 0 when
// they would need more than four slots.
int default_key_events(int code, int16_t events[INPUT_MAP_SLOTS]);
void clear_map_slot(input_device_map *m, int entry, int slot);
// The table record of an event number, null for no event or one out of range.
const input_event_def *input_event_record(int event);
