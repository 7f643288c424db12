// Temporary stand-ins for subsystems that are not built yet. Each group names the subsystem
// whose own files replace it; that work moves the declarations to the subsystem's headers and
// deletes the group here and in standins.cpp. The chipset components that are not built yet
// (sprites, line records, chip bus, drawing, audio, the display driver, graphics card) are
// declared in their own headers already and only defined in standins.cpp.
#pragma once
#include <cstdint>

// Display, sound and input.
int sdl_display_probe();
int sdl_display_start();
void sdl_display_close();
int sdl_debugger_usable();
int audio_probe();
extern uint32_t sound_probe_ok;
int audio_init_host();
void audio_close();

// A test aid: what the display stand-in answers when asked whether its screen is full-screen.
extern int standin_fullscreen;

// A test aid: while set, the chipset stand-ins report each call with its name and up to two
// of its arguments (-1 where there are fewer), so a test can see which entries a register
// write or a line reaches, and in what order.
extern void (*standin_call_hook)(const char *name, int a, int b);
