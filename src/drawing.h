// Drawing: the host display contract, the picture geometry, the decoding of recorded lines
// into host pixels and the frame loop.
#pragma once
#include <cstdint>

#include "linerec.h"

constexpr int LINE_KIND_SINGLE = 0;
constexpr int LINE_KIND_DOUBLED = 1;
constexpr int LINE_KIND_LACE_LONG = 2;
constexpr int LINE_KIND_LACE_SHORT = 3;
constexpr int LINE_KIND_SCANLINES = 4;

// ---- Host display ----------------------------------------------------------------------------

// What the host driver fills in when it opens a screen. Pixels are in the host's native byte
// order. Drawing installs no-op callbacks first; with block_lines 0 every finished row goes to
// line_done, which a driver that shows rows one by one replaces (the SDL driver keeps the
// no-op: its hardware surface, the one screen with block_lines 0, needs no row reports).
struct host_display_record {
    void (*line_done)(host_display_record *, int row);
    void (*lines_done)(host_display_record *, int first_row, int last_row);
    void (*frame_done)(host_display_record *, int first_row, int last_row);
    void (*clear_display)(host_display_record *);
    int (*lock_display)(host_display_record *);
    void (*unlock_display)(host_display_record *);
    uint8_t *pixels;         // row 0 of the frame buffer
    uint8_t *line_buffer;    // when set, every line is written here instead
    uint8_t *driver_buffer;  // one row of the driver's, to build a doubled row in
    int row_bytes;
    int pixel_bytes;         // 1, 2 or 4
    int width;
    int height;              // at most 2048
    int block_lines;         // 0: rows one by one through line_done; else blocks of at most this many rows
};
extern host_display_record host_display;

constexpr int MAX_HOST_ROWS = 2048;
constexpr int LINE_MAP_ENTRIES = 1154;
constexpr int LINE_STATE_ENTRIES = 1155;
// Widest line in lores pixels.
constexpr int LINE_LORES_PIXELS = 412;

enum : uint8_t {
    LINE_UNDECIDED = 1,
    LINE_DRAW = 2,
    LINE_DRAW_DOUBLED = 3,
    LINE_AS_BEFORE = 4,
    LINE_BLACK = 5,
    LINE_BLACK_DONE = 6,
    LINE_DONE = 7,
    LINE_DONE_AS_BEFORE = 8,
    LINE_STALE = 9,
};

// Drawing's state: the frame skip and the bits that inhibit frames, the output resolution
// shift, the picture geometry (row starts, line maps, the visible window, the display-window
// extent), the redraw state, the card's display flags and the per-line states. Written by
// drawing and the functions after it (the graphics card's request, the special event that
// switches the display off, the beam's frame end on a quit). Read by the chipset's line recording on its per-line paths (res_shift,
// frame_skip_count), the status line (row_starts), the input mapping's pointer trap
// (rtg_shown) and the card.
struct drawing_state {
    // 0 when the current frame is drawn.
    uint32_t frame_skip_count;
    // The output resolution shift: window and sprite positions are kept in its pixels.
    uint32_t res_shift = 1;
    // Bits that keep chipset frames from being drawn: 1 display off, 2 quit under way, 4 card
    // shown.
    uint32_t inhibit_frame;
    uint8_t *row_starts[MAX_HOST_ROWS + 1];
    int *amiga_to_row;
    int *row_to_amiga;
    int map_first_index;
    int max_visible_lines = -1;
    int visible_left, visible_right, visible_left_bytes;
    int diw_extent_min = 10000, diw_extent_max;
    int visible_top, visible_first_line, visible_line_count;
    int redraw_count;
    int screen_lost;
    int interlace_seen;
    int frames_since_draw;
    int rtg_shown, rtg_requested;
    uint8_t line_state[LINE_STATE_ENTRIES];
};
extern drawing_state drawing;
// The graphics card asks for its screen to be shown (or the Amiga display back); drawing's
// frame end switches.
inline void drawing_request_rtg(bool shown) { drawing.rtg_requested = shown ? 1 : 0; }
// The special event that switches the display off and on (inhibit_frame's bit 1).
inline void drawing_toggle_display_off() { drawing.inhibit_frame ^= 1; }
// The next frame is drawn, whatever the frame skip (the frame end of a quit).
inline void drawing_draw_next_frame() { drawing.frame_skip_count = 0; }

void drawing_setup();
void drawing_reinit();
void setup_row_starts();
void build_line_maps();
void centre_visible_window();
void begin_drawing_frame();
void track_diw_extent(int start, int stop);
void request_full_redraw();
int display_x_to_beam_x(int x);
int display_y_to_raster_line(int y);

// ---- Line decoding, sprites and writers -------------------------------------------------------

constexpr int INDEX_LINE_BYTES = 3520;
// Buffer position of the line's first fetched playfield pixel.
constexpr int PLAYFIELD_FIRST_PIXEL = 1760;

// The modes of the line being drawn, from its bitplane-control values.
struct line_mode_state {
    int line_bplres, line_planes, line_ham, line_ehb, line_dual, line_pf2pri;
    int line_pf1_sprite_pri, line_pf2_sprite_pri;
    uint32_t sprite_pri_mask;
    int line_pf2of, line_bplam, line_esprm, line_osprm;
    int border_blank, border_sprites;
    int res_diff;
};

// The line being drawn: the index line and its HAM colours and sprite marks, the colours in
// force, the line's modes, its record and its working positions. Written by the frame loop
// (drawing.cpp), which picks the record, the target row and the playfield span, and by the
// line decoding (drawing_line.cpp); read by both on their per-pixel paths.
struct line_drawing_state {
    uint8_t index_line_buffer[INDEX_LINE_BYTES];
    uint32_t ham_colour_line[INDEX_LINE_BYTES];
    uint8_t sprite_override_line[INDEX_LINE_BYTES];
    colour_snapshot_record draw_colours;
    line_mode_state line_modes;
    line_playfield_record *draw_record;
    uint8_t *line_target;
    int pf_draw_start, pf_draw_end, pf_real_start, pf_real_end;
    int pixel_offset, src_pixel;
};
extern line_drawing_state line_drawing;

// The playfield and sprite priority tables, built by drawing's start-up and read by the line
// decoding (tests read them too).
struct line_decode_tables {
    uint8_t dpf_index_pf1pri[256], dpf_index_pf2pri[256];
    uint8_t dpf_value_pf1pri[256], dpf_value_pf2pri[256];
    uint8_t dpf_owner_pf1pri[256], dpf_owner_pf2pri[256];
    uint8_t sprite_pri_single[256], sprite_pri_dual_pf1[256], sprite_pri_dual_pf2[256];
    uint8_t sprite_first_pair[256];
    // Eight pixels of one plane byte spread to one bit 0 in each of eight bytes, the leftmost
    // pixel (most significant bit) in the lowest-addressed byte of the native word.
    uint64_t plane_byte_spread[256];
};
extern line_decode_tables line_tables;
extern const uint8_t pf2_offsets[8];

void build_playfield_tables();
void build_sprite_priority_tables();
void decode_line_modes();
void forget_colour_snapshot();
void load_colour_snapshot(const colour_snapshot_record *snapshots, int index, int full);
// Decodes plane rows (words of host order, leftmost pixel in the most significant bit) into
// index_line_buffer from PLAYFIELD_FIRST_PIXEL on.
void bitplanes_to_indices(const uint32_t (*planes)[PLANE_ROW_WORDS], int words);
void ham_prime_line_start();
void ham_decode_line(int start, int end);
// The index_line_buffer position of line pixel x.
int line_pixel_source(int x);
void apply_five_plane_rule();
void sprite_compositor(const sprite_span &entry, const uint16_t *sprite_pixels, const uint8_t *attach_marks);
void write_index_line(int start, int end);
void fill_border_span(int start, int end);
void clear_index_line_margins();

// ---- Frame drawing ----------------------------------------------------------------------------

void set_line_state(uint32_t index, int kind, int changed);
// A line with a playfield had this display window (line pixels).
void track_diw_extent(int start, int stop);
void drawing_mark_redraw();
void drawing_line_hook(uint32_t index);
void draw_frame_lines();
// The frame end's drawing work: draws the frame, turns state-restore and quit requests into
// actions, applies changed settings.
void end_of_frame_display(uint16_t long_frame, int lof_changed);
// Puts the last drawn frame, which the host screen still holds, on the screen again (the
// window was uncovered while no new frame is drawn, as during a pause). Nothing while the
// graphics card's picture is shown.
void show_last_frame_again();
// The status bar of the bottom host rows.
void paint_led_status_line(int row);
