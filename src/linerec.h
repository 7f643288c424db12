// Line records for drawing: what the chipset records of every display line while a frame
// runs (playfield extent, window, bitplane control, colours and their changes, sprite spans
// with their pixels, plane data), compared with the previous frame's, and read by drawing at
// the frame end. Double tables have one half per frame; `change_set_index` selects the half
// being filled, the other holds the previous frame.
// Entry points: next_display_line and begin_line_records (the line start), finish_line_records
// (the line end), record_color_change and remember_line_colors (colour and bitplane-control
// writes), swap_change_tables (drawing, at the frame start), write_colour_register and
// read_colour_register (COLOR00-COLOR31), line_records_reset/line_records_clear_frame_tables/
// line_records_rerecord_colours (reset and restore), and describe_colour_registers and
// describe_aga_colour_registers (the colour words of "CHIP" and the "AGAC" body).
#pragma once
#include <cstdint>

class state_io;

// Table sizes.
constexpr int LINE_RECORD_LINES = 1155;   // line_playfield, line_draw_ranges
constexpr int SNAPSHOT_LINES = 1154;      // color_snapshot, line_plane_data
constexpr int SPRITE_BUFFER_HALF = 2032800; // sprite pixels per frame half (1,155 x 1,760)
constexpr int INITIAL_CHANGE_ENTRIES = 400;

// What one display line shows, as the fetch, the window and the control registers left it.
struct line_playfield_record {
    int32_t plfleft;           // colour clock where the line's fetch began, -1 without
    int32_t playfield_end;     // colour clock where the playfield output ends
    int32_t playfield_words;   // 32-pixel words stored per plane, -1 while not finished
    int32_t window_first;      // line pixel where the window opened, 0 open at line start
    int32_t window_last;       // line pixel where the window closed, -1 never opened
    int32_t snapshot_index;    // the line's colour snapshot, -1 until taken
    uint16_t bplcon0, bplcon2, bplcon3, bplcon4; // at line start
    uint8_t plane_count;       // the most planes the fetch used on the line
    uint8_t plane_res;         // 0 lores, 1 hires, 2 superhires
    uint16_t line_flags;
};
constexpr uint16_t LINE_FINE_SPRITES = 0x8000;  // a sprite finer than lores was recorded
constexpr uint16_t LINE_USES_HAM = 0x4000;
constexpr uint16_t LINE_STARTS_IN_HAM = 0x2000;

// Where a line's sprite entries and colour changes lie in the frame's tables.
struct line_draw_range {
    int32_t first_sprite_entry;
    int32_t end_sprite_entry;
    int32_t first_color_change;
    int32_t end_color_change;
    int32_t color_change_count;
    int32_t sprite_entry_count;
};

// The colour registers with their host pixel values.
struct colour_snapshot_record {
    uint16_t ecs_colors[32];   // 12-bit COLOR00-COLOR31 (chipsets without AGA)
    uint32_t host_colors[256]; // host pixel value per colour register
    uint32_t aga_colors[256];  // 24-bit 0x00RRGGBB (AGA)
};

// One colour or bitplane-control change made during a line.
struct color_change_entry {
    int32_t hpos;   // colour clock of the change
    int32_t regno;  // colour register 0-255, 0x1000 + register offset for BPLCONx, -1 end mark
    uint32_t value;
};
constexpr int32_t CHANGE_BPLCON0 = 0x1100;
constexpr int32_t CHANGE_BPLCON2 = 0x1104;
constexpr int32_t CHANGE_BPLCON3 = 0x1106;
constexpr int32_t CHANGE_BPLCON4 = 0x110C;

// Sprite positions pos to max-1 of a line, with their pixels from first_pixel on in the
// sprite pixel buffers (the span's length padded up to a multiple of 4).
struct sprite_span {
    uint16_t pos;
    uint16_t max;
    int32_t first_pixel;
    int32_t has_attached;
};

// Both halves in one array each; half 1 starts at SPRITE_BUFFER_HALF.
struct sprite_pixel_buffer_set {
    uint16_t *sprite_pixels;      // two bits per sprite: sprite n in bits 2n, 2n+1
    uint8_t *sprite_attach_marks; // bit 2k where an attached sprite of pair 2k/2k+1 lies
};

// 32-pixel words per plane row, and the planes of a line.
constexpr int PLANE_ROW_WORDS = 50;
constexpr int PLANE_ROWS = 8;

// The line records of the frame being recorded and of the previous one, the live colour
// registers, and the counters and flags of the current frame.
struct line_record_state {
    // The stored record of every display line (the last completed frame's), and the working
    // record of the line being recorded.
    line_playfield_record line_playfield[LINE_RECORD_LINES];
    line_playfield_record line_in_progress;
    line_draw_range line_draw_ranges[2][LINE_RECORD_LINES];
    colour_snapshot_record color_snapshot[2][SNAPSHOT_LINES];
    colour_snapshot_record chip_colors;
    color_change_entry *color_changes[2];
    sprite_span *sprite_entries[2];
    int32_t max_color_change, max_sprite_entry;
    sprite_pixel_buffer_set sprite_pixel_buffers;
    // Word w of plane k of a row holds pixels 32w to 32w+31, leftmost in the most significant
    // bit. Row r belongs to display line index r.
    uint32_t (*line_plane_data)[PLANE_ROWS][PLANE_ROW_WORDS];

    // Counters and flags of the current frame.
    int32_t change_set_index;
    int32_t sprite_entry_next, color_change_next;
    int32_t sprite_entry_overflow, color_change_overflow;
    int32_t snapshot_current, snapshot_next;
    int32_t new_span_pending;
    int line_changed;
    int line_kind;
    uint32_t display_line_index;
    int32_t frame_first_bitplane_line, frame_last_bitplane_line;
};
// Filled while the frame runs by this component's functions, among them the named writes
// below that the fetch, the shifter and the sprite decisions make on their own paths to the
// fields of line_in_progress; the fetch and the shifter also fill the plane rows, and the
// sprite decisions the sprite pixels, through the pointers this component hands out
// (current_plane_rows, line_records_sprite_pixels). Read by drawing
// at the frame end on its hot path (which also moves early colour changes and bitplane-control
// values between the records it paints, and resets the bitplane line extent), by the beam
// (the display line and its kind), the collision checks and the tests.
extern line_record_state line_records;

// The line differs from the stored one (a plane row word, the playfield's extent).
inline void line_records_mark_changed() { line_records.line_changed = 1; }
// Bitplane DMA ran on line v; displayed: v lies at or below the first display line.
inline void line_records_note_bitplane_line(int32_t v, bool displayed)
{
    if (displayed && (line_records.frame_first_bitplane_line == -1 || line_records.frame_first_bitplane_line > v))
        line_records.frame_first_bitplane_line = v;
    line_records.frame_last_bitplane_line = v;
}
// The line's playfield starts at colour clock p.
inline void line_records_set_playfield_start(int p) { line_records.line_in_progress.plfleft = p; }
// The line's playfield output ends at colour clock end, with words 32-pixel words per plane.
inline void line_records_set_playfield_end(int32_t end, int32_t words)
{
    line_records.line_in_progress.playfield_end = end;
    line_records.line_in_progress.playfield_words = words;
}
// The fetch used planes planes on the line: the line's plane count is at least that.
inline void line_records_note_plane_count(int planes)
{
    if (planes > line_records.line_in_progress.plane_count)
        line_records.line_in_progress.plane_count = static_cast<uint8_t>(planes);
}
// The display window opened at line pixel x, closed at line pixel x.
inline void line_records_set_window_first(int32_t x) { line_records.line_in_progress.window_first = x; }
inline void line_records_set_window_last(int32_t x) { line_records.line_in_progress.window_last = x; }
// The line's BPLCON0 as it starts (a write before the fetch begins).
inline void line_records_set_start_bplcon0(uint16_t value) { line_records.line_in_progress.bplcon0 = value; }
// The line's fetch runs at resolution res.
inline void line_records_set_plane_res(int res) { line_records.line_in_progress.plane_res = static_cast<uint8_t>(res); }
// BPLCON0 selected HAM during the line.
inline void line_records_set_uses_ham() { line_records.line_in_progress.line_flags |= LINE_USES_HAM; }
// The line's sprites are drawn at a finer resolution than lores.
inline void line_records_set_fine_sprites() { line_records.line_in_progress.line_flags |= LINE_FINE_SPRITES; }
// A sprite found no room in the span table or the pixel buffer.
inline void line_records_sprite_overflow() { line_records.sprite_entry_overflow++; }
// The sprite pixels of both frame halves, into which the sprite decisions draw.
inline uint16_t *line_records_sprite_pixels() { return line_records.sprite_pixel_buffers.sprite_pixels; }
// Pixels at to at + length - 1 of the sprite buffer belong to the attached pair with bit mark.
inline void line_records_mark_attached(int32_t at, uint32_t length, uint8_t mark)
{
    for (uint32_t u = 0; u < length; u++)
        line_records.sprite_pixel_buffers.sprite_attach_marks[at + u] |= mark;
}
// The sprite span for a sprite of length units at p: the previous one when the sprite starts
// within 16 units of its end, else a new one. Answers null when the table or the pixel buffer
// has no room.
sprite_span *line_records_sprite_span(uint32_t p, uint32_t length);

// The stored record of the line being recorded, and the plane rows it fetches into.
line_playfield_record *stored_line_playfield();
uint32_t (*current_plane_rows())[PLANE_ROW_WORDS];

// Start-up: the overflow counters cleared (the tables exist from program start).
void line_records_alloc();
// Chooses the display line index and line kind of the line at vpos and opens its records.
void next_display_line();
// Opens the records of the line at display_line_index.
void begin_line_records();
// Appends a colour or bitplane-control change at hpos of the current line.
void record_color_change(int hpos, int regno, uint32_t value);
// Gives the line its colour snapshot and compares it with the previous frame's.
void remember_line_colors();
// Line end: window and fetch to hpos, the playfield end, sprite decisions, the colour
// snapshot and the comparison with the previous frame. Answers whether the line changed.
int finish_line_records(int hpos);
// The line has a playfield (collision checks run then).
int line_has_playfield();
// Display line index and line kind back to 0 (the first line of a frame, a beam reset).
void line_records_restart_lines();
// Frame end: line_records_restart_lines, the window state and fetch reset.
void line_records_frame_start();
// Drawing's frame start: a frame that recorded no bitplane line takes first_display_line as
// its first, and the last is at least the first; then, once drawing has them,
// line_records_forget_bitplane_extent sets both back to -1 for the next frame.
void line_records_settle_bitplane_extent(int32_t first_display_line);
void line_records_forget_bitplane_extent();
// The sprite attach marks of both frame halves cleared (when the buffer exists).
void line_records_clear_attach_marks();
// Frame start after drawing: lazy clear of the sprite pixels, table growth, the halves
// swapped.
void swap_change_tables();
// COLOR00-COLOR31 write and read (n = 0-31).
void write_colour_register(int hpos, int n, uint16_t value);
uint16_t read_colour_register(int n);
// Chipset reset: the colour registers of the chipset 0 with their host values (the 32 ECS
// registers without AGA, where the AGA registers keep their values; all with AGA).
void line_records_reset();
// Every chipset reset: the per-frame sprite entry tables and both sprite pixel buffers start
// empty.
void line_records_clear_frame_tables();
// Completing a state restore: every colour register is recorded again for drawing, with its
// host value.
void line_records_rerecord_colours();
// The host pixel values of the colour registers and of every snapshot recomputed (the host
// pixel format changed).
void refresh_host_colors();
// "CHIP" chunk words 0x180-0x1BE: COLOR00-COLOR31 as the 12-bit registers hold them (restored
// masked to 12 bits). The "AGAC" body: the 256 AGA colour registers (0x00RRGGBB; restored
// masked to 24 bits).
void describe_colour_registers(state_io &io);
void describe_aga_colour_registers(state_io &io);
