// The host's configuration targets: "ppc." (host timing) and "amiga." (the host itself).
#pragma once
#include <cstdio>

struct prefs_record;

void tb_default_options(prefs_record *p);
void tb_save_options(FILE *f, const prefs_record *p);
int tb_parse_option(prefs_record *p, const char *name, const char *value);

void host_default_options(prefs_record *p);
void host_save_options(FILE *f, const prefs_record *p);
int host_parse_option(prefs_record *p, const char *name, const char *value);
