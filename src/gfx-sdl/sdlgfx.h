// The SDL graphics driver: its "sdl." configuration target.
#pragma once
#include <cstdio>

struct prefs_record;

int sdl_parse_option(prefs_record *p, const char *name, const char *value);
void sdl_save_options(FILE *f, const prefs_record *p);
void sdl_default_options(prefs_record *p);

// The host event pump, run at every frame end.
void sdl_poll_events();
// The open screen is full-screen.
int sdl_is_fullscreen();
// Flushes the card palette the host still holds.
void sdl_flush_rtg_palette();
// Display switches and the pointer trap's answers.
void sdl_screenshot(int mode);
void sdl_switch_fullscreen();
void sdl_switch_grab();
int sdl_pointer_trap_supported();
int sdl_pointer_trap_enabled();
