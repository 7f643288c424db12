// The beam: PAL, NTSC and programmable frames, the line handler and real-time pacing.
#pragma once
#include <cstdint>

extern uint32_t vpos;             // current line, 0 at the top of a frame
extern uint32_t cck_per_line;     // colour clocks per line
extern uint32_t lines_per_frame;  // lines of a short frame (a long frame has one more)
extern uint16_t long_frame;       // bit 15: LOF
extern uint32_t vblank_hz;        // frame rate, 10-300
extern uint32_t first_display_line;
extern uint32_t latch_release_line;
extern uint32_t beamcon0;
extern uint32_t applied_beamcon0;
// > 0: a frame length requested through VPOSW; -1: beam set-up requested; 0: nothing.
extern int32_t forced_frame_lines;
extern uint32_t lof_changed;
extern int32_t beam_latch_vpos, beam_latch_hpos;
extern int32_t ersy_latch_vpos, ersy_latch_hpos;
extern int32_t beam_log_budget;
extern uint32_t tod_line_count;
extern uint32_t disk_frame_divider;
extern int32_t alive_countdown;

// The beam registers.
struct beam_registers {
    uint16_t htotal, hsstop, hbstrt, hbstop, vtotal, vsstop, vbstrt, vbstop, hsstrt, vsstrt,
        hcenter;
};
extern beam_registers beam_regs;

// Real-time pacing.
extern uint32_t ticks_per_frame;
extern uint32_t frame_deadline;          // host time at which the current frame should end
extern uint32_t frame_last_line_flag;    // the frame's last line runs at "max" CPU speed
extern uint32_t deadline_rebase_pending;
extern uint32_t warp_mode;
extern uint32_t reported_rate;
extern int32_t rate_halved;

// The frame statistics.
struct frame_statistics {
    uint32_t last_frame_time;
    int32_t skip;
    uint32_t frame_count;
    uint64_t frame_time_sum;
    uint64_t ms_total;
};
extern frame_statistics frame_stats;

// The figures of 32 counted frames that took frame_time_sum host ticks with idle ticks idle:
// the rate in tenths of a frame per second (0-9999) and the load per mille.
void frame_stats_figures(uint64_t frame_time_sum, uint32_t idle, int32_t *rate, int32_t *load);

void hsync_event_handler();
void init_beam_timing();
void update_variable_sync();
void setup_frame_rate();
void rebase_frame_deadline();
void reset_frame_stats();

// The run loops' last-line rule: answers true while the host time is before frame_deadline,
// so that time reaching the line's end is dropped. A host time more than a second away from
// the deadline re-bases it first.
bool last_line_hold();
// The CPU's waits on the last line's hold: the host waits for frame_deadline (sleeping in 2 ms
// steps until less than 4 ms are left, as the frame pacing does), so that a wait hands the
// time over to real time instead of spinning on the hold.
void wait_for_frame_deadline();

// Beam registers (dispatched by the register space).
uint16_t read_vposr();
uint16_t read_vhposr();
void write_vposw(uint16_t value);
// HTOTAL, HSSTOP, HBSTRT, HBSTOP, VTOTAL, VSSTOP, HSSTRT, VSSTRT, HCENTER, VBSTRT, VBSTOP.
void write_beam_register(uint32_t offset, uint16_t value);
void write_beamcon0(uint16_t value);
// Chipset reset of the beam state.
void beam_reset();
