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
// Picture geometry for the pointer trap: a host x as a beam position in hires pixels, a host
// row as its raster line, and the host display's rows.
int display_x_to_beam_x(int x);
int display_y_to_raster_line(int y);
int host_display_height();
// The frame end's drawing work: draws the frame, turns state-restore and quit requests into
// actions, applies changed settings.
void end_of_frame_display(uint16_t long_frame, int lof_changed);
