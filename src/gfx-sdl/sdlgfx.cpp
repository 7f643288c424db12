#include "sdlgfx.h"

#include "cfgfile.h"
#include "options.h"

int sdl_parse_option(prefs_record *p, const char *name, const char *value)
{
    return config_parse_yesno(name, value, "map_raw_keys", &p->map_raw_keys);
}

void sdl_save_options(FILE *f, const prefs_record *p)
{
    config_write_line(f, "sdl.map_raw_keys=%s\n", p->map_raw_keys ? "true" : "false");
}

// Raw key mapping is for host video drivers that deliver raw key codes; the SDL 1.2 drivers
// of this host deliver key symbols, so the cooked mode is the default.
void sdl_default_options(prefs_record *p)
{
    p->map_raw_keys = 0;
}
