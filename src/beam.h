// The beam's position and the frame's geometry: the record that every component reads, with
// its read functions. A leaf: it reaches neither the line handler nor any chip.
#pragma once
#include <cstdint>

// The beam registers.
struct beam_registers {
    uint16_t htotal, hsstop, hbstrt, hbstop, vtotal, vsstop, vbstrt, vbstop, hsstrt, vsstrt,
        hcenter;
};

// The beam: its position, the frame geometry and the beam registers (the line handler's
// counters are their components': the time of day's with the CIAs, the floppy frame work's
// with the disk, the keep-alive count with the time-of-day trap, the card's vertical total
// taken with the card; the beam set-up's message budget with the set-up). Written by the beam's own file (line_handler.cpp: the beam set-up, the beam
// registers, the line and frame handler) and, for the other components, by the functions
// below. Read by every chip component, drawing and input; the DMA paths read vpos and
// cck_per_line per word and colour clock.
struct beam_state {
    uint32_t vpos = 0;                 // current line, 0 at the top of a frame
    uint32_t cck_per_line = 227;       // colour clocks per line
    uint32_t lines_per_frame = 312;    // lines of a short frame (a long frame has one more)
    uint16_t long_frame = 0;           // bit 15: LOF
    uint32_t vblank_hz = 50;           // frame rate, 10-300
    uint32_t first_display_line = 27;
    uint32_t latch_release_line = 25;
    uint32_t beamcon0 = 0;
    uint32_t applied_beamcon0 = 0;
    // > 0: a frame length requested through VPOSW; -1: beam set-up requested; 0: nothing.
    int32_t forced_frame_lines = 0;
    uint32_t lof_changed = 0;
    int32_t beam_latch_vpos = -1, beam_latch_hpos = 0;
    int32_t ersy_latch_vpos = 0, ersy_latch_hpos = 0;
    beam_registers regs = {227, 0, 0, 0, 312, 0, 0, 0, 0, 0, 0};
};
extern beam_state beam;

// The current line, 0 at the top of a frame.
inline uint32_t beam_line() { return beam.vpos; }
inline uint32_t beam_cck_per_line() { return beam.cck_per_line; }
// The lines of a short frame (a long frame has one more).
inline uint32_t beam_lines_per_frame() { return beam.lines_per_frame; }
// Bit 15: the frame is a long one (LOF).
inline uint16_t beam_long_frame() { return beam.long_frame; }
// The frame rate, 10-300.
inline uint32_t beam_frame_rate() { return beam.vblank_hz; }
inline uint32_t beam_first_display_line() { return beam.first_display_line; }
// The line at which the light-pen latch and the sprites' vertical latch are released.
inline uint32_t beam_latch_release_line() { return beam.latch_release_line; }

// ---- Writes by the other components -------------------------------------------------------

// BPLCON0 cleared ERSY at colour clock hpos of the current line: the beam registers report
// that position until ERSY is set again.
void beam_latch_ersy(int32_t hpos);
// The graphics card's mode: a frame of frame_lines lines (programmable, VTOTAL), or with 0
// the PAL standard.
void beam_take_card_timing(uint32_t frame_lines);
// The chipset reset: the beam goes to the top of the frame.
void beam_to_frame_top();
// The pacing's frame rate (a refresh-rate override, 10-300).
void beam_set_frame_rate(uint32_t hz);
