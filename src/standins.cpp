// Temporary stand-ins, grouped by the subsystem that replaces them (see standins.h).
#include "standins.h"

#include <cstdlib>
#include <cstring>

#include "audio.h"
#include "cfgfile.h"
#include "log.h"
#include "main.h"
#include "missing.h"
#include "sound-sdl/sound.h"
#include "host_timer.h"
#include "custom.h"
#include "custom_beam.h"
#include "bitplanes.h"
#include "chipbus.h"
#include "cia.h"
#include "drawing.h"
#include "linerec.h"
#include "picasso96.h"
#include "sprites.h"
#include "gfx-sdl/sdlgfx.h"
#include "exceptions.h"
#include "events.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"

void (*standin_call_hook)(const char *name, int a, int b);
static inline void called(const char *name, int a = -1, int b = -1)
{
    if (standin_call_hook != nullptr)
        standin_call_hook(name, a, b);
}

// ---- Custom chipset components not built yet ----
// Sprites and collisions (replaced by sprites.cpp).
uint32_t sprite_pos_shift;
void record_sprite_entries(int) { called("record_sprite_entries"); }
void write_sprite_pointer(int, int a1, int a2, uint16_t) { called("write_sprite_pointer", static_cast<int>(a1), static_cast<int>(a2)); }
void write_sprite_register(int, int a1, int a2, uint16_t) { called("write_sprite_register", static_cast<int>(a1), static_cast<int>(a2)); }
uint16_t clxdat_read() { called("clxdat_read"); return 0x8000; }
void clxdat_clear() { called("clxdat_clear"); }
void write_clxcon(uint16_t a0) { called("write_clxcon", static_cast<int>(a0)); }
void write_clxcon2(uint16_t a0) { called("write_clxcon2", static_cast<int>(a0)); }
void sprites_reset() { called("sprites_reset"); }
void sprites_clear_positions() { called("sprites_clear_positions"); }
void clxcon_rebuild() { called("clxcon_rebuild"); }
void sprites_count_armed() { called("sprites_count_armed"); }
void sprites_take_resolution() { called("sprites_take_resolution"); }
void sprite_dma_to_hpos(int) { called("sprite_dma_to_hpos"); }

// Line records (replaced by linerec.cpp): one record and one set of plane rows for the line
// being recorded, compared with a stored record that never changes; nothing reaches drawing.
line_playfield_record line_in_progress;
static line_playfield_record stored_record = {-1, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0};
static uint32_t plane_rows[PLANE_ROWS][PLANE_ROW_WORDS];
int line_changed;
int32_t frame_first_bitplane_line = -1, frame_last_bitplane_line = -1;
line_playfield_record *stored_line_playfield() { return &stored_record; }
uint32_t (*line_plane_data())[PLANE_ROW_WORDS] { return plane_rows; }
void line_records_alloc() {}
void begin_line_records(uint32_t a0, int a1)
{
    called("begin_line_records", static_cast<int>(a0), static_cast<int>(a1));
    line_playfield_record &r = line_in_progress;
    r.plfleft = r.playfield_words = r.window_first = r.window_last = r.snapshot_index = -1;
    r.playfield_end = 0;
    r.plane_count = 0;
    r.plane_res = static_cast<uint8_t>((bplcon0 & 0x8000) ? 1 : (bplcon0 & 0x40) ? 2 : 0);
    r.line_flags = (bplcon0 & BPLCON0_HAM) ? LINE_USES_HAM | LINE_STARTS_IN_HAM : 0;
    r.bplcon0 = bplcon0;
    r.bplcon2 = bplcon2;
    r.bplcon3 = bplcon3;
    r.bplcon4 = bplcon4;
    if (bpl.window_hstate)
        r.window_first = 0;
    line_changed = 0;
    bitplanes_line_start();
}
int finish_line_records(int hpos)
{
    called("finish_line_records");
    update_window_state(hpos);
    display_catch_up(hpos);
    line_playfield_record &r = line_in_progress;
    if (r.plfleft != -1 && r.playfield_words == -1) {
        r.playfield_end = r.plfleft;
        r.plane_res = 0;
        r.playfield_words = 0;
    }
    return line_changed;
}
int line_has_playfield() { return line_in_progress.plfleft != -1; }
void collision_checks(int a0) { called("collision_checks", static_cast<int>(a0)); }
void line_records_frame_start()
{
    called("line_records_frame_start");
    bitplanes_frame_start();
}
void record_color_change(int, int, uint16_t) {}
void write_color_register(int, int a1, uint16_t a2) { called("write_color_register", static_cast<int>(a1), static_cast<int>(a2)); }
uint16_t read_color_register(int n) { called("read_color_register", n); return 0; }
void line_records_reset() { called("line_records_reset"); }
void line_records_clear_frame_tables() { called("line_records_clear_frame_tables"); }
void line_records_rerecord_colors() { called("line_records_rerecord_colors"); }


// Chip bus (replaced by chipbus.cpp): no slot waits.
uint8_t line_dma_slots[LINE_DMA_SLOTS];
uint32_t cpu_chip_read_wait(uint32_t addr, int size)
{
    if (size <= 0)
        return 0;
    return size == 1 ? get_word(addr) : get_byte(addr);
}
void cpu_chip_write_wait(uint32_t addr, int size, uint32_t value)
{
    if (size == 1)
        put_word(addr, value);
    else if (size == 0)
        put_byte(addr, value);
}
void step_cycle_exact(uint32_t units) { advance_event_clock(units); }

// ---- Display and sound ----
uint32_t sound_probe_ok;
int sdl_display_probe() { return 1; }
int sdl_display_start() { return 1; }
void sdl_display_close() {}
int sdl_debugger_usable() { return 1; }
int audio_probe() { sound_probe_ok = 1; return 1; }
int audio_init_host() { return 1; }
void audio_close() {}
// No screen is open; a test can say it is a full-screen one.
int standin_fullscreen;
int sdl_is_fullscreen() { return standin_fullscreen; }

// Paula audio (replaced by audio.cpp): silent.
void audio_event_handler() {}
void audio_write_lch(int a0, uint16_t a1) { called("audio_write_lch", static_cast<int>(a0), static_cast<int>(a1)); }
void audio_write_lcl(int a0, uint16_t a1) { called("audio_write_lcl", static_cast<int>(a0), static_cast<int>(a1)); }
void audio_write_len(int a0, uint16_t a1) { called("audio_write_len", static_cast<int>(a0), static_cast<int>(a1)); }
void audio_write_per(int a0, uint16_t a1) { called("audio_write_per", static_cast<int>(a0), static_cast<int>(a1)); }
void audio_write_vol(int a0, uint16_t a1) { called("audio_write_vol", static_cast<int>(a0), static_cast<int>(a1)); }
void audio_write_dat(int a0, uint16_t a1) { called("audio_write_dat", static_cast<int>(a0), static_cast<int>(a1)); }
void audio_dma_change(int a0) { called("audio_dma_change", static_cast<int>(a0)); }
void audio_catch_up(int) { called("audio_catch_up"); }
void audio_set_modulation() { called("audio_set_modulation"); }
void audio_stub(uint16_t a0) { called("audio_stub", static_cast<int>(a0)); }
void audio_clear_channels() { called("audio_clear_channels"); }
void audio_set_rate() { called("audio_set_rate"); }
void audio_apply_pref_changes() { called("audio_apply_pref_changes"); }

// Drawing (replaced by drawing.cpp): no lines are drawn; window positions in hires pixels.
uint32_t res_shift = 1;
void set_line_state(uint32_t a0, int a1, int) { called("set_line_state", static_cast<int>(a0), static_cast<int>(a1)); }
void drawing_mark_redraw() { called("drawing_mark_redraw"); }
void drawing_line_hook(uint32_t a0) { called("drawing_line_hook", static_cast<int>(a0)); }
// The set-up clears inhibit_frame, so a reset ends the "quit under way" inhibit of the
// frame end that requested it.
void drawing_setup()
{
    called("drawing_setup");
    inhibit_frame = 0;
}
void drawing_reinit() { called("drawing_reinit"); }
void draw_frame_lines() { called("draw_frame_lines"); }
void begin_drawing_frame() { called("begin_drawing_frame"); }

// Card palette (replaced by the SDL driver).
void sdl_flush_rtg_palette() { called("sdl_flush_rtg_palette"); }

// Graphics card (replaced by picasso96.cpp): no board.
uint32_t card_vtotal_set;
uint32_t card_frame_lines;
uint32_t picasso_on;
void picasso_set_refresh_interval() { called("picasso_set_refresh_interval"); }
void picasso_vsync() { called("picasso_vsync"); }
void picasso_empty_hook() { called("picasso_empty_hook"); }

void sound_driver_defaults(prefs_record *) {}
void sound_driver_save(FILE *, const prefs_record *) {}

// Display switches and picture geometry (replaced by the SDL display driver and drawing).
void sdl_screenshot(int a0) { called("sdl_screenshot", a0); }
void sdl_switch_fullscreen() { called("sdl_switch_fullscreen"); }
void sdl_switch_grab() { called("sdl_switch_grab"); }
int sdl_pointer_trap_supported() { return 1; }
int sdl_pointer_trap_enabled() { return 1; }
int display_x_to_beam_x(int x) { return x + 110; }
int display_y_to_raster_line(int y) { return y; }
int host_display_height() { return 256; }

// Host sound switches (replaced by the SDL sound driver and audio.cpp).
void sound_driver_volume(int a0) { called("sound_driver_volume", a0); }
void audio_pause() { called("audio_pause"); }
void audio_resume() { called("audio_resume"); }
void toggle_interpolation() { called("toggle_interpolation"); }
