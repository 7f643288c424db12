// The SDL host's input drivers: joysticks polled through SDL, the one mouse and the one
// keyboard whose events come through the host event pump.
#pragma once
#include "inputdevice.h"

extern const input_driver sdl_joystick_driver;
extern const input_driver sdl_mouse_driver;
extern const input_driver sdl_keyboard_driver;

// Joysticks opened at most.
constexpr int SDL_MAX_JOYSTICKS = 6;

// The host's default mappings of its mouse and of the opened joysticks (an array of
// INPUT_DEVICES records).
void sdl_default_mouse_mapping(input_device_map *mouse);
void sdl_default_joystick_mapping(input_device_map *joysticks);

// Fills in the core's input record (host_drivers.h) and its three host input drivers
// (inputdevice.h) with these drivers.
void sdl_input_install();

// Lock-key state for the keyboard chunk: this host keeps none.
int sdl_get_lock_keys();
void sdl_set_lock_keys(int state);
