// The line and frame handler: the work at every line's end and at every frame's end, with
// the beam set-up (frame geometry for PAL, NTSC and programmable timing) and the beam
// registers, which write the beam record (the record and its read functions are in beam.h,
// the real-time pacing in pacing.cpp).
// Entry points: hsync_event_handler (event slot 0, the end of every line), init_beam_timing
// (the beam set-up), beam_reset (the chipset reset), read_vposr/read_vhposr, write_vposw,
// write_beam_register and write_beamcon0 (the beam registers), update_variable_sync,
// beam_standard_from_prefs, and the beam's fields of the "CHIP" chunk
// (describe_beam_position, describe_long_frame, describe_beam_registers).
#include "line_handler.h"

#include "access_report.h"
#include "akiko.h"
#include "audio.h"
#include "chipset.h"
#include "events.h"
#include "host_drivers.h"
#include "autoconf.h"
#include "bitplanes.h"
#include "blitter.h"
#include "chipbus.h"
#include "cia.h"
#include "copper.h"
#include "debug.h"
#include "disk.h"
#include "drawing.h"
#include "host_timer.h"
#include "host_ui.h"
#include "inputdevice.h"
#include "irq_dma.h"
#include "linerec.h"
#include "log.h"
#include "run_requests.h"
#include "newcpu.h"
#include "options.h"
#include "pacing.h"
#include "picasso96.h"
#include "rtc.h"
#include "savestate.h"
#include "serial.h"
#include "sprites.h"
#include "traps.h"

beam_message_state beam_messages;

static inline bool pal() { return beam.beamcon0 & 0x20; }
static inline bool lof() { return beam.long_frame & 0x8000; }

// ---- Beam set-up --------------------------------------------------------------------------------

static void log_beam_registers()
{
    if (beam_messages.register_log_budget < 0)
        return;
    beam_messages.register_log_budget--;
    const beam_registers &b = beam.regs;
    log_message("BEAMCON0 = %04X VTOTAL=%04X HTOTAL=%04X\n", beam.beamcon0, b.vtotal, b.htotal);
    log_message("HSSTOP=%04X HBSTRT=%04X HBSTOP=%04X\n", b.hsstop, b.hbstrt, b.hbstop);
    log_message("VSSTOP=%04X VBSTRT=%04X VBSTOP=%04X\n", b.vsstop, b.vbstrt, b.vbstop);
    log_message("HSSTRT=%04X VSSTRT=%04X HCENTER=%04X\n", b.hsstrt, b.vsstrt, b.hcenter);
}

static void set_refresh_override(int32_t rate)
{
    current_prefs.refresh_override = rate;
    pending_prefs.refresh_override = rate;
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

    beam.applied_beamcon0 = beam.beamcon0;
    bool standard = true;
    if (beam.forced_frame_lines > 0) {
        if (static_cast<uint32_t>(beam.forced_frame_lines) == beam.lines_per_frame) {
            // The frame already has that length: the request is done.
            beam.forced_frame_lines = 0;
            return;
        }
        beam.lines_per_frame = static_cast<uint32_t>(beam.forced_frame_lines);
        beam.vblank_hz = 15600 / beam.lines_per_frame;
        beam.forced_frame_lines = -1;
        standard = false;
    } else if (beam.forced_frame_lines < 0) {
        beam.forced_frame_lines = 0;
    }
    if (standard) {
        if (pal()) {
            beam.first_display_line = 27;
            beam.latch_release_line = 25;
            beam.lines_per_frame = 312;
            beam.vblank_hz = 50;
        } else {
            beam.first_display_line = 28;
            beam.latch_release_line = 20;
            beam.lines_per_frame = 262;
            beam.vblank_hz = 60;
        }
        beam.cck_per_line = 227;
    }
    if (beam.beamcon0 & 0x80) {
        if (beam.regs.vtotal > 0x23F)
            beam.regs.vtotal = 0x23F;
        if (beam.regs.htotal > 0xFF)
            beam.regs.htotal = 0xFF;
        beam.lines_per_frame = beam.regs.vtotal + 1u;
        beam.cck_per_line = beam.regs.htotal + 1u;
        beam.vblank_hz = 3541200u / (beam.lines_per_frame * beam.cck_per_line);
        beam.first_display_line = beam.regs.vsstop < 2 ? 2 : beam.regs.vsstop;
        beam.latch_release_line = beam.first_display_line - 2;
        log_beam_registers();
    }
    // The first displayed line lies inside the frame.
    if (beam.first_display_line >= beam.lines_per_frame) {
        beam.first_display_line = beam.lines_per_frame - 1;
        beam.latch_release_line = beam.first_display_line >= 2 ? beam.first_display_line - 2 : 0;
    }
    if (beam.vblank_hz < 10)
        beam.vblank_hz = 10;
    if (beam.vblank_hz > 300)
        beam.vblank_hz = 300;

    event_move_due(EV_HSYNC, cycle_clock + beam.cck_per_line * COLOUR_CLOCK_UNITS);
    event_start_interval(EV_HSYNC);
    schedule_next_event();

    setup_frame_rate();
    picasso_set_refresh_interval();
    log_message("%s mode, %dHz (h=%d v=%d)\n", pal() ? "PAL" : "NTSC", static_cast<int>(beam.vblank_hz),
                static_cast<int>(beam.cck_per_line), static_cast<int>(beam.lines_per_frame));
}

void update_variable_sync()
{
    if (picasso.card_vtotal_set) {
        if (picasso_take_card_vtotal()) {
            beam.regs.vtotal = static_cast<uint16_t>(picasso.card_frame_lines);
            beam.forced_frame_lines = -1;
        }
        return;
    }
    if (ecs_denise() && (beam.beamcon0 & 0x80)) {
        beam.forced_frame_lines = -1;
        log_beam_registers();
    }
}

void beam_standard_from_prefs()
{
    beam.beamcon0 = current_prefs.ntsc ? 0 : 0x20;
}

void beam_reset()
{
    time_of_day_reset();
    line_records_restart_lines();
    // A reset that completes a state restore keeps the restored BEAMCON0 and sets the beam
    // up from it.
    if (state_mode != STATE_MODE_RESTORING)
        beam_standard_from_prefs();
    beam.forced_frame_lines = 0;
    init_beam_timing();
    beam.beam_latch_vpos = -1;
    pacing_skip_next_frame();
}

// ---- Beam registers -----------------------------------------------------------------------------

void write_beam_register(uint32_t offset, uint16_t value)
{
    beam_registers &b = beam.regs;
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
    if (value == beam.beamcon0)
        return;
    beam.beamcon0 = value;
    if (value & ~0x20u)
        log_message("warning: %04X written to BEAMCON0\n", static_cast<unsigned>(value));
}

void write_vposw(uint16_t value)
{
    if ((value & 0x8000) != (beam.long_frame & 0x8000))
        beam.lof_changed = 1;
    beam.long_frame = value & 0x8000;
    if ((value & 1) && beam.vpos != 0)
        beam.forced_frame_lines = static_cast<int32_t>(beam.vpos);
}

// The line and position the beam registers report: the light-pen latch, the position at
// which ERSY was set, or the beam.
static void reported_position(uint32_t *line, uint32_t *h)
{
    if (beam.beam_latch_vpos >= 1) {
        *line = static_cast<uint32_t>(beam.beam_latch_vpos);
        *h = static_cast<uint32_t>(beam.beam_latch_hpos);
    } else if (bpl.bplcon0 & BPLCON0_ERSY) {
        *line = static_cast<uint32_t>(beam.ersy_latch_vpos);
        *h = static_cast<uint32_t>(beam.ersy_latch_hpos);
    } else {
        *line = beam.vpos;
        *h = static_cast<uint32_t>(current_hpos());
    }
}

uint16_t read_vposr()
{
    uint32_t line, h;
    reported_position(&line, &h);
    uint32_t v = beam.long_frame & 0x8000;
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

// ---- The beam's fields of the "CHIP" chunk ------------------------------------------------------

namespace {

// The beam registers in register order: HTOTAL-VBSTOP (0x1C0-0x1CE), then HSSTRT, VSSTRT
// and HCENTER (0x1DE-0x1E2).
uint16_t *const first_beam_run[8] = {&beam.regs.htotal, &beam.regs.hsstop, &beam.regs.hbstrt,
                                     &beam.regs.hbstop, &beam.regs.vtotal, &beam.regs.vsstop,
                                     &beam.regs.vbstrt, &beam.regs.vbstop};
uint16_t *const second_beam_run[3] = {&beam.regs.hsstrt, &beam.regs.vsstrt, &beam.regs.hcenter};
// The unassigned words 0x1D0-0x1DA between the two runs.
constexpr int BEAM_RUN_GAP_WORDS = 6;

} // namespace

void describe_beam_position(state_io &io)
{
    io.saved_u16(read_vposr);                    // 0x004
    io.saved_u16(read_vhposr);                   // 0x006
}

void describe_long_frame(state_io &io)
{
    io.u16(beam.long_frame, 0x8000);             // 0x02A
}

void describe_beam_registers(state_io &io)
{
    for (uint16_t *reg : first_beam_run)         // 0x1C0-0x1CE
        io.u16(*reg);
    io.zeros(2 * BEAM_RUN_GAP_WORDS);            // 0x1D0-0x1DA
    // The BEAMCON0 of the last beam set-up is saved; restored, without ECS Denise only PAL.
    const uint16_t beamcon0 = static_cast<uint16_t>(io.value_u16(beam.applied_beamcon0));   // 0x1DC
    if (io.restoring())
        beam.beamcon0 = ecs_denise() ? beamcon0 : beamcon0 & 0x20;
    for (uint16_t *reg : second_beam_run)        // 0x1DE-0x1E2
        io.u16(*reg);
}

// ---- Pause --------------------------------------------------------------------------------------

// While the emulation is paused, the machine stands at this frame end, where every component
// is between two steps: no emulated time passes and the host sound is held. The host's events
// and the hotkeys are taken every 10 ms, until the pause ends or a quit, reset or the break
// key asks for the end of the pause.
static void hold_while_paused()
{
    auto held = [] {
        return emulation_paused != 0 && emulator.quit_state == QUIT_STATE_RUNNING && !debugger_break_quit_pending();
    };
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
    disk_hsync_tick(beam.cck_per_line);
    pacing_mark_last_line(beam.vpos + 1 == beam.lines_per_frame + (lof() ? 1 : 0));
    if ((bpl.bplcon0 & BPLCON0_LACE) && p.gfx_linemode != 0)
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
    if (bpl.bplcon0 & BPLCON0_LPEN) {
        beam.beam_latch_hpos = static_cast<int32_t>(beam.cck_per_line);
        beam.beam_latch_vpos = static_cast<int32_t>(last_line);
    }
    beam.vpos = 0;
    pacing_frame_end();
    host_graphics.poll_events();
    hold_while_paused();
    intreq_write(INTF_SETCLR | INTF_VERTB);
    if (bpl.bplcon0 & BPLCON0_LACE)
        beam.long_frame ^= 0x8000;
    host_graphics.flush_rtg_palette();
    if (drawing.rtg_shown)
        picasso_vsync();
    end_of_frame_display(beam.long_frame, static_cast<int>(beam.lof_changed));
    if (emulator.quit_state > 0) {
        drawing_draw_next_frame();
        begin_line_records();
        return;
    }
    disk_frame_end();
    if (debugger.copper_recording)
        copper_record_flip();
    if (((beam.beamcon0 ^ beam.applied_beamcon0) & 0xA0) || beam.forced_frame_lines != 0)
        init_beam_timing();
    beam.lof_changed = 0;
    copper_frame_restart();
    line_records_frame_start();
    time_of_day_frame_end();
    input_frame_tick();
}

void hsync_event_handler()
{
    const prefs_record &p = current_prefs;
    int h0 = current_hpos();
    if (event_table[EV_COPPER].active) {
        event_disarm(EV_COPPER);
        m68k.special_flags |= COPPER_CATCH_UP_DUE;
    }
    if (cop_state.copper_active)
        run_copper_to_hpos(static_cast<int>(beam.cck_per_line));
    int changed = 0;
    if (p.cpu_cycle_exact || drawing.frame_skip_count == 0)
        changed = finish_line_records(static_cast<int>(beam.cck_per_line));
    if (line_has_playfield())
        collision_checks(p.collision_level);
    set_line_state(line_records.display_line_index, line_records.line_kind, changed);

    event_restart_interval(EV_HSYNC);

    cia_hsync();
    akiko_line_step();
    picasso_empty_hook();
    cia_tod_count_line();
    if (static_cast<int32_t>(beam.vpos) == static_cast<int32_t>(beam.latch_release_line))
        beam.beam_latch_vpos = -1;
    // A cycle-exact blit runs up to the line end even when cycle-exact blitting was just
    // switched off (the step then finishes it).
    blitter_cycle_step(h0);
    if (p.cpu_cycle_exact || p.blitter_cycle_exact) {
        chip_bus_new_line();
    }
    bus_value_line_start();
    if (!p.blitter_cycle_exact && blt.blitter_state != 0 &&
        dma_channel_on(DMAF_BPLEN) && bpl.display_window_open) {
        int first, last, unit_length, free_per_unit;
        bitplane_line_fetch_info(&first, &last, &unit_length, &free_per_unit);
        blit_slowdown(first, last - (16 << bpl.fetchmode), unit_length, free_per_unit);
    }
    if (p.sound_output != 0)
        audio_dma_change(1);
    drawing_line_hook(line_records.display_line_index);

    uint32_t ended = beam.vpos;
    beam.vpos++;
    if (beam.vpos >= beam.lines_per_frame + (lof() ? 1 : 0))
        frame_end(ended);
    line_start();
}

// Slot 0 is the line handler's; every set-up arms it one line ahead.
static uint32_t line_units() { return beam.cck_per_line * COLOUR_CLOCK_UNITS; }
static const event_registration hsync_event(EV_HSYNC, hsync_event_handler, line_units);
