// The beam: frame geometry for PAL, NTSC and programmable timing, the beam registers, the
// line handler with its per-line and per-frame work, real-time pacing and frame statistics.
#include "custom_beam.h"

#include "access_report.h"
#include "akiko.h"
#include "audio.h"
#include "host_drivers.h"
#include "autoconf.h"
#include "bitplanes.h"
#include "blitter.h"
#include "chipbus.h"
#include "cia.h"
#include "copper.h"
#include "custom.h"
#include "debug.h"
#include "disk.h"
#include "drawing.h"
#include "host_timer.h"
#include "host_ui.h"
#include "inputdevice.h"
#include "linerec.h"
#include "log.h"
#include "main.h"
#include "newcpu.h"
#include "options.h"
#include "picasso96.h"
#include "savestate.h"
#include "serial.h"
#include "sprites.h"
#include "traps.h"

uint32_t vpos;
uint32_t cck_per_line = 227;
uint32_t lines_per_frame = 312;
uint16_t long_frame;
uint32_t vblank_hz = 50;
uint32_t first_display_line = 27;
uint32_t latch_release_line = 25;
uint32_t beamcon0;
uint32_t applied_beamcon0;
int32_t forced_frame_lines;
uint32_t lof_changed;
int32_t beam_latch_vpos = -1, beam_latch_hpos;
int32_t ersy_latch_vpos, ersy_latch_hpos;
int32_t beam_log_budget = 10;
uint32_t tod_line_count;
uint32_t disk_frame_divider;
int32_t alive_countdown;
beam_registers beam_regs = {227, 0, 0, 0, 312, 0, 0, 0, 0, 0, 0};

uint32_t ticks_per_frame = 1000000 / 50;
uint32_t frame_deadline;
uint32_t frame_last_line_flag;
uint32_t deadline_rebase_pending;
uint32_t warp_mode;
uint32_t reported_rate;
int32_t rate_halved = 1;
frame_statistics frame_stats;

static uint32_t card_vtotal_taken;

static inline bool pal() { return beamcon0 & 0x20; }
static inline bool lof() { return long_frame & 0x8000; }

// Signed difference of two readings of the wrapping host clock.
static inline int64_t host_diff(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a - b);
}

// ---- Beam set-up --------------------------------------------------------------------------------

static void log_beam_registers()
{
    if (beam_log_budget < 0)
        return;
    beam_log_budget--;
    const beam_registers &b = beam_regs;
    log_message("BEAMCON0 = %04X VTOTAL=%04X HTOTAL=%04X\n", beamcon0, b.vtotal, b.htotal);
    log_message("HSSTOP=%04X HBSTRT=%04X HBSTOP=%04X\n", b.hsstop, b.hbstrt, b.hbstop);
    log_message("VSSTOP=%04X VBSTRT=%04X VBSTOP=%04X\n", b.vsstop, b.vbstrt, b.vbstop);
    log_message("HSSTRT=%04X VSSTRT=%04X HCENTER=%04X\n", b.hsstrt, b.vsstrt, b.hcenter);
}

static void set_refresh_override(int32_t rate)
{
    current_prefs.refresh_override = rate;
    pending_prefs.refresh_override = rate;
}

// The pacing figures from vblank_hz and the refresh-rate override.
static void pacing_figures()
{
    reported_rate = 0;
    int32_t override = current_prefs.refresh_override;
    if (override != 0) {
        vblank_hz = static_cast<uint32_t>(override);
        if (current_prefs.gfx_vsync && current_prefs.gfx_fullscreen_amiga) {
            rate_halved = 1;
            if (override > 85) {
                vblank_hz = static_cast<uint32_t>(override) >> 1;
                rate_halved = -1;
            }
        }
    }
    reported_rate = vblank_hz;
    ticks_per_frame = warp_mode ? 1 : host_timer.timebase_hz / vblank_hz;
    if (ticks_per_frame == 0)
        ticks_per_frame = 1;
}

void init_beam_timing()
{
    int32_t override = current_prefs.refresh_override;
    if ((override == 50 && !current_prefs.ntsc) || (override == 60 && current_prefs.ntsc))
        set_refresh_override(0);
    if (current_prefs.gfx_vsync && current_prefs.gfx_fullscreen_amiga) {
        // The rate is taken as a magnitude within 10-300 (0 keeps no override).
        int64_t rate = current_prefs.gfx_refreshrate;
        if (rate < 0)
            rate = -rate;
        if (rate != 0)
            rate = rate < 10 ? 10 : rate > 300 ? 300 : rate;
        set_refresh_override(static_cast<int32_t>(rate));
    }

    applied_beamcon0 = beamcon0;
    bool standard = true;
    if (forced_frame_lines > 0) {
        if (static_cast<uint32_t>(forced_frame_lines) == lines_per_frame) {
            // The frame already has that length: the request is done.
            forced_frame_lines = 0;
            return;
        }
        lines_per_frame = static_cast<uint32_t>(forced_frame_lines);
        vblank_hz = 15600 / lines_per_frame;
        forced_frame_lines = -1;
        standard = false;
    } else if (forced_frame_lines < 0) {
        forced_frame_lines = 0;
    }
    if (standard) {
        if (pal()) {
            first_display_line = 27;
            latch_release_line = 25;
            lines_per_frame = 312;
            vblank_hz = 50;
        } else {
            first_display_line = 28;
            latch_release_line = 20;
            lines_per_frame = 262;
            vblank_hz = 60;
        }
        cck_per_line = 227;
    }
    if (beamcon0 & 0x80) {
        if (beam_regs.vtotal > 0x23F)
            beam_regs.vtotal = 0x23F;
        if (beam_regs.htotal > 0xFF)
            beam_regs.htotal = 0xFF;
        lines_per_frame = beam_regs.vtotal + 1u;
        cck_per_line = beam_regs.htotal + 1u;
        vblank_hz = 3541200u / (lines_per_frame * cck_per_line);
        first_display_line = beam_regs.vsstop < 2 ? 2 : beam_regs.vsstop;
        latch_release_line = first_display_line - 2;
        log_beam_registers();
    }
    // The first displayed line lies inside the frame.
    if (first_display_line >= lines_per_frame) {
        first_display_line = lines_per_frame - 1;
        latch_release_line = first_display_line >= 2 ? first_display_line - 2 : 0;
    }
    if (vblank_hz < 10)
        vblank_hz = 10;
    if (vblank_hz > 300)
        vblank_hz = 300;

    event_slot &hsync = event_table[EV_HSYNC];
    hsync.due = cycle_clock + cck_per_line * 512u;
    hsync.previous = cycle_clock;
    schedule_next_event();

    pacing_figures();
    if (current_prefs.sound_output > 1)
        host_sound.set_rate(static_cast<int32_t>(vblank_hz));
    picasso_set_refresh_interval();
    log_message("%s mode, %dHz (h=%d v=%d)\n", pal() ? "PAL" : "NTSC", static_cast<int>(vblank_hz),
                static_cast<int>(cck_per_line), static_cast<int>(lines_per_frame));
}

void setup_frame_rate()
{
    pacing_figures();
    if (current_prefs.sound_output > 1)
        host_sound.set_rate(static_cast<int32_t>(vblank_hz));
}

void update_variable_sync()
{
    if (picasso.card_vtotal_set) {
        if (picasso.card_frame_lines != card_vtotal_taken) {
            card_vtotal_taken = picasso.card_frame_lines;
            beam_regs.vtotal = static_cast<uint16_t>(picasso.card_frame_lines);
            forced_frame_lines = -1;
        }
        return;
    }
    if (ecs_denise() && (beamcon0 & 0x80)) {
        forced_frame_lines = -1;
        log_beam_registers();
    }
}

void beam_reset()
{
    display_line_index = 0;
    line_kind = LINE_KIND_SINGLE;
    // A reset that completes a state restore keeps the restored BEAMCON0 and sets the beam
    // up from it.
    if (state_mode != STATE_MODE_RESTORING)
        beamcon0 = current_prefs.ntsc ? 0 : 0x20;
    forced_frame_lines = 0;
    init_beam_timing();
    beam_latch_vpos = -1;
}

// ---- Beam registers -----------------------------------------------------------------------------

void write_beam_register(uint32_t offset, uint16_t value)
{
    beam_registers &b = beam_regs;
    uint16_t *reg = nullptr;
    switch (offset) {
    case 0x1C0: reg = &b.htotal; break;
    case 0x1C2: reg = &b.hsstop; break;
    case 0x1C4: reg = &b.hbstrt; break;
    case 0x1C6: reg = &b.hbstop; break;
    case 0x1C8: reg = &b.vtotal; break;
    case 0x1CA: reg = &b.vsstop; break;
    case 0x1CC: reg = &b.vbstrt; break;
    case 0x1CE: reg = &b.vbstop; break;
    case 0x1DE: reg = &b.hsstrt; break;
    case 0x1E0: reg = &b.vsstrt; break;
    case 0x1E2: reg = &b.hcenter; break;
    default: return;
    }
    if (*reg == value)
        return;
    // The blanking positions also ignore a value one below the stored one.
    if ((offset == 0x1CC || offset == 0x1CE) && *reg == static_cast<uint16_t>(value + 1))
        return;
    *reg = value;
    update_variable_sync();
}

void write_beamcon0(uint16_t value)
{
    if (!ecs_denise())
        value &= 0x20;
    if (value == beamcon0)
        return;
    beamcon0 = value;
    if (value & ~0x20u)
        log_message("warning: %04X written to BEAMCON0\n", static_cast<unsigned>(value));
}

void write_vposw(uint16_t value)
{
    if ((value & 0x8000) != (long_frame & 0x8000))
        lof_changed = 1;
    long_frame = value & 0x8000;
    if ((value & 1) && vpos != 0)
        forced_frame_lines = static_cast<int32_t>(vpos);
}

// The line and position the beam registers report: the light-pen latch, the position at
// which ERSY was set, or the beam.
static void reported_position(uint32_t *line, uint32_t *h)
{
    if (beam_latch_vpos >= 1) {
        *line = static_cast<uint32_t>(beam_latch_vpos);
        *h = static_cast<uint32_t>(beam_latch_hpos);
    } else if (bplcon0 & BPLCON0_ERSY) {
        *line = static_cast<uint32_t>(ersy_latch_vpos);
        *h = static_cast<uint32_t>(ersy_latch_hpos);
    } else {
        *line = vpos;
        *h = static_cast<uint32_t>(current_hpos());
    }
}

uint16_t read_vposr()
{
    uint32_t line, h;
    reported_position(&line, &h);
    uint32_t v = long_frame & 0x8000;
    v |= (line >> 8) & (ecs_agnus() ? 7 : 1);
    if (current_prefs.ntsc)
        v |= 0x1000;
    if (ecs_agnus())
        v |= 0x2000;
    if (aga())
        v |= 0x2300;
    return static_cast<uint16_t>(v);
}

uint16_t read_vhposr()
{
    uint32_t line, h;
    reported_position(&line, &h);
    return static_cast<uint16_t>(((line & 0xFF) << 8) | (h & 0xFF));
}

// ---- Pacing and statistics ----------------------------------------------------------------------

bool last_line_hold()
{
    uint32_t now = host_clock_now();
    int64_t d = host_diff(now, frame_deadline);
    if (d > static_cast<int64_t>(host_timer.timebase_hz) || d < -static_cast<int64_t>(host_timer.timebase_hz))
        frame_deadline = now;
    return d < 0;
}

void rebase_frame_deadline()
{
    if (current_prefs.cpu_speed != -1)
        return;
    deadline_rebase_pending = 1;
    frame_last_line_flag = 0;
    frame_deadline = host_clock_now() + ticks_per_frame;
    log_message("Resetting frame rate hack\n");
}

void reset_frame_stats()
{
    frame_stats.frame_count = 0;
    frame_stats.frame_time_sum = 0;
    frame_stats.skip = 2;
    frame_stats.last_frame_time = host_clock_now();
    host_timer.idle_time = 0;
}

void frame_stats_figures(uint64_t frame_time_sum, uint32_t idle, int32_t *rate_out, int32_t *load_out)
{
    uint64_t hz = host_timer.timebase_hz != 0 ? host_timer.timebase_hz : 1;
    double load = 1000.0;
    if (idle != 0) {
        load = 1000.0 - static_cast<double>(idle) * 1000.0 / (32.0 * ticks_per_frame);
        load = load < 0 ? 0 : load > 1000 ? 1000 : load;
    }
    uint64_t tenths = frame_time_sum / 10;
    uint64_t rate = frame_time_sum == 0 ? 0 : tenths == 0 ? 9999 : hz * 32 / tenths;
    if (rate > 9999)
        rate = 9999;
    if (rate > 0 && rate < static_cast<uint64_t>(reported_rate) * 10)
        load *= static_cast<double>(reported_rate) * 10.0 / static_cast<double>(rate);
    int32_t load_permille = static_cast<int32_t>(load);
    if (warp_mode && load_permille < 1000)
        load_permille = 1000;
    *rate_out = static_cast<int32_t>(rate);
    *load_out = load_permille;
}

static void frame_statistics_step()
{
    uint32_t now = host_clock_now();
    uint32_t duration = now - frame_stats.last_frame_time;
    frame_stats.last_frame_time = now;
    if (frame_stats.skip != 0)
        return;
    frame_stats.frame_count++;
    frame_stats.frame_time_sum += duration;
    uint32_t hz = host_timer.timebase_hz != 0 ? host_timer.timebase_hz : 1;
    frame_stats.ms_total += static_cast<uint64_t>(duration) * 1000 / hz;
    if (frame_stats.frame_count % 32 != 0)
        return;
    int32_t rate, load;
    frame_stats_figures(frame_stats.frame_time_sum, host_timer.idle_time, &rate, &load);
    host_ui_frame_stats(rate, load);
    host_timer.idle_time = 0;
    frame_stats.frame_time_sum = 0;
}

// Sleeps in 2 ms steps until less than 4 ms are left before frame_deadline (a deadline more
// than a second away either way is moved to now).
static void sleep_until_near_deadline()
{
    int64_t second = host_timer.timebase_hz;
    int64_t ms_ticks = host_timer.timebase_hz / 1000 != 0 ? host_timer.timebase_hz / 1000 : 1;
    for (;;) {
        uint32_t now = host_clock_now();
        int64_t d = host_diff(now, frame_deadline);
        if (d > second || d < -second) {
            frame_deadline = now;
            d = 0;
        }
        if (d / ms_ticks >= -4)
            break;
        host_sleep_ms(2);
    }
}

// Waits for frame_deadline itself; answers the host time at which it was reached (a deadline
// more than a second away either way becomes that time).
static uint32_t reach_deadline()
{
    int64_t second = host_timer.timebase_hz;
    for (;;) {
        uint32_t e = host_clock_now();
        int64_t d = host_diff(e, frame_deadline);
        if (d > second || d < -second) {
            frame_deadline = e;
            return e;
        }
        if (d >= 0)
            return e;
    }
}

void wait_for_frame_deadline()
{
    sleep_until_near_deadline();
    reach_deadline();
}

// Waits for the end of the frame in real time: sleeps in 2 ms steps until less than 4 ms
// are left, then waits for the deadline itself. A late frame is not made up later.
static void pace_frame()
{
    const prefs_record &p = current_prefs;
    if (p.gfx_vsync && p.gfx_fullscreen_amiga)
        return;
    if (p.cpu_speed == -1) {
        frame_deadline += ticks_per_frame;
        uint32_t now = host_clock_now();
        if (host_diff(now, frame_deadline) > 0 || deadline_rebase_pending)
            frame_deadline = now + ticks_per_frame;
        deadline_rebase_pending = 0;
        return;
    }
    sleep_until_near_deadline();
    uint32_t start = host_clock_now();
    uint32_t e = reach_deadline();
    frame_deadline = e + ticks_per_frame;
    host_timer.idle_time += host_clock_now() - start;
}

// ---- Pause --------------------------------------------------------------------------------------

// The time a pause took is no frame's: the frame in progress gets a whole frame from now, its
// length in the statistics starts now, and the pause's sleeps are not counted as idle time.
static void resume_pacing(uint32_t idle_before)
{
    const uint32_t now = host_clock_now();
    frame_deadline = now + ticks_per_frame;
    frame_stats.last_frame_time = now;
    host_timer.idle_time = idle_before;
}

// While the emulation is paused, the machine stands at this frame end, where every component
// is between two steps: no emulated time passes and the host sound is held. The host's events
// and the hotkeys are taken every 10 ms, until the pause ends or a quit, reset or the break
// key asks for the end of the pause.
static void hold_while_paused()
{
    auto held = [] { return emulation_paused != 0 && emulator.quit_state == 0 && !debugger_break_quit_pending(); };
    if (!held())
        return;
    const uint32_t idle_before = host_timer.idle_time;
    host_sound.pause(SOUND_HOLD_EMULATION_PAUSE);
    do {
        host_sleep_ms(10);
        host_graphics.poll_events();
        input_special_event();
    } while (held());
    host_sound.resume(SOUND_HOLD_EMULATION_PAUSE);
    resume_pacing(idle_before);
}

// ---- The line handler ---------------------------------------------------------------------------


static void line_start()
{
    const prefs_record &p = current_prefs;
    disk_hsync_tick(cck_per_line);
    frame_last_line_flag = vpos + 1 == lines_per_frame + (lof() ? 1 : 0) && p.cpu_speed == -1 &&
                           !deadline_rebase_pending;
    if ((bplcon0 & BPLCON0_LACE) && p.gfx_linemode != 0)
        drawing_mark_redraw();
    // The fetch decisions start afresh on every line, recorded or not: a skipped frame's
    // copper and bus see only the fetches of the line they are on.
    bitplanes_line_start();
    sprites_line_start();
    if (p.cpu_cycle_exact || drawing.frame_skip_count == 0)
        next_display_line();
    // The status byte follows the pipe's flag at every line start, so it is cleared again
    // once the pipe has drained; PORTS is raised only while requests wait.
    int pending = traps.guest_call_pipe_pending.load();
    rtarea_set_status(pending);
    if (pending)
        intreq_write(INTF_SETCLR | INTF_PORTS);
    copper_line_start();
    input_update_pots();
    serial_hsync();
    access_report_trap_install();
}

// The frame end. A pause holds the machine after the event pump, before the frame's work.
// While a quit or reset is to be acted on, the frame work of the components is skipped.
static void frame_end(uint32_t last_line)
{
    if (bplcon0 & BPLCON0_LPEN) {
        beam_latch_hpos = static_cast<int32_t>(cck_per_line);
        beam_latch_vpos = static_cast<int32_t>(last_line);
    }
    vpos = 0;
    frame_statistics_step();
    pace_frame();
    if (frame_stats.skip > 0)
        frame_stats.skip--;
    host_graphics.poll_events();
    hold_while_paused();
    intreq_write(INTF_SETCLR | INTF_VERTB);
    if (bplcon0 & BPLCON0_LACE)
        long_frame ^= 0x8000;
    host_graphics.flush_rtg_palette();
    if (drawing.rtg_shown)
        picasso_vsync();
    end_of_frame_display(long_frame, static_cast<int>(lof_changed));
    if (emulator.quit_state > 0) {
        drawing.frame_skip_count = 0;
        begin_line_records();
        return;
    }
    if (disk_frame_divider == 0) {
        disk_frame_tick();
        disk_frame_divider = 5;
    }
    disk_frame_divider--;
    if (debugger.copper_recording)
        copper_record_flip();
    if (((beamcon0 ^ applied_beamcon0) & 0xA0) || forced_frame_lines != 0)
        init_beam_timing();
    lof_changed = 0;
    copper_frame_restart();
    line_records_frame_start();
    if (alive_countdown > 0)
        alive_countdown--;
    input_frame_tick();
}

void hsync_event_handler()
{
    const prefs_record &p = current_prefs;
    int h0 = current_hpos();
    if (event_table[EV_COPPER].active) {
        event_table[EV_COPPER].active = 0;
        regs.special_flags |= SPCFLAG_COPPER;
    }
    if (copper_active)
        run_copper_to_hpos(static_cast<int>(cck_per_line));
    int changed = 0;
    if (p.cpu_cycle_exact || drawing.frame_skip_count == 0)
        changed = finish_line_records(static_cast<int>(cck_per_line));
    if (line_has_playfield())
        collision_checks(p.collision_level);
    set_line_state(display_line_index, line_kind, changed);

    event_slot &hsync = event_table[EV_HSYNC];
    hsync.due += cycle_clock - hsync.previous;
    hsync.previous = cycle_clock;

    cia_hsync();
    akiko_line_step();
    picasso_empty_hook();
    tod_line_count++;
    if (tod_line_count >= (59474u + (p.ntsc ? 0u : 11350u)) / cck_per_line) {
        cia_tod_tick();
        tod_line_count = 0;
    }
    if (static_cast<int32_t>(vpos) == static_cast<int32_t>(latch_release_line))
        beam_latch_vpos = -1;
    // A cycle-exact blit runs up to the line end even when cycle-exact blitting was just
    // switched off (the step then finishes it).
    blitter_cycle_step(h0);
    if (p.cpu_cycle_exact || p.blitter_cycle_exact) {
        for (auto &slot : line_dma_slots)
            slot = 0;
        for (int s = 1; s <= 7; s += 2)
            line_dma_slots[s] = 0x01;
    }
    last_bus_value = (current_prefs.chipset & (CHIPSET_ECS_AGNUS | CHIPSET_AGA)) == CHIPSET_ECS_AGNUS
                         ? 0xFFFF
                         : bus_noise_next();
    if (!p.blitter_cycle_exact && blitter_state != 0 &&
        (dmacon & (DMAF_DMAEN | DMAF_BPLEN)) == (DMAF_DMAEN | DMAF_BPLEN) && display_window_open) {
        int first, last, unit_length, free_per_unit;
        bitplane_line_fetch_info(&first, &last, &unit_length, &free_per_unit);
        blit_slowdown(first, last - (16 << bpl.fetchmode), unit_length, free_per_unit);
    }
    if (p.sound_output != 0)
        audio_dma_change(1);
    drawing_line_hook(display_line_index);

    uint32_t ended = vpos;
    vpos++;
    if (vpos >= lines_per_frame + (lof() ? 1 : 0))
        frame_end(ended);
    line_start();
}
