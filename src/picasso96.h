// The graphics card: its memory bank and how writes reach the host screen, its state and
// modes, whole-screen refresh and palette work, and the services the Amiga-side driver calls.
#pragma once
#include <cstdint>

struct cpu_regs;
struct mem_bank;

// Whether the host shows the card's display and whether the Amiga side asked for it are
// drawing's rtg_shown (switched by its end-of-frame work) and rtg_requested (drawing.h).

struct card_colour {
    uint8_t red, green, blue;
};

// The state of the card's displayed screen.
struct rtg_state_record {
    int32_t card_format;
    card_colour card_palette[256];
    uint32_t screen_address;
    uint16_t card_width;
    uint16_t bitmap_width;
    uint16_t card_bytes_per_row;
    uint16_t card_height;
    uint16_t bitmap_height;
    uint8_t card_depth;
    int32_t x_offset;
    int32_t y_offset;
    uint8_t card_bytes_per_pixel;
    uint8_t memory_reported;
};
extern rtg_state_record rtg_state;

// One offered mode.
struct rtg_mode_entry {
    int32_t width;
    int32_t height;
    int32_t bytes_per_pixel;
    int32_t refresh;
    char name[28];
};
constexpr int RTG_MAX_MODES = 64;

// The pending row of single writes: the row, the changed byte range (end exclusive) and the
// row's own range; line_start is NO_PENDING_LINE while nothing is pending.
struct card_pending_row {
    uint32_t pending_line, pending_start, pending_end, line_start, line_end;
};
constexpr uint32_t NO_PENDING_LINE = 0xFFFFFFFF;

// The card's working state: the vertical total it imposes on the beam, the offered modes and
// formats, the pending row of single writes, the panning, mode and byte-order flags, the
// palette's changed range and the planar expansion table. Written by the card, except the
// mode list, which the host driver fills in when the card asks for it (rtg_host_ops); the beam
// reads card_vtotal_set and card_frame_lines when it sets up its timing, and takes the
// vertical total through picasso_take_card_vtotal.
struct picasso_state {
    // The card imposes its own vertical total on the beam while set.
    uint32_t card_vtotal_set;
    uint32_t card_frame_lines;
    uint32_t card_vtotal_taken;    // card_frame_lines as the beam last took it
    rtg_mode_entry rtg_modes[RTG_MAX_MODES];
    int mode_count;
    uint16_t rtg_format_mask = 0x0002;
    // The largest width and height offered, for planar and 1 to 4 bytes per pixel.
    uint16_t max_resolution[5][2] = {{320, 240}, {640, 480}, {640, 480}, {640, 480}, {640, 480}};
    card_pending_row card_pending = {0, 0, 0, NO_PENDING_LINE, 0};
    uint32_t panning_used, mode_set, argb32_swap;
    int32_t palette_dirty_first = 256, palette_dirty_end = -1;
    // Entry b holds the bits of b, most significant first, as eight 0/1 bytes.
    uint32_t plane_expand_table[256][2];
};
extern picasso_state picasso;

// ---- The card's host screen ----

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

// The card's host screen: written by the host driver when it builds the mode list and opens
// or locks the screen for the card, read by the card's refresh and services.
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

// The table through which the card reaches the host screen. The host driver installs its own
// at start-up (a test may give the card another screen); until then a table without a screen:
// no modes, nothing to lock, fills and copies left to the card.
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
extern const rtg_host_ops no_rtg_ops;
extern const rtg_host_ops *rtg_ops;

extern mem_bank gfxcard_bank;

// Bytes per pixel of a card pixel format (0 for an unknown one).
int rtg_bytes_per_pixel(uint32_t format);

// Start-up (every chipset set-up; the mode list is built the first time only).
void picasso_init();
// Forgets the built mode list, so that the next picasso_init builds it again (a test aid).
void picasso_forget_modes();
void picasso_line_refresh();

// A RenderInfo as the services use it: the host address of its memory, its signed bytes per
// row, its pixel format and the guest address of its memory.
struct renderinfo_copy {
    uint8_t *memory;
    int32_t bytes_per_row;
    uint32_t format;
    uint32_t address;
};
void picasso_draw_rect(const renderinfo_copy &ri, int bytes_per_pixel, int src_x, int src_y,
                       int x, int y, int width, int height, int opcode, int host_blit_allowed);
// Whole-screen refresh (the argument is not used).
void picasso_refresh(int force);
// The card's display was switched on or off: the pending row is dropped and, when shown, the
// whole screen refreshed (the argument is not used).
void picasso_refresh_now(int shown);
void picasso_vsync();
void picasso_empty_hook();
void picasso_set_refresh_interval();
// The beam's take of the card's vertical total: true, and card_frame_lines noted as taken,
// when it differs from the one last taken.
bool picasso_take_card_vtotal();

// The services, numbered as the emulator service numbers them (16-34); 0 for a number
// without one.
uint32_t picasso_service(uint32_t number, cpu_regs *r);
