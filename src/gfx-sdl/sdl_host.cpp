// The SDL host's drivers: the display driver (with the event pump and the graphics card's
// screen), the sound driver and the input drivers fill in the core's host records.
// Entry point: host_install_drivers (the host entry, and programs that run the machine
// in-process).
#include "host_drivers.h"

#include "gfx-sdl/sdlgfx.h"
#include "joy-sdl/sdljoy.h"
#include "sound-sdl/sound.h"

void host_install_drivers()
{
    sdl_graphics_install();
    sdl_sound_install();
    sdl_input_install();
}
