// The SDL display driver: the host screen of the chipset display, its host_display callbacks,
// full screen and mouse grab, the settings check and the "sdl." configuration keys.
// Entry points: sdl_graphics_install (the host's driver installation), sdl_display_probe,
// sdl_display_start and sdl_display_close (start-up and end), sdl_display_prefs_check (the frame
// end), sdl_open_screen, the host_display callbacks (sdl_update_lines and the others),
// sdl_switch_fullscreen and sdl_switch_grab (special events).
#include "sdlgfx.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cfgfile.h"
#include "custom.h"
#include "drawing.h"
#include "gfx-sdl/sdlevents.h"
#include "gfx-sdl/rtg_screen.h"
#include "gfxutil.h"
#include "host_drivers.h"
#include "host_timer.h"
#include "host_ui.h"
#include "inputdevice.h"
#include "log.h"
#include "main.h"
#include "options.h"

// Probing starts SDL video and records the host's depth and mode list. Starting reads both,
// settles a size, opens the screen and builds the colour tables from the opened surface, so the
// probe has to run first. Opening a screen also picks the host_display callbacks: drawing code
// locks, draws and reports lines through them without knowing whether the surface needs locking or
// is double-buffered. The sdlgfx record and host_display carry the state between calls, and each
// reopen from a switch or settings change first frees the surfaces, which makes locking fail until
// the new screen is up.
sdlgfx_state sdlgfx;

// The bare key name: the saver puts "sdl." in front of it, while the parser compares the name it
// is handed without that prefix.
static const char MAP_RAW_KEYS[] = "map_raw_keys";

int sdl_parse_option(prefs_record *p, const char *name, const char *value)
{
    return config_parse_yesno(name, value, MAP_RAW_KEYS, &p->map_raw_keys);
}

void sdl_save_options(FILE *f, const prefs_record *p)
{
    config_write_line(f, "sdl.%s=%s\n", MAP_RAW_KEYS, p->map_raw_keys ? "true" : "false");
}

// Raw key mapping is the default for the video drivers whose key events carry raw codes
// ("Quartz", "bwindow", "CGX", "OS4").
void sdl_default_options(prefs_record *p)
{
    // Kind 0, a driver that is not in the list, falls outside the range and so defaults to cooked
    // keys.
    int kind = sdl_video_driver_kind();
    p->map_raw_keys = kind >= 6 && kind <= 9;
}

// Starts SDL's video: with the driver named in SDL_VIDEODRIVER, or else with the first of
// SDL's graphical drivers that starts. Left to pick a driver by itself, SDL would fall back on
// a text-mode one (aalib, caca) when none of those starts, which draws into the terminal and
// holds it in raw mode. On failure logs why and answers 0.
static int start_sdl_video()
{
    const char *named = std::getenv("SDL_VIDEODRIVER");
    // An empty SDL_VIDEODRIVER counts as not set. A named driver gets a single attempt, with no
    // fallback to the others.
    if (named != nullptr && named[0] != '\0') {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            return 1;
        log_message("SDLGFX: initialization failed - %s\n", SDL_GetError());
        return 0;
    }
    char first_error[256] = "";
    for (const char *driver : sdl_graphical_drivers) {
        // SDL takes the driver name from the environment while it initializes, so the variable is
        // set just around the call and removed again whether or not the driver started.
        setenv("SDL_VIDEODRIVER", driver, 1);
        const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        unsetenv("SDL_VIDEODRIVER");
        if (started)
            return 1;
        // SDL_GetError is overwritten by later attempts, so the message of the first driver tried
        // is copied at once, cut to 255 characters if it is longer.
        if (first_error[0] == '\0')
            std::snprintf(first_error, sizeof first_error, "%s", SDL_GetError());
    }
    log_message("SDLGFX: initialization failed - %s\n", first_error);
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
        log_message("SDLGFX: No display can be opened (DISPLAY is not set).\n");
    else
        log_message("SDLGFX: No display can be opened (no X display at DISPLAY=%s).\n", display);
    log_message("SDLGFX: SDL_VIDEODRIVER names the video driver to use (SDL_VIDEODRIVER=dummy runs "
                "without a window).\n");
    return 0;
}

int sdl_display_probe()
{
    if (!start_sdl_video())
        return 0;
    log_message("SDLGFX: Initialized.\n");
    const SDL_version *v = SDL_Linked_Version();
    log_message("SDLGFX: Using SDL version %d.%d.%d.\n", v->major, v->minor, v->patch);
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    // The two depths can differ: a 15-bit format has BitsPerPixel 15 but occupies 2 bytes, giving
    // display_depth 15 and pixel_bits 16.
    sdlgfx.display_depth = info->vfmt->BitsPerPixel;
    sdlgfx.pixel_bits = info->vfmt->BytesPerPixel * 8;
    log_message("SDLGFX: Display is %d bits deep.\n", sdlgfx.display_depth);

    // No list (none, or every size) leaves the count at 0; sizes repeated next to each other
    // are recorded once.
    sdlgfx.host_mode_count = 0;
    SDL_Rect **modes = SDL_ListModes(info->vfmt, SDL_FULLSCREEN | SDL_HWSURFACE);
    if (modes == nullptr || modes == reinterpret_cast<SDL_Rect **>(-1))
        return 1;
    // SDL ends the list with a null pointer; modes beyond SDL_MAX_HOST_MODES are dropped.
    for (int i = 0; modes[i] != nullptr && sdlgfx.host_mode_count < SDL_MAX_HOST_MODES; i++) {
        int n = sdlgfx.host_mode_count;
        if (n > 0 && sdlgfx.host_mode_list[n - 1].width == modes[i]->w &&
            sdlgfx.host_mode_list[n - 1].height == modes[i]->h)
            continue;
        sdlgfx.host_mode_list[n].width = modes[i]->w;
        sdlgfx.host_mode_list[n].height = modes[i]->h;
        sdlgfx.host_mode_count = n + 1;
        log_message("SDLGFX: Found screenmode: %dx%d.\n", modes[i]->w, modes[i]->h);
    }
    return 1;
}

void sdl_listed_mode_for(int *width, int *height)
{
    int chosen = 0;
    // SDL lists modes from largest to smallest, so searching from the end meets the smallest
    // fitting one first. With 1024x768, 800x600 and 640x480 listed, a request for 720x568 skips
    // 640x480 and takes 800x600; a request for 1280x1024 fits none and keeps index 0, 1024x768.
    for (int i = sdlgfx.host_mode_count - 1; i >= 0; i--) {
        if (sdlgfx.host_mode_list[i].width >= *width && sdlgfx.host_mode_list[i].height >= *height) {
            chosen = i;
            break;
        }
    }
    *width = sdlgfx.host_mode_list[chosen].width;
    *height = sdlgfx.host_mode_list[chosen].height;
}

// Palette entries take the full 8-bit range: level 15 gives 255 (x 17), so white is white.
// Never more than the 256 entries of the palette are handed out.
int sdl_palette_alloc(int red, int green, int blue, uint32_t *slot)
{
    // When the palette is full, *slot keeps the value it had.
    if (sdlgfx.palette_next >= 256)
        return 0;
    SDL_Color &c = sdlgfx.chipset_palette[sdlgfx.palette_next];
    c.r = static_cast<Uint8>((red & 15) * 17);
    c.g = static_cast<Uint8>((green & 15) * 17);
    c.b = static_cast<Uint8>((blue & 15) * 17);
    c.unused = 0;
    *slot = static_cast<uint32_t>(sdlgfx.palette_next);
    sdlgfx.palette_next++;
    return 1;
}

// Position of the lowest set bit and the number of set bits of a channel mask.
static void mask_bits(Uint32 mask, int *bits, int *shift)
{
    *bits = 0;
    *shift = 0;
    // Without this return a zero mask would keep the first loop below running forever, as no set
    // bit ever reaches the bottom.
    if (mask == 0)
        return;
    // For a 5-6-5 green mask of 0x07E0 this loop shifts 5 times, then the next one counts 6 set
    // bits. Counting stops at the first clear bit, so the mask must be one unbroken run.
    while ((mask & 1) == 0) {
        mask >>= 1;
        (*shift)++;
    }
    while (mask & 1) {
        mask >>= 1;
        (*bits)++;
    }
}

// Settles the size, opens the screen, then fills the colour tables. Answers 0 when no mode can be
// used or the screen does not open.
int sdl_display_start()
{
    prefs_record &p = current_prefs;
    if (p.gfx_colour_mode > 5) {
        log_message("Bad color mode selected. Using default.\n");
        p.gfx_colour_mode = 0;
    }
    sdlgfx.grabbed = 0;
    sdlgfx.card_shown = 0;
    sdlgfx.fullscreen = p.gfx_fullscreen_amiga != 0;
    // Clamping works on the current settings themselves, so it must come before the size is copied
    // from them.
    clamp_display_sizes(&p);
    sdlgfx.width = p.gfx_width_windowed;
    sdlgfx.height = p.gfx_height_windowed;
    Uint32 ok_flags = sdlgfx.fullscreen ? SDL_FULLSCREEN : 0;
    if (SDL_VideoModeOK(sdlgfx.width, sdlgfx.height, sdlgfx.display_depth, ok_flags) == 0) {
        // sdl_listed_mode_for reads entry 0 even when nothing fits, so an empty list has to end
        // the start here.
        if (sdlgfx.host_mode_count <= 0)
            return 0;
        log_message("SDLGFX: Requested mode (%dx%d%d) not available.\n", sdlgfx.width, sdlgfx.height,
                    sdlgfx.display_depth);
        sdl_listed_mode_for(&sdlgfx.width, &sdlgfx.height);
        log_message("SDLGFX: Using mode (%dx%d)\n", sdlgfx.width, sdlgfx.height);
    }
    // The size must be in host_display before the screen opens, because sdl_open_screen takes
    // block_lines from its height.
    host_display.width = sdlgfx.width;
    host_display.height = sdlgfx.height;
    // Every start hands out the palette afresh.
    sdlgfx.palette_next = 0;
    if (!sdl_open_screen())
        return 0;
    // Both branches need the open screen: one loads its palette, the other reads the channel masks
    // of its surface.
    if (sdlgfx.display_depth <= 8) {
        palette_alloc_colours(sdl_palette_alloc);
        // The palette was still unallocated when sdl_open_screen loaded it, so it is loaded again
        // now. Later reopens find it filled and need no new allocation.
        SDL_SetColors(sdlgfx.sdl_screen, sdlgfx.chipset_palette, 0, 256);
    } else {
        const SDL_PixelFormat *f = sdlgfx.sdl_draw_surface->format;
        int red_bits, red_shift, green_bits, green_shift, blue_bits, blue_shift;
        mask_bits(f->Rmask, &red_bits, &red_shift);
        mask_bits(f->Gmask, &green_bits, &green_shift);
        mask_bits(f->Bmask, &blue_bits, &blue_shift);
        // The masks describe pixels in native byte order, so no byte swap is asked for, and the
        // alpha channel is left at zero bits.
        build_colour_tables(red_bits, green_bits, blue_bits, red_shift, green_shift, blue_shift, 0, 0, 0, 0);
    }
    return 1;
}

// ---- Callbacks of the host display ----

static void sdl_update_lines(host_display_record *, int first, int last)
{
    if (sdlgfx.sdl_draw_surface == nullptr || last < first)
        return;
    // Both line numbers are inclusive: first 10 and last 12 update 3 rows.
    SDL_UpdateRect(sdlgfx.sdl_draw_surface, 0, first, sdlgfx.width, last - first + 1);
}

void sdl_update_lines_locked(host_display_record *d, int first, int last)
{
    if (sdlgfx.sdl_draw_surface == nullptr)
        return;
    // SDL does not allow SDL_UpdateRect on a locked surface. The lock is dropped for the update
    // and taken again, since the caller is still between its own lock and unlock.
    SDL_UnlockSurface(sdlgfx.sdl_draw_surface);
    sdl_update_lines(d, first, last);
    SDL_LockSurface(sdlgfx.sdl_draw_surface);
}

// Installed as frame_done for a single-buffered screen, where the drawing surface is the screen
// itself and there is nothing to flip.
static void sdl_frame_nop(host_display_record *, int, int) {}

void sdl_flip_buffers(host_display_record *, int, int)
{
    if (sdlgfx.sdl_draw_surface == nullptr || sdlgfx.sdl_screen == nullptr)
        return;
    uint32_t start = host_clock_now();
    // The whole shadow is copied every frame: after a flip the back buffer may hold an older
    // picture, so copying only the changed lines would mix two frames.
    SDL_BlitSurface(sdlgfx.sdl_draw_surface, nullptr, sdlgfx.sdl_screen, nullptr);
    SDL_Flip(sdlgfx.sdl_screen);
    // SDL_Flip can wait for the display's vertical retrace, so the time spent here is booked as
    // idle time.
    host_timer.idle_time += host_clock_now() - start;
}

static void sdl_clear_screen(host_display_record *)
{
    SDL_Surface *s = sdlgfx.sdl_draw_surface;
    if (s == nullptr)
        return;
    SDL_Rect r = {0, 0, static_cast<Uint16>(s->w), static_cast<Uint16>(s->h)};
    // SDL_MapRGB finds black in the surface's own format, which on a palette surface is an index
    // and not necessarily 0.
    SDL_FillRect(s, &r, SDL_MapRGB(s->format, 0, 0, 0));
    SDL_UpdateRect(s, 0, 0, s->w, s->h);
}

// Without a drawing surface (a reopen failed) there is nothing to draw into: the frame is
// skipped.
int sdl_lock_surface(host_display_record *d)
{
    SDL_Surface *s = sdlgfx.sdl_draw_surface;
    if (s == nullptr || SDL_LockSurface(s) != 0)
        return 0;
    d->pixels = static_cast<uint8_t *>(s->pixels);
    d->row_bytes = s->pitch;
    // The row starts are derived from the pixel address, so they are rebuilt only when a lock
    // returns a different one. sdl_open_screen sets last_pixels to null, which forces a rebuild at
    // the first lock after it.
    if (d->pixels != sdlgfx.last_pixels) {
        setup_row_starts();
        sdlgfx.last_pixels = d->pixels;
    }
    return 1;
}

// For surfaces that need no locking: pixels and row_bytes were set when the screen opened and stay
// valid, so only the surface's presence is tested.
static int sdl_lock_nop(host_display_record *)
{
    return sdlgfx.sdl_draw_surface != nullptr;
}

void sdl_unlock_surface(host_display_record *)
{
    if (sdlgfx.sdl_draw_surface != nullptr)
        SDL_UnlockSurface(sdlgfx.sdl_draw_surface);
}

static void sdl_unlock_nop(host_display_record *) {}

// ---- Opening and closing the screen ----

// Frees both surfaces and the row buffer; the host display keeps no pointer into them, and
// its lock fails until a screen is open again.
void sdl_free_surfaces()
{
    // Without double buffering both pointers name the same surface; the second test keeps it from
    // being freed twice.
    if (sdlgfx.sdl_draw_surface != nullptr && sdlgfx.sdl_draw_surface != sdlgfx.sdl_screen)
        SDL_FreeSurface(sdlgfx.sdl_draw_surface);
    if (sdlgfx.sdl_screen != nullptr)
        SDL_FreeSurface(sdlgfx.sdl_screen);
    sdlgfx.sdl_draw_surface = sdlgfx.sdl_screen = nullptr;
    std::free(host_display.driver_buffer);
    host_display.driver_buffer = nullptr;
    host_display.pixels = nullptr;
    host_display.line_buffer = nullptr;
    // sdl_lock_surface answers 0 while the drawing surface is null, and the matching unlock does
    // nothing, so callers can keep using the callbacks while no screen is open.
    host_display.lock_display = sdl_lock_surface;
    host_display.unlock_display = sdl_unlock_nop;
}

// Opens the screen in the size and mode held in sdlgfx, installs the callbacks that suit the
// surface SDL returned, and sets up host_display for the chipset display or hands over to the
// card's side. Any failure ends with the surfaces freed and the answer 0.
int sdl_open_screen()
{
    const prefs_record &p = current_prefs;
    Uint32 flags = sdlgfx.display_depth == 8 ? SDL_HWPALETTE : 0;
    if (sdlgfx.fullscreen) {
        flags |= SDL_FULLSCREEN | SDL_HWSURFACE;
        // Double buffering is asked for only for the chipset display in full screen with vsync on.
        if (!sdlgfx.card_shown && p.gfx_vsync)
            flags |= SDL_DOUBLEBUF;
    }
    sdlgfx.sdl_screen = SDL_SetVideoMode(sdlgfx.width, sdlgfx.height, sdlgfx.display_depth, flags);
    if (sdlgfx.sdl_screen == nullptr) {
        host_ui_info("Unable to set video mode: %s\n", SDL_GetError());
        sdl_free_surfaces();
        return 0;
    }
    SDL_Surface *screen = sdlgfx.sdl_screen;
    // SDL may grant other flags than those requested, so the state is taken from the screen it
    // returned. The grab, cursor and buffer choices below follow what was really opened.
    sdlgfx.fullscreen = (screen->flags & SDL_FULLSCREEN) != 0;
    sdlgfx.hardware_surface = (screen->flags & SDL_HWSURFACE) != 0;

    host_display_record &d = host_display;
    // The three callbacks are chosen as a set: the locked form of lines_done unlocks and relocks,
    // which is right only if lock_display really took a lock.
    if (SDL_MUSTLOCK(screen)) {
        d.lines_done = sdl_update_lines_locked;
        d.lock_display = sdl_lock_surface;
        d.unlock_display = sdl_unlock_surface;
    } else {
        d.lines_done = sdl_update_lines;
        d.lock_display = sdl_lock_nop;
        d.unlock_display = sdl_unlock_nop;
    }
    d.clear_display = sdl_clear_screen;
    if (screen->flags & SDL_DOUBLEBUF) {
        const SDL_PixelFormat *f = screen->format;
        // The shadow copies the screen's depth and masks, so host pixel values built for one are
        // valid in the other and the blit needs no conversion.
        sdlgfx.sdl_draw_surface = SDL_CreateRGBSurface(SDL_HWSURFACE, screen->w, screen->h, f->BitsPerPixel,
                                                       f->Rmask, f->Gmask, f->Bmask, 0);
        if (sdlgfx.sdl_draw_surface == nullptr) {
            host_ui_info("Unable to set video mode: %s\n", SDL_GetError());
            sdl_free_surfaces();
            return 0;
        }
        d.frame_done = sdl_flip_buffers;
    } else {
        sdlgfx.sdl_draw_surface = screen;
        d.frame_done = sdl_frame_nop;
    }
    SDL_WM_SetCaption("Orvo", "Orvo");
    // Full screen takes the grab without setting sdlgfx.grabbed, so going back to a window
    // restores the grab state chosen there.
    SDL_WM_GrabInput(sdlgfx.fullscreen || sdlgfx.grabbed ? SDL_GRAB_ON : SDL_GRAB_OFF);
    SDL_ShowCursor(p.hide_cursor || sdlgfx.fullscreen || sdlgfx.grabbed ? SDL_DISABLE : SDL_ENABLE);
    // A key held while the screen is replaced may never deliver its release event, so all keys are
    // let go and the hotkey state is dropped.
    input_release_all_keys();
    hotkey_forget_keys();
    // What follows serves the chipset display only; for the card, sdl_rtg_screen_opened does the
    // rest.
    if (sdlgfx.card_shown) {
        sdl_rtg_screen_opened();
        return 1;
    }

    SDL_Surface *s = sdlgfx.sdl_draw_surface;
    // A hardware surface may have a different address at each lock, so pixels stays null until
    // sdl_lock_surface fills it, and lines go through a buffer of one row. SDL_MUSTLOCK is true
    // for such a surface, so the locking callbacks are in place. A software surface stays put and
    // is offered directly, all lines as one block.
    if (sdlgfx.hardware_surface) {
        SDL_LockSurface(s);
        d.pixels = nullptr;
        d.driver_buffer = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(s->pitch)));
        d.block_lines = 0;
        SDL_UnlockSurface(s);
    } else {
        d.block_lines = d.height;
        d.pixels = static_cast<uint8_t *>(s->pixels);
        d.driver_buffer = nullptr;
    }
    d.line_buffer = nullptr;
    d.pixel_bytes = s->format->BytesPerPixel;
    d.row_bytes = s->pitch;
    sdlgfx.pixel_bits = s->format->BytesPerPixel * 8;
    // Gives a reopened 8-bit screen its colours back; SDL ignores the call for a surface without a
    // palette.
    SDL_SetColors(s, sdlgfx.chipset_palette, 0, 256);
    drawing_reinit();
    // The new surface may lie at the old address, so the comparison in sdl_lock_surface must not
    // see the previous pointer.
    sdlgfx.last_pixels = nullptr;
    return 1;
}

void sdl_display_close()
{
    // The surfaces belong to SDL's video subsystem and are released while it still runs.
    sdl_free_surfaces();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    dump_custom_registers();
}

// ---- Switches and settings ----

void sdl_switch_fullscreen()
{
    // This is only a request: sdl_open_screen replaces it with the mode SDL granted. If the reopen
    // fails, no surface is left and locking answers 0.
    sdlgfx.fullscreen = !sdlgfx.fullscreen;
    sdl_free_surfaces();
    sdl_open_screen();
    // The new surface holds nothing of the old picture, so unchanged lines have to be drawn again
    // too.
    request_full_redraw();
}

void sdl_switch_grab()
{
    // Full screen holds the grab for as long as it lasts, so the switch works only in a window.
    if (sdlgfx.fullscreen)
        return;
    if (SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_ON) {
        SDL_WM_GrabInput(SDL_GRAB_OFF);
        // The window system can refuse a grab change. The state is queried again, and the flag and
        // cursor change only once the new state is confirmed.
        if (SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_OFF) {
            sdlgfx.grabbed = 0;
            if (!current_prefs.hide_cursor)
                SDL_ShowCursor(SDL_ENABLE);
        }
    } else {
        SDL_WM_GrabInput(SDL_GRAB_ON);
        if (SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_ON) {
            SDL_WarpMouse(0, 0);
            sdlgfx.grabbed = 1;
            SDL_ShowCursor(SDL_DISABLE);
        }
    }
}

int sdl_display_prefs_check()
{
    prefs_record &cur = current_prefs;
    prefs_record &pend = pending_prefs;
    // The key mapping does not depend on the screen, so it is applied at once without a reopen.
    if (pend.map_raw_keys != cur.map_raw_keys) {
        cur.map_raw_keys = pend.map_raw_keys;
        sdl_select_keymap_mode();
    }
    bool sizes = pend.gfx_width_windowed != cur.gfx_width_windowed ||
                 pend.gfx_height_windowed != cur.gfx_height_windowed ||
                 pend.gfx_width_fullscreen != cur.gfx_width_fullscreen ||
                 pend.gfx_height_fullscreen != cur.gfx_height_fullscreen;
    // The clamp changes the pending values, which are then copied to the current ones. Both end up
    // equal, so an out-of-range request does not trigger a reopen at every frame end.
    if (sizes)
        clamp_display_sizes(&pend);
    bool others = pend.gfx_lores != cur.gfx_lores || pend.gfx_linemode != cur.gfx_linemode ||
                  pend.gfx_correct_aspect != cur.gfx_correct_aspect ||
                  pend.gfx_center_horizontal != cur.gfx_center_horizontal ||
                  pend.gfx_center_vertical != cur.gfx_center_vertical ||
                  pend.gfx_fullscreen_amiga != cur.gfx_fullscreen_amiga ||
                  pend.gfx_fullscreen_picasso != cur.gfx_fullscreen_picasso;
    if (!sizes && !others)
        return 0;
    // While the card is shown the screen is left alone here and below: the settings are still
    // copied, but nothing is closed or reopened.
    if (!sdlgfx.card_shown)
        sdl_free_surfaces();
    cur.gfx_width_windowed = pend.gfx_width_windowed;
    cur.gfx_height_windowed = pend.gfx_height_windowed;
    cur.gfx_width_fullscreen = pend.gfx_width_fullscreen;
    cur.gfx_height_fullscreen = pend.gfx_height_fullscreen;
    cur.gfx_lores = pend.gfx_lores;
    cur.gfx_linemode = pend.gfx_linemode;
    cur.gfx_correct_aspect = pend.gfx_correct_aspect;
    cur.gfx_center_horizontal = pend.gfx_center_horizontal;
    cur.gfx_center_vertical = pend.gfx_center_vertical;
    cur.gfx_fullscreen_amiga = pend.gfx_fullscreen_amiga;
    cur.gfx_fullscreen_picasso = pend.gfx_fullscreen_picasso;
    host_ui_display_changed();
    if (!sdlgfx.card_shown)
        sdl_open_screen();
    return 0;
}

void sdl_screenshot(int)
{
    log_message("Screenshot not supported yet\n");
}

int sdl_is_fullscreen()
{
    return sdlgfx.fullscreen;
}

int sdl_debugger_usable()
{
    return 1;
}

int sdl_pointer_trap_supported()
{
    return 1;
}

int sdl_pointer_trap_enabled()
{
    return 1;
}

// Only fills in pointers; SDL itself is first started by display_probe. The graphics card's
// operations are installed along with the display's, since both share the one SDL screen.
void sdl_graphics_install()
{
    host_graphics = {
        .display_probe = sdl_display_probe,
        .display_start = sdl_display_start,
        .display_close = sdl_display_close,
        .display_prefs_check = sdl_display_prefs_check,
        .debugger_usable = sdl_debugger_usable,
        .poll_events = sdl_poll_events,
        .switch_rtg = sdl_switch_rtg,
        .flush_rtg_palette = sdl_flush_rtg_palette,
        .switch_fullscreen = sdl_switch_fullscreen,
        .switch_grab = sdl_switch_grab,
        .screenshot = sdl_screenshot,
        .pointer_trap_supported = sdl_pointer_trap_supported,
        .pointer_trap_enabled = sdl_pointer_trap_enabled,
        .parse_option = sdl_parse_option,
        .save_options = sdl_save_options,
        .default_options = sdl_default_options,
    };
    rtg_ops = &sdl_rtg_ops;
}
