// The graphics card: its memory bank and how writes reach the host screen, its state and
// modes, whole-screen refresh and palette work, and the services the Amiga-side driver calls.
#pragma once
#include <cstdint>

struct cpu_regs;
struct mem_bank;

// The card imposes its own vertical total on the beam while set.
extern uint32_t card_vtotal_set;
extern uint32_t card_frame_lines;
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
extern rtg_mode_entry rtg_modes[RTG_MAX_MODES];
extern int mode_count;
extern uint16_t rtg_format_mask;
// The largest width and height offered, for planar and 1 to 4 bytes per pixel.
extern uint16_t max_resolution[5][2];

// The pending row of single writes: the row, the changed byte range (end exclusive) and the
// row's own range; line_start is NO_PENDING_LINE while nothing is pending.
struct card_pending_row {
    uint32_t pending_line, pending_start, pending_end, line_start, line_end;
};
constexpr uint32_t NO_PENDING_LINE = 0xFFFFFFFF;
extern card_pending_row card_pending;

extern uint32_t panning_used, mode_set, argb32_swap;
extern int32_t palette_dirty_first, palette_dirty_end;

// Entry b holds the bits of b, most significant first, as eight 0/1 bytes.
extern uint32_t plane_expand_table[256][2];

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

// The services, numbered as the emulator service numbers them (16-34); 0 for a number
// without one.
uint32_t picasso_service(uint32_t number, cpu_regs *r);
