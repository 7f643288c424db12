// Line records handed to drawing: the entries the line handler and the colour registers use.
#pragma once
#include <cstdint>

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
