#include "sdlgfx.h"

#include "cfgfile.h"
#include "gfx-sdl/sdlevents.h"
#include "options.h"

int sdl_parse_option(prefs_record *p, const char *name, const char *value)
{
    return config_parse_yesno(name, value, "map_raw_keys", &p->map_raw_keys);
}

void sdl_save_options(FILE *f, const prefs_record *p)
{
    config_write_line(f, "sdl.map_raw_keys=%s\n", p->map_raw_keys ? "true" : "false");
}

// Raw key mapping is the default for the video drivers whose key events carry raw codes
// ("Quartz", "bwindow", "CGX", "OS4").
void sdl_default_options(prefs_record *p)
{
    int kind = sdl_video_driver_kind();
    p->map_raw_keys = kind >= 6 && kind <= 9;
}
