// The graphics card's screen on the host: the offered formats and modes, switching the SDL
// screen between the chipset display and the card, the card's mode and palette on the host,
// direct pixel access, host fills and copies, and the host rows that changed.
#pragma once
#include <cstdint>
#include <vector>

#include "picasso96.h"
#include "sdlgfx.h"

// The SDL screen's side of the card: the colours of an 8-bit card mode on an 8-bit host, and
// the host rows that changed (one flag per row up to the tallest offered mode, plus the end
// mark at the card's height). Written by the card's host operations below, read and cleared
// by the event pump's row push.
struct rtg_screen_state {
    SDL_Color rtg_palette[256];
    std::vector<uint8_t> rtg_dirty_lines = std::vector<uint8_t>(1201);
    int32_t rtg_dirty = 0;
    int32_t rtg_first_dirty = 1;
    int32_t rtg_last_dirty = -1;
};
extern rtg_screen_state rtg_screen;

// The card format whose bytes in memory are those of a host pixel with these masks. The host
// is little-endian: a pixel's lowest-order byte comes first in memory.
int rtg_host_pixel_format(int depth, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask);

// What the mode list is built from: the host's video format, which full-screen sizes it
// accepts, and the host's own list of sizes.
struct host_mode_size {
    uint16_t width;
    uint16_t height;
};
struct rtg_host_video {
    int depth;        // display depth in bits
    int pixel_bits;   // bytes per pixel x 8
    uint32_t red_mask, green_mask, blue_mask;
    int (*mode_ok)(int width, int height, int depth);
    const host_mode_size *host_modes;
    int host_mode_count;
};
struct rtg_mode_entry;
// Fills list (at most max entries) with the offered modes and stores the offered formats in
// *format_mask; answers the number of entries.
int rtg_build_mode_list(const rtg_host_video &video, rtg_mode_entry *list, int max,
                        uint16_t *format_mask);

// The host operations, on the SDL screen (sdl_switch_rtg, sdl_flush_rtg_palette and
// sdl_rtg_screen_opened, which the display driver calls too, are declared in sdlgfx.h); the
// table of them that the host's driver installation gives the card (rtg_ops).
int sdl_add_rtg_modes(uint16_t *format_mask);
void sdl_set_rtg_mode(int width, int height, int depth);
void sdl_set_rtg_palette(int first, int count);
uint8_t *sdl_lock_rtg();
void sdl_unlock_rtg();
void sdl_mark_rtg_lines(int first, int last);
int sdl_fill_rtg_rect(int x, int y, int width, int height, uint32_t colour);
int sdl_blit_rtg_rect(int src_x, int src_y, int dst_x, int dst_y, int width, int height, int opcode);
int sdl_bits_per_gun();

extern const rtg_host_ops sdl_rtg_ops;

// Back to the reset dirty state: no row dirty.
void rtg_reset_dirty();
// The event pump's part: every run of consecutive dirty rows goes to push (first row, row
// count), the flags are cleared and the dirty state reset. Nothing is pushed while the card is
// not shown.
void rtg_push_dirty_rows(void (*push)(int first, int count));
// The same, pushing each run to the SDL screen.
void sdl_push_rtg_rows();
