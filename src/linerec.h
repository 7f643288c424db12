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
