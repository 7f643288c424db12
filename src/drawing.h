// Frame drawing: the entries the line handler uses.
#pragma once
#include <cstdint>

// 0 when the current frame is drawn.
extern uint32_t frame_skip_count;
// Drawing's output resolution shift: window and sprite positions are kept in its pixels.
extern uint32_t res_shift;
// Bits that keep chipset frames from being drawn: 1 display off, 2 quit under way, 4 card shown.
extern uint32_t inhibit_frame;

constexpr int LINE_KIND_SINGLE = 0;
constexpr int LINE_KIND_DOUBLED = 1;
constexpr int LINE_KIND_LACE_LONG = 2;
constexpr int LINE_KIND_LACE_SHORT = 3;
constexpr int LINE_KIND_SCANLINES = 4;

void set_line_state(uint32_t index, int kind, int changed);
void drawing_mark_redraw();
void drawing_line_hook(uint32_t index);
void drawing_setup();
void drawing_reinit();
void draw_frame_lines();
void begin_drawing_frame();
// The frame end's drawing work: draws the frame, turns state-restore and quit requests into
// actions, applies changed settings.
void end_of_frame_display(uint16_t long_frame, int lof_changed);

// The host display: filled by the host display driver when it opens a screen; drawing reads
// the geometry and calls the six callbacks.
struct host_display_record {
    void (*line_done)(host_display_record *d, int row);
    void (*lines_done)(host_display_record *d, int first_row, int last_row);
    void (*frame_done)(host_display_record *d, int first_row, int last_row);
    void (*clear_display)(host_display_record *d);
    // 0: the frame buffer is not available and nothing is drawn this frame.
    int (*lock_display)(host_display_record *d);
    void (*unlock_display)(host_display_record *d);
    uint8_t *pixels;          // row 0 of the host frame buffer
    uint8_t *line_buffer;     // when set, every line is drawn here instead
    uint8_t *driver_buffer;   // one row owned by the driver
    int row_bytes;
    int pixel_bytes;          // 1, 2 or 4
    int width;
    int height;               // at most 2048
    int block_lines;          // 0: rows reported one by one through line_done
};
extern host_display_record host_display;

constexpr int MAX_HOST_ROWS = 2048;
// The address of every host row 0 ... height (pixels + row x row_bytes).
extern uint8_t *row_starts[MAX_HOST_ROWS + 1];
// Rebuilds row_starts; the driver's lock calls it when the pixels moved.
void setup_row_starts();
// The whole picture is drawn again (the host screen was switched or lost).
void request_full_redraw();
