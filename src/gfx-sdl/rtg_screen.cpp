// The graphics card's screen on the SDL host: the offered modes and formats, switching the SDL
// screen between the chipset display and the card, the card's mode and palette, direct pixel
// access, host fills and copies, and the rows that changed.
// Entry points: sdl_rtg_ops (the card's host table, installed with the display driver),
// sdl_switch_rtg and sdl_rtg_screen_opened (the display driver), sdl_push_rtg_rows (the event
// pump), rtg_build_mode_list.
#include "rtg_screen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "log.h"
#include "picasso96.h"
#include "drawing.h"

// Connects the emulated graphics card to the SDL surface in sdlgfx. The card sets a size and
// palette here, locks the surface or asks for fills and copies, and marks the rows it changed;
// once per pump run those rows are pushed as runs and forgotten. Mode and surface facts are shared
// through rtg_host_screen, the card's colours come from rtg_state, and the dirty flags live in
// rtg_screen. A reopened screen must go through sdl_rtg_screen_opened, which refreshes the surface
// facts and clears the flags.
rtg_screen_state rtg_screen;

// The display driver's reopen of the SDL screen, the table's reopen_screen.
static int sdl_reopen_rtg_screen(int card_shown, int width, int height);

// The initialisers are positional, so their order must follow the members of rtg_host_ops.
// Reopening is called through rtg_ops and not directly, so the installed table decides how the
// screen is opened.
const rtg_host_ops sdl_rtg_ops = {
    sdl_add_rtg_modes, sdl_switch_rtg,  sdl_set_rtg_mode,   sdl_set_rtg_palette, sdl_lock_rtg,
    sdl_unlock_rtg,    sdl_mark_rtg_lines, sdl_fill_rtg_rect, sdl_blit_rtg_rect,  sdl_bits_per_gun,
    sdl_reopen_rtg_screen,
};

// Matches the depth and all three masks exactly. A 32-bit pixel with blue mask 0xFF and red mask
// 0xFF0000 lies in memory as blue, green, red and a fourth byte, hence B8G8R8A8. A layout without
// a row gives RTG_FORMAT_NONE.
int rtg_host_pixel_format(int depth, uint32_t r, uint32_t g, uint32_t b)
{
    // Red mask 0x7C00 has rows for depth 15 and depth 16, so a host that counts the spare bit in
    // its depth still gets the 5-5-5 format.
    struct layout {
        int depth;
        uint32_t r, g, b;
        int format;
    };
    // The byte that comes first in memory is the pixel's lowest-order byte.
    static const layout layouts[] = {
        {15, 0x7C00, 0x3E0, 0x1F, RTG_FORMAT_R5G5B5PC},
        {16, 0xF800, 0x7E0, 0x1F, RTG_FORMAT_R5G6B5PC},
        {16, 0x7C00, 0x3E0, 0x1F, RTG_FORMAT_R5G5B5PC},
        {24, 0xFF0000, 0xFF00, 0xFF, RTG_FORMAT_B8G8R8},
        {24, 0xFF, 0xFF00, 0xFF0000, RTG_FORMAT_R8G8B8},
        {32, 0xFF0000, 0xFF00, 0xFF, RTG_FORMAT_B8G8R8A8},
        {32, 0xFF, 0xFF00, 0xFF0000, RTG_FORMAT_R8G8B8A8},
        {32, 0xFF000000, 0xFF0000, 0xFF00, RTG_FORMAT_A8B8G8R8},
        {32, 0xFF00, 0xFF0000, 0xFF000000, RTG_FORMAT_A8R8G8B8},
    };
    // Palette pixels have no channel masks to compare, so depth 8 is answered before the table is
    // searched.
    if (depth == 8)
        return RTG_FORMAT_CLUT;
    for (const layout &l : layouts)
        if (l.depth == depth && l.r == r && l.g == g && l.b == b)
            return l.format;
    return RTG_FORMAT_NONE;
}

static const host_mode_size standard_sizes[] = {
    {320, 200}, {320, 240}, {320, 256}, {320, 400}, {640, 350}, {640, 480},
    {640, 512}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 1024},
};

// Standard sizes come first, each if mode_ok accepts it, then the sizes that only the host's list
// has. It also records the host's pixel format and resizes the dirty-row table, so it has effects
// beyond filling the list.
int rtg_build_mode_list(const rtg_host_video &video, rtg_mode_entry *list, int max,
                        uint16_t *format_mask)
{
    int format = rtg_host_pixel_format(video.depth, video.red_mask, video.green_mask, video.blue_mask);
    rtg_host_screen.pixel_format = format;
    // Hosts with 2 or 4 bytes per pixel offer each size twice, in the host's format and as an
    // 8-bit mode. On a 16-bit host 640x480 gives one entry with 2 bytes per pixel and one with 1.
    // Hosts with 1 or 3 bytes per pixel get a single entry.
    bool two_entries = video.pixel_bits == 16 || video.pixel_bits == 32;
    *format_mask = static_cast<uint16_t>((1u << format) | (two_entries ? 2u : 0u));
    int count = 0;
    auto add = [&](int w, int h, int bytes, int depth) {
        // A full list drops further modes without an error, so the count returned is at most max.
        if (count >= max)
            return;
        rtg_mode_entry &e = list[count++];
        e = rtg_mode_entry{};
        e.width = w;
        e.height = h;
        e.bytes_per_pixel = bytes;
        e.refresh = 75;
        log_message("SDLGFX: Added P96 mode: %dx%dx%d\n", w, h, depth);
    };
    auto add_size = [&](int w, int h) {
        // pixel_bits sets the storage size and depth is only logged: a 15-bit display has
        // pixel_bits 16 and so takes 2 bytes per pixel.
        add(w, h, video.pixel_bits / 8, video.depth);
        if (two_entries)
            add(w, h, 1, 8);
    };
    for (const host_mode_size &s : standard_sizes)
        if (video.mode_ok != nullptr && video.mode_ok(s.width, s.height, video.depth))
            add_size(s.width, s.height);
    for (int i = 0; i < video.host_mode_count; i++) {
        const host_mode_size &m = video.host_modes[i];
        // A host size that equals a standard one is skipped, because the first loop has already
        // decided on it. 1024x768 is therefore not added twice, while 1920x1080 is added here
        // without asking mode_ok.
        bool standard = std::any_of(std::begin(standard_sizes), std::end(standard_sizes),
                                    [&](const host_mode_size &s) {
                                        return s.width == m.width && s.height == m.height;
                                    });
        if (!standard)
            add_size(m.width, m.height);
    }
    // The dirty-row table holds every row of the tallest mode and its end mark.
    int tallest = 1200;
    for (int i = 0; i < count; i++)
        tallest = std::max(tallest, list[i].height);
    // The extra element is the place for the end mark: with 1200 rows the valid row indexes are 0
    // to 1199 and the mark can sit at 1200. A mode 1440 rows high makes the table 1441 long.
    // Assigning also clears every flag.
    rtg_screen.rtg_dirty_lines.assign(static_cast<size_t>(tallest) + 1, 0);
    return count;
}

static int sdl_mode_ok(int width, int height, int depth)
{
    // SDL answers 0 for an unsupported size and otherwise a bit depth, which may differ from the
    // one asked for; any non-zero answer counts as accepted.
    return SDL_VideoModeOK(width, height, depth, SDL_FULLSCREEN | SDL_HWSURFACE) != 0;
}

int sdl_add_rtg_modes(uint16_t *format_mask)
{
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    rtg_host_video video{};
    if (info != nullptr && info->vfmt != nullptr) {
        video.depth = info->vfmt->BitsPerPixel;
        video.pixel_bits = info->vfmt->BytesPerPixel * 8;
        video.red_mask = info->vfmt->Rmask;
        video.green_mask = info->vfmt->Gmask;
        video.blue_mask = info->vfmt->Bmask;
    }
    video.mode_ok = sdl_mode_ok;
    host_mode_size sizes[SDL_MAX_HOST_MODES];
    // The clamp keeps the copy below within the local array. That array only has to live until
    // rtg_build_mode_list returns.
    int count = std::clamp(sdlgfx.host_mode_count, 0, SDL_MAX_HOST_MODES);
    for (int i = 0; i < count; i++)
        sizes[i] = {sdlgfx.host_mode_list[i].width, sdlgfx.host_mode_list[i].height};
    video.host_modes = sizes;
    video.host_mode_count = count;
    return rtg_build_mode_list(video, picasso.rtg_modes, RTG_MAX_MODES, format_mask);
}

static bool host_is_palette()
{
    return sdlgfx.sdl_screen != nullptr && sdlgfx.sdl_screen->format->BytesPerPixel == 1;
}

// A colour byte in a true-colour channel: its top bits, at the channel's position.
static uint32_t channel_value(uint8_t value, uint8_t loss, uint8_t shift)
{
    // For full red 0xFF on a 5-6-5 screen, loss 3 leaves 0x1F and shift 11 puts it at 0xF800.
    return static_cast<uint32_t>(value >> loss) << shift;
}

static void fill_colour_lookup(int first, int end)
{
    // Turns each card colour into a finished host pixel, so an 8-bit card pixel can be converted
    // by one table lookup.
    const SDL_PixelFormat *f = sdlgfx.sdl_screen->format;
    for (int i = first; i < end; i++) {
        const card_colour &c = rtg_state.card_palette[i];
        rtg_host_screen.colour_lookup[i] = channel_value(c.red, f->Rloss, f->Rshift) |
                                           channel_value(c.green, f->Gloss, f->Gshift) |
                                           channel_value(c.blue, f->Bloss, f->Bshift);
    }
}

static void pass_palette(int first, int end)
{
    // Callers pass a half-open range within 0 to 256. Without a screen there is no pixel format to
    // convert to, so nothing is stored.
    if (sdlgfx.sdl_screen == nullptr || first >= end)
        return;
    // An 8-bit host gets the colours in its own palette and needs no pixel conversion. Other hosts
    // have no palette to set, so the lookup table is refilled instead.
    if (host_is_palette()) {
        for (int i = first; i < end; i++) {
            const card_colour &c = rtg_state.card_palette[i];
            rtg_screen.rtg_palette[i].r = c.red;
            rtg_screen.rtg_palette[i].g = c.green;
            rtg_screen.rtg_palette[i].b = c.blue;
        }
        SDL_SetColors(sdlgfx.sdl_screen, rtg_screen.rtg_palette + first, first, end - first);
    } else {
        fill_colour_lookup(first, end);
    }
}

void sdl_switch_rtg(int on)
{
    // Reduced to 0 or 1 so that the comparison with card_shown works for any non-zero argument.
    on = on != 0;
    if (sdlgfx.card_shown == on)
        return;
    sdlgfx.card_shown = on;
    rtg_ops->reopen_screen(on, rtg_host_screen.width, rtg_host_screen.height);
    // sdl_set_rtg_palette ignores changes while the card is hidden, so all 256 colours are passed
    // now. This has to follow the reopening, since the colours go to the new surface or are packed
    // in its format.
    if (on && rtg_state.card_format == RTG_FORMAT_CLUT)
        pass_palette(0, 256);
}

void sdl_rtg_screen_opened()
{
    // Without a surface the card sees ready as 0 and the old measurements stay as they were.
    rtg_host_screen.ready = sdlgfx.sdl_screen != nullptr;
    if (sdlgfx.sdl_screen != nullptr) {
        rtg_host_screen.row_bytes = sdlgfx.sdl_screen->pitch;
        rtg_host_screen.depth = sdlgfx.sdl_screen->format->BitsPerPixel;
        rtg_host_screen.host_pixel_bytes = sdlgfx.sdl_screen->format->BytesPerPixel;
        rtg_host_screen.surface_width = sdlgfx.sdl_screen->w;
        rtg_host_screen.surface_height = sdlgfx.sdl_screen->h;
    }
    std::fill(rtg_screen.rtg_dirty_lines.begin(), rtg_screen.rtg_dirty_lines.end(), 0);
    rtg_reset_dirty();
}

void rtg_reset_dirty()
{
    // The bounds start inverted, so the first marked row replaces both: with height 480 they are
    // 481 and -1, and marking row 10 makes both 10.
    rtg_screen.rtg_dirty = 0;
    rtg_screen.rtg_last_dirty = -1;
    rtg_screen.rtg_first_dirty = rtg_host_screen.height + 1;
}

void sdl_set_rtg_mode(int width, int height, int depth)
{
    // The mode is recorded even while the chipset display is shown, because sdl_switch_rtg opens
    // the screen with this size later.
    rtg_host_screen.width = width;
    rtg_host_screen.height = height;
    rtg_host_screen.depth = depth;
    if (sdlgfx.sdl_screen != nullptr)
        rtg_host_screen.host_pixel_bytes = sdlgfx.sdl_screen->format->BytesPerPixel;
    // A change of depth alone does not reopen the screen; only a missing surface or another size
    // does.
    if (sdlgfx.card_shown && (sdlgfx.sdl_screen == nullptr || width != sdlgfx.sdl_screen->w || height != sdlgfx.sdl_screen->h))
        rtg_ops->reopen_screen(1, width, height);
}

static int sdl_reopen_rtg_screen(int card_shown, int width, int height)
{
    sdl_free_surfaces();
    // The size must be in sdlgfx before sdl_open_screen, which takes no arguments. Going back to
    // the chipset display restores the size in host_display.
    sdlgfx.width = card_shown ? width : host_display.width;
    sdlgfx.height = card_shown ? height : host_display.height;
    return sdl_open_screen();
}

void sdl_set_rtg_palette(int first, int count)
{
    if (!sdlgfx.card_shown || rtg_state.card_format != RTG_FORMAT_CLUT)
        return;
    first = std::clamp(first, 0, 256);
    // With first 250 and count 10 the end is cut to 256, so six colours are passed. A negative
    // count gives an empty range.
    int end = std::clamp(first + std::max(count, 0), first, 256);
    pass_palette(first, end);
}

uint8_t *sdl_lock_rtg()
{
    if (sdlgfx.sdl_screen == nullptr)
        return nullptr;
    // A null answer means there is no pixel access, and no lock is held then. After success the
    // pointer is good until sdl_unlock_rtg, so each successful lock needs its unlock.
    if (SDL_MUSTLOCK(sdlgfx.sdl_screen) && SDL_LockSurface(sdlgfx.sdl_screen) != 0)
        return nullptr;
    // Read again after locking, because the pitch and the pixel address belong to the surface as
    // it is now.
    rtg_host_screen.row_bytes = sdlgfx.sdl_screen->pitch;
    rtg_host_screen.host_pixel_bytes = sdlgfx.sdl_screen->format->BytesPerPixel;
    rtg_host_screen.surface_width = sdlgfx.sdl_screen->w;
    rtg_host_screen.surface_height = sdlgfx.sdl_screen->h;
    return static_cast<uint8_t *>(sdlgfx.sdl_screen->pixels);
}

void sdl_unlock_rtg()
{
    if (sdlgfx.sdl_screen != nullptr && SDL_MUSTLOCK(sdlgfx.sdl_screen))
        SDL_UnlockSurface(sdlgfx.sdl_screen);
}

void sdl_mark_rtg_lines(int first, int last)
{
    // Writes to a hardware surface reach the display without a push, so no rows are recorded.
    if (sdlgfx.hardware_surface)
        return;
    // Only rows of the card's screen are tracked; the flag at its height is the end mark.
    int rows = std::min<int>(rtg_host_screen.height, static_cast<int>(rtg_screen.rtg_dirty_lines.size()) - 1);
    // Marking rows -3 to 500 on a 480-row screen marks 0 to 479. A range wholly outside becomes
    // inverted and is ignored.
    first = std::max(first, 0);
    last = std::min(last, rows - 1);
    if (last < first)
        return;
    rtg_screen.rtg_dirty = 1;
    rtg_screen.rtg_first_dirty = std::min(rtg_screen.rtg_first_dirty, first);
    rtg_screen.rtg_last_dirty = std::max(rtg_screen.rtg_last_dirty, last);
    std::fill(rtg_screen.rtg_dirty_lines.begin() + first, rtg_screen.rtg_dirty_lines.begin() + last + 1, 1);
}

// The part of a rectangle that lies on the screen, in SDL's rectangle.
static bool clip_to_screen(int x, int y, int w, int h, SDL_Rect *r)
{
    // A rectangle at x -10 with width 50 becomes x 0 with width 40. Zero or negative sizes leave
    // nothing and give false, with r untouched.
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + w, sdlgfx.sdl_screen->w), y1 = std::min(y + h, sdlgfx.sdl_screen->h);
    if (x1 <= x0 || y1 <= y0)
        return false;
    r->x = static_cast<Sint16>(x0);
    r->y = static_cast<Sint16>(y0);
    r->w = static_cast<Uint16>(x1 - x0);
    r->h = static_cast<Uint16>(y1 - y0);
    return true;
}

// Answers 1 when the fill is done, also when nothing of it lies on the screen, and 0 when SDL
// could not do it. The colour must already be a host pixel value, as SDL_FillRect does not convert
// it.
int sdl_fill_rtg_rect(int x, int y, int width, int height, uint32_t colour)
{
    if (sdlgfx.sdl_screen == nullptr)
        return 0;
    SDL_Rect r;
    if (!clip_to_screen(x, y, width, height, &r))
        return 1;
    if (SDL_FillRect(sdlgfx.sdl_screen, &r, colour) != 0)
        return 0;
    if (!sdlgfx.hardware_surface)
        sdl_mark_rtg_lines(r.y, r.y + r.h - 1);
    return 1;
}

int sdl_blit_rtg_rect(int src_x, int src_y, int dst_x, int dst_y, int width, int height, int opcode)
{
    // Only opcode 12 is carried out, as a plain copy.
    if (opcode != 12 || sdlgfx.sdl_screen == nullptr)
        return 0;
    SDL_Rect src, dst;
    // Both rectangles must lie on the screen whole, or the card copies by itself.
    if (!clip_to_screen(src_x, src_y, width, height, &src) || src.w != width || src.h != height ||
        !clip_to_screen(dst_x, dst_y, width, height, &dst) || dst.w != width || dst.h != height)
        return 0;
    if (SDL_BlitSurface(sdlgfx.sdl_screen, &src, sdlgfx.sdl_screen, &dst) != 0)
        return 0;
    // The rows come from the arguments, not from dst, which SDL may rewrite while blitting. With
    // dst_y 10 and height 5, rows 10 to 14 are marked.
    if (!sdlgfx.hardware_surface)
        sdl_mark_rtg_lines(dst_y, dst_y + height - 1);
    return 1;
}

// The palette always travels through sdl_set_rtg_palette: nothing is held back.
void sdl_flush_rtg_palette() {}

int sdl_bits_per_gun()
{
    return 8;
}

void rtg_push_dirty_rows(void (*push)(int first, int count))
{
    if (!sdlgfx.card_shown || !rtg_screen.rtg_dirty) {
        rtg_reset_dirty();
        return;
    }
    int end_mark = std::min<int>(rtg_host_screen.height, static_cast<int>(rtg_screen.rtg_dirty_lines.size()) - 1);
    // The row after the last one is always clear, so a run that reaches the bottom is closed
    // inside the loop and needs no extra push after it.
    rtg_screen.rtg_dirty_lines[static_cast<size_t>(end_mark)] = 0;
    // The walk goes one row past the last dirty one for the same reason. With rows 3, 4 and 7
    // dirty it runs from 3 to 8: clear row 5 pushes (3, 2) and clear row 8 pushes (7, 1).
    int last = std::min(rtg_screen.rtg_last_dirty + 1, end_mark);
    int run = -1;
    for (int row = std::max(rtg_screen.rtg_first_dirty, 0); row <= last; row++) {
        if (rtg_screen.rtg_dirty_lines[static_cast<size_t>(row)]) {
            rtg_screen.rtg_dirty_lines[static_cast<size_t>(row)] = 0;
            if (run < 0)
                run = row;
        } else if (run >= 0) {
            push(run, row - run);
            run = -1;
        }
    }
    rtg_reset_dirty();
}

static void push_to_screen(int first, int count)
{
    // SDL_UpdateRect does not clip, so the run is cut to the surface here. On a 480-row surface,
    // 20 rows from row 470 become 10.
    if (sdlgfx.sdl_screen == nullptr || first >= sdlgfx.sdl_screen->h)
        return;
    int w = std::min(rtg_host_screen.width, sdlgfx.sdl_screen->w);
    int h = std::min(count, sdlgfx.sdl_screen->h - first);
    SDL_UpdateRect(sdlgfx.sdl_screen, 0, first, static_cast<Uint32>(w), static_cast<Uint32>(h));
}

void sdl_push_rtg_rows()
{
    rtg_push_dirty_rows(push_to_screen);
}
