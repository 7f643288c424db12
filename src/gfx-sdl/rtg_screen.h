// The graphics card's screen on the host: the offered formats and modes, switching the SDL
// screen between the chipset display and the card, the card's mode and palette on the host,
// direct pixel access, host fills and copies, and the host rows that changed.
#pragma once
#include <cstdint>
#include <vector>

#include "sdlgfx.h"

// The card's host screen, shared with the card.
struct rtg_host_screen_record {
    int32_t width;              // card screen width in pixels
    int32_t height;             // card screen height in rows
    int32_t depth;              // the mode's bits per pixel, the display depth once open
    int32_t row_bytes;          // bytes per host row
    int32_t host_pixel_bytes;   // bytes per host pixel
    int32_t ready;              // a host screen for the card is open
    int32_t pixel_format;       // the card pixel format matching the host's pixels
    // The surface the screen opened with: host writes stay inside it.
    int32_t surface_width;
    int32_t surface_height;
    uint32_t colour_lookup[256];   // host pixel value of each palette index
};
extern rtg_host_screen_record rtg_host_screen;

// Colours of an 8-bit card mode on an 8-bit host.
extern SDL_Color rtg_palette[256];

// The host rows that changed: one flag per row up to the tallest offered mode, plus the end
// mark at the card's height.
extern std::vector<uint8_t> rtg_dirty_lines;
extern int32_t rtg_dirty;
extern int32_t rtg_first_dirty;
extern int32_t rtg_last_dirty;

// Card pixel formats.
constexpr int RTG_FORMAT_NONE = 0;
constexpr int RTG_FORMAT_CLUT = 1;
constexpr int RTG_FORMAT_R8G8B8 = 2;
constexpr int RTG_FORMAT_B8G8R8 = 3;
constexpr int RTG_FORMAT_R5G6B5PC = 4;   // 16-bit red 5, green 6, blue 5, low byte first
constexpr int RTG_FORMAT_R5G5B5PC = 5;   // 15-bit red 5, green 5, blue 5, low byte first
constexpr int RTG_FORMAT_A8R8G8B8 = 6;
constexpr int RTG_FORMAT_A8B8G8R8 = 7;
constexpr int RTG_FORMAT_R8G8B8A8 = 8;
constexpr int RTG_FORMAT_B8G8R8A8 = 9;
constexpr int RTG_FORMAT_R5G6B5 = 10;
constexpr int RTG_FORMAT_R5G5B5 = 11;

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
// sdl_rtg_screen_opened, which the display driver calls too, are declared in sdlgfx.h).
int sdl_add_rtg_modes(uint16_t *format_mask);
void sdl_set_rtg_mode(int width, int height, int depth);
void sdl_set_rtg_palette(int first, int count);
uint8_t *sdl_lock_rtg();
void sdl_unlock_rtg();
void sdl_mark_rtg_lines(int first, int last);
int sdl_fill_rtg_rect(int x, int y, int width, int height, uint32_t colour);
int sdl_blit_rtg_rect(int src_x, int src_y, int dst_x, int dst_y, int width, int height, int opcode);
int sdl_bits_per_gun();

// The table through which the card reaches the host; rtg_ops points at sdl_rtg_ops unless a
// test gives the card another screen.
struct rtg_host_ops {
    int (*add_rtg_modes)(uint16_t *format_mask);
    void (*switch_rtg)(int on);
    void (*set_rtg_mode)(int width, int height, int depth);
    void (*set_rtg_palette)(int first, int count);
    uint8_t *(*lock_rtg)();
    void (*unlock_rtg)();
    void (*mark_rtg_lines)(int first, int last);
    int (*fill_rtg_rect)(int x, int y, int width, int height, uint32_t colour);
    int (*blit_rtg_rect)(int src_x, int src_y, int dst_x, int dst_y, int width, int height, int opcode);
    int (*bits_per_gun)();
    // Frees the screen and opens it again, for the card at width x height or for the chipset
    // display at its own size; 1 or 0.
    int (*reopen_screen)(int card_shown, int width, int height);
};
extern const rtg_host_ops sdl_rtg_ops;
extern const rtg_host_ops *rtg_ops;

// The display driver's reopen of the SDL screen, the table's reopen_screen.
int sdl_reopen_rtg_screen(int card_shown, int width, int height);
// Back to the reset dirty state: no row dirty.
void rtg_reset_dirty();
// The event pump's part: every run of consecutive dirty rows goes to push (first row, row
// count), the flags are cleared and the dirty state reset. Nothing is pushed while the card is
// not shown.
void rtg_push_dirty_rows(void (*push)(int first, int count));
// The same, pushing each run to the SDL screen.
void sdl_push_rtg_rows();
