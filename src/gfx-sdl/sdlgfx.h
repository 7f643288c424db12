// The SDL graphics driver: the host screen for the chipset display (an SDL 1.2 video
// surface), its "sdl." configuration target and the driver's entries for the special events
// and the debugger.
#pragma once
#include <SDL.h>
#include <cstdint>
#include <cstdio>

struct prefs_record;

int sdl_parse_option(prefs_record *p, const char *name, const char *value);
void sdl_save_options(FILE *f, const prefs_record *p);
void sdl_default_options(prefs_record *p);

constexpr int SDL_MAX_HOST_MODES = 32;

// The driver's state.
struct sdlgfx_state {
    int display_depth;        // bits per pixel of the host's video format
    int pixel_bits;           // bytes per pixel of the open surface x 8
    SDL_Surface *sdl_screen;
    SDL_Surface *sdl_draw_surface;   // the screen, or its shadow when double-buffered
    int width, height;
    int fullscreen;
    int grabbed;
    int hardware_surface;
    int card_shown;           // changed only by sdl_switch_rtg
    SDL_Color chipset_palette[256];
    int palette_next;
    uint8_t *last_pixels;     // the pixels of the previous lock; null after a (re)open
    struct {
        uint16_t width, height;
    } host_mode_list[SDL_MAX_HOST_MODES];
    int host_mode_count;
};
extern sdlgfx_state sdlgfx;

// Fills in the core's graphics record (host_drivers.h) and the card's host operations
// (picasso96.h) with this driver.
void sdl_graphics_install();

int sdl_display_probe();
int sdl_display_start();
void sdl_display_close();
int sdl_display_prefs_check();
void sdl_switch_fullscreen();
void sdl_switch_grab();
void sdl_screenshot(int mode);
int sdl_is_fullscreen();
int sdl_debugger_usable();
int sdl_pointer_trap_supported();
int sdl_pointer_trap_enabled();
// Opens the screen with the driver's size and full-screen state; 1 or 0.
int sdl_open_screen();
// Frees both surfaces and the driver buffer.
void sdl_free_surfaces();
// The allocator the palette builder calls for 8-bit host screens.
int sdl_palette_alloc(int red, int green, int blue, uint32_t *slot);
// The size to open when width x height is not available: the smallest listed mode that is at
// least as large in both directions, else the first (largest) one. The list must not be empty.
void sdl_listed_mode_for(int *width, int *height);

// The host display's callbacks for a locked surface and the buffer flip for a double-buffered
// screen (the screen open installs them; the plain forms are the file's own).
struct host_display_record;
void sdl_update_lines_locked(host_display_record *d, int first, int last);
void sdl_flip_buffers(host_display_record *d, int first, int last);
int sdl_lock_surface(host_display_record *d);
void sdl_unlock_surface(host_display_record *d);

// The host event pump, run at every frame end, its key mode choice and its hotkey state.
void sdl_poll_events();
void sdl_select_keymap_mode();
void hotkey_forget_keys();
// The graphics card's side of the screen: switching, its palette, its host-screen record
// set up when the screen opens for the card.
void sdl_switch_rtg(int on);
void sdl_flush_rtg_palette();
void sdl_rtg_screen_opened();
