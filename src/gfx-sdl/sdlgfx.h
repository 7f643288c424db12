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
