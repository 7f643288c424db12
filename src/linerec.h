// Line records for drawing: the entries the line handler, the colour registers and the
// bitplane fetch use.
#pragma once
#include <cstdint>

// What one display line shows, as the fetch, the window and the control registers left it.
struct line_playfield_record {
    int32_t plfleft;           // colour clock where the line's playfield began, -1 without
    int32_t playfield_end;     // colour clock where the playfield output ends
    int32_t playfield_words;   // 32-pixel words stored per plane, -1 while not finished
    int32_t window_first;      // line pixel where the window opened, 0 open at line start
    int32_t window_last;       // line pixel where the window closed, -1 not closed
    int32_t snapshot_index;
    uint16_t bplcon0, bplcon2, bplcon3, bplcon4;
    uint8_t plane_count;       // the most planes the fetch used on the line
    uint8_t plane_res;         // 0 lores, 1 hires, 2 superhires
    uint16_t line_flags;
};
constexpr uint16_t LINE_USES_HAM = 0x4000;
constexpr uint16_t LINE_STARTS_IN_HAM = 0x2000;

// 32-pixel words per plane row, and the planes of a line.
constexpr int PLANE_ROW_WORDS = 50;
constexpr int PLANE_ROWS = 8;

// The record of the line being recorded, and the stored record of the same line from the
// previous frame.
extern line_playfield_record line_in_progress;
line_playfield_record *stored_line_playfield();
// The current line's plane rows: word w of plane k holds pixels 32w to 32w+31, leftmost in
// the most significant bit.
uint32_t (*line_plane_data())[PLANE_ROW_WORDS];
// The current line differs from the previous frame's.
extern int line_changed;
extern int32_t frame_first_bitplane_line, frame_last_bitplane_line;

// Allocates the per-frame tables (first start-up only) and clears the overflow counters.
void line_records_alloc();
// Starts the records of a new line (display line index and kind chosen by the caller).
void begin_line_records(uint32_t index, int kind);
// Line end: window and fetch decisions to the line end, the playfield end, sprite decisions,
// the colour snapshot and the comparison with the previous frame. Answers whether the line
// changed.
int finish_line_records(int hpos);
// The line has a playfield (collision checks are run then).
int line_has_playfield();
void collision_checks(int level);
// Frame start: display-window state, display line index and line kind 0.
void line_records_frame_start();
// Appends a colour or bitplane-control change (regno 0x1100 and up) at hpos of the line.
void record_color_change(int hpos, int regno, uint16_t value);
// COLOR00-COLOR31 write and read (n = 0-31).
void write_color_register(int hpos, int n, uint16_t value);
uint16_t read_color_register(int n);
// All colour registers 0 with their host values (chipset reset).
void line_records_reset();
// Every chipset reset: the per-frame sprite entry tables and both sprite pixel buffers start
// empty.
void line_records_clear_frame_tables();
// Completing a state restore: every colour register is recorded again for drawing, with its
// host value.
void line_records_rerecord_colors();

// Where one display line's sprite entries and colour changes lie in the frame's tables.
struct line_draw_range_record {
    int32_t first_sprite_entry, end_sprite_entry;
    int32_t first_color_change, end_color_change;
    int32_t color_change_count, sprite_entry_count;
};
// The colour registers in force at a line's start, with their host values.
struct color_snapshot_record {
    uint16_t ecs_colors[32];
    uint32_t host_colors[256];
    uint32_t aga_colors[256];
};
// A colour (regno 0-255) or bitplane-control change (0x1000 + register offset) during a line;
// regno -1 marks the end.
struct color_change_entry {
    int32_t hpos;
    int32_t regno;
    uint32_t value;
};
// Sprite positions pos .. max - 1 of a line, their pixels from first_pixel on.
struct sprite_span {
    uint16_t pos, max;
    int32_t first_pixel;
    int32_t has_attached;
};

// The tables of the frame to be drawn, as drawing reads them at the frame end.
struct frame_line_records {
    line_playfield_record *playfield;               // per display line index
    line_draw_range_record *ranges;                 // per display line index
    color_change_entry *changes;
    color_snapshot_record *snapshots;
    sprite_span *sprites;
    uint16_t *sprite_pixels;                        // indexed by first_pixel
    uint8_t *sprite_attach_marks;
    uint32_t (*plane_data)[PLANE_ROWS][PLANE_ROW_WORDS];   // per display line index
};
frame_line_records current_frame_records();
// Frame start: the two sets of per-frame tables change roles.
void swap_change_tables();
// Clears both frame halves of the sprite attachment marks.
void clear_sprite_attach_marks();
