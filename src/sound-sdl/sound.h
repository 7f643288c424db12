// The SDL sound driver: its configuration hooks.
#pragma once
#include <cstdio>

struct prefs_record;

void sound_driver_defaults(prefs_record *p);
void sound_driver_save(FILE *f, const prefs_record *p);
