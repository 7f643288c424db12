// The beam: PAL, NTSC and programmable frames, the line handler and real-time pacing.
#pragma once
#include <cstdint>

#include "events.h"

class state_io;

// The beam registers.
struct beam_registers {
    uint16_t htotal, hsstop, hbstrt, hbstop, vtotal, vsstop, vbstrt, vbstop, hsstrt, vsstrt,
        hcenter;
};

// The beam: its position, the frame geometry, the beam registers and the line handler's
// counters. The beam's own functions write it, and besides them: the chipset reset (vpos,
// alive_countdown), the chipset preferences (beamcon0 on a change of the video standard), the
// BPLCON0 write (the ERSY latch), the graphics card (VTOTAL and BEAMCON0 of its modes) and the
// time-of-day trap (alive_countdown). Read by every chip component, drawing and input; the DMA
// paths read vpos and cck_per_line per word and colour clock.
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
    int32_t beam_log_budget = 10;
    uint32_t tod_line_count = 0;
    uint32_t disk_frame_divider = 0;
    int32_t alive_countdown = 0;
    beam_registers regs = {227, 0, 0, 0, 312, 0, 0, 0, 0, 0, 0};
    uint32_t card_vtotal_taken = 0;    // the graphics card's vertical total last taken
};
extern beam_state beam;

// The frame statistics.
struct frame_statistics {
    uint32_t last_frame_time;
    int32_t skip;
    uint32_t frame_count;
    uint64_t frame_time_sum;    // host ticks of the frames since the last figures
    uint64_t tick_total;        // host ticks of every counted frame
    uint64_t ms_total;          // tick_total in whole milliseconds
};

// Real-time pacing and the frame statistics. Written by the beam's pacing functions and
// pacing_set_warp (the input component's warp switch); the run loops read
// frame_last_line_flag after every instruction (advance_chipset_clock below).
struct pacing_state {
    uint32_t ticks_per_frame = 1000000 / 50;
    uint32_t frame_deadline = 0;          // host time at which the current frame should end
    uint32_t frame_last_line_flag = 0;    // the frame's last line runs at "max" CPU speed
    uint32_t deadline_rebase_pending = 0;
    uint32_t warp_mode = 0;
    uint32_t reported_rate = 0;
    int32_t rate_halved = 1;
    frame_statistics frame_stats = {};
};
extern pacing_state pacing;
// The warp switch: the frame rate warp mode keeps to come back to (0: warp off).
inline void pacing_set_warp(uint32_t mode) { pacing.warp_mode = mode; }

// The figures of 32 counted frames that took frame_time_sum host ticks with idle ticks idle:
// the rate in tenths of a frame per second (0-9999) and the load per mille.
void frame_stats_figures(uint64_t frame_time_sum, uint32_t idle, int32_t *rate, int32_t *load);

void hsync_event_handler();
void init_beam_timing();
void update_variable_sync();
void setup_frame_rate();
void rebase_frame_deadline();
void reset_frame_stats();
// The frame end's statistics step for a frame that ended at host time now (in ticks).
void frame_statistics_at(uint32_t now);

// The run loops' last-line rule: answers true while the host time is before frame_deadline,
// so that time reaching the line's end is dropped. A host time more than a second away from
// the deadline re-bases it first.
bool last_line_hold();
// The run loops' clock advance: the chipset clock moves by units, running the event slots
// that fall due on the way, except on the last line of a frame at maximum speed while the
// host is still ahead of the frame's deadline. The CIA bank's access delay and the cycle-exact
// bus use it too.
[[gnu::always_inline]] inline void advance_chipset_clock(uint32_t units)
{
    if (pacing.frame_last_line_flag && event_table[EV_HSYNC].due - cycle_clock <= units && last_line_hold())
        return;
    advance_event_clock(units);
}
// The CPU's waits on the last line's hold: the host waits for frame_deadline (sleeping until
// a fraction of a millisecond is left, as the frame pacing does), so that a wait hands the
// time over to real time instead of spinning on the hold.
void wait_for_frame_deadline();

// Beam registers (dispatched by the register space).
uint16_t read_vposr();
uint16_t read_vhposr();
void write_vposw(uint16_t value);
// HTOTAL, HSSTOP, HBSTRT, HBSTOP, VTOTAL, VSSTOP, HSSTRT, VSSTRT, HCENTER, VBSTRT, VBSTOP.
void write_beam_register(uint32_t offset, uint16_t value);
void write_beamcon0(uint16_t value);
// BEAMCON0 of the video standard the preferences ask for (PAL or NTSC).
void beam_standard_from_prefs();
// Chipset reset of the beam state.
void beam_reset();
// The register dump's line on the frame statistics (when frames were counted).
void log_frame_time_average();

// The beam's fields of the "CHIP" state chunk: VPOSR and VHPOSR as a read would give them
// (saved only), VPOSW (LOF), and the beam registers 0x1C0-0x1E2 with BEAMCON0 at 0x1DC (the BEAMCON0 of the
// last beam set-up is saved; the restore masks it to PAL without ECS Denise).
void describe_beam_position(state_io &io);
void describe_long_frame(state_io &io);
void describe_beam_registers(state_io &io);
