// The SDL sound driver: its configuration hooks.
#pragma once
#include <cstdio>

struct prefs_record;

void sound_driver_defaults(prefs_record *p);
void sound_driver_save(FILE *f, const prefs_record *p);
// Volume down (-1), up (1) or mute toggle (0); pausing and resuming the host sound.
void sound_driver_volume(int step);
void audio_pause();
void audio_resume();
