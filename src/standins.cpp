// Temporary stand-ins, grouped by the subsystem that replaces them (see standins.h).
#include "standins.h"

#include <cstdlib>
#include <cstring>

#include "audio.h"
#include "cfgfile.h"
#include "inputdevice.h"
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
#include "keybuf.h"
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
void collision_checks(int a0) { called("collision_checks", static_cast<int>(a0)); }
void sprites_take_width() {}
void sprites_line_start() {}

// Line records (replaced by linerec.cpp): one record and one set of plane rows for the line
// being recorded, compared with a stored record that never changes; nothing reaches drawing.
line_playfield_record line_in_progress;
static line_playfield_record stored_record = {-1, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0};
static uint32_t plane_rows[PLANE_ROWS][PLANE_ROW_WORDS];
int line_changed;
int line_kind;
uint32_t display_line_index;
int32_t frame_first_bitplane_line = -1, frame_last_bitplane_line = -1;
line_playfield_record *stored_line_playfield() { return &stored_record; }
uint32_t (*current_plane_rows())[PLANE_ROW_WORDS] { return plane_rows; }
void line_records_alloc() {}
void next_display_line()
{
    const prefs_record &p = current_prefs;
    display_line_index = vpos;
    line_kind = LINE_KIND_SINGLE;
    if (p.gfx_linemode != 0) {
        display_line_index = vpos * 2;
        line_kind = p.gfx_linemode == 1 ? LINE_KIND_DOUBLED : LINE_KIND_SCANLINES;
        if (bplcon0 & BPLCON0_LACE) {
            if (long_frame & 0x8000) {
                line_kind = LINE_KIND_LACE_LONG;
            } else {
                line_kind = LINE_KIND_LACE_SHORT;
                display_line_index++;
            }
        }
    }
    begin_line_records();
}
void begin_line_records()
{
    called("begin_line_records", static_cast<int>(display_line_index), line_kind);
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
void line_records_frame_start()
{
    called("line_records_frame_start");
    bitplanes_frame_start();
}
void record_color_change(int, int, uint32_t) {}
void write_color_register(int, int a1, uint16_t a2) { called("write_color_register", static_cast<int>(a1), static_cast<int>(a2)); }
uint16_t read_color_register(int n) { called("read_color_register", n); return 0; }
void line_records_reset() { called("line_records_reset"); }
void line_records_clear_frame_tables() { called("line_records_clear_frame_tables"); }
void line_records_rerecord_colors() { called("line_records_rerecord_colors"); }
// The frame's tables as drawing reads them: empty, and filled by tests.
line_playfield_record line_playfield[LINE_RECORD_LINES];
line_draw_range line_draw_ranges[2][LINE_RECORD_LINES];
color_snapshot_record color_snapshot[2][SNAPSHOT_LINES];
static color_change_entry standin_changes[2][4096];
color_change_entry *color_changes[2] = {standin_changes[0], standin_changes[1]};
static sprite_span standin_spans[2][1024];
sprite_span *sprite_entries[2] = {standin_spans[0], standin_spans[1]};
int32_t max_color_change = 4096, max_sprite_entry = 1024;
static uint16_t standin_sprite_pixels[2 * SPRITE_BUFFER_HALF];
static uint8_t standin_attach_marks[2 * SPRITE_BUFFER_HALF];
sprite_pixel_buffer_set sprite_pixel_buffers = {standin_sprite_pixels, standin_attach_marks};
static uint32_t standin_plane_data[SNAPSHOT_LINES][PLANE_ROWS][PLANE_ROW_WORDS];
uint32_t (*line_plane_data)[PLANE_ROWS][PLANE_ROW_WORDS] = standin_plane_data;
int32_t change_set_index;
void swap_change_tables() { called("swap_change_tables"); }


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

// ---- Display, sound and input ----
uint32_t sound_probe_ok;
int audio_probe() { sound_probe_ok = 1; return 1; }
int audio_init_host() { return 1; }
void audio_close() {}
void input_install_drivers() {}
void input_close_drivers() {}
void input_apply_config(prefs_record *) { called("input_apply_config"); }
void input_release_all_keys() { called("input_release_all_keys"); }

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

// The status bar (replaced by the LED line): nothing painted.
void paint_led_status_line(int a0) { called("paint_led_status_line", a0); }
// Colour host values (replaced by linerec.cpp).
void refresh_host_colors() { called("refresh_host_colors"); }

// Host event pump, key mode and hotkeys (replaced by the SDL event pump).
void sdl_poll_events() { called("sdl_poll_events"); }
void sdl_select_keymap_mode() { called("sdl_select_keymap_mode"); }
void hotkey_forget_keys() { called("hotkey_forget_keys"); }

// The card's host screen (replaced by the graphics card's screen operations).
void sdl_flush_rtg_palette() { called("sdl_flush_rtg_palette"); }
void sdl_switch_rtg(int a0) { called("sdl_switch_rtg", a0); }
void sdl_rtg_screen_opened() { called("sdl_rtg_screen_opened"); }

// Graphics card (replaced by picasso96.cpp): no board.
uint32_t card_vtotal_set;
uint32_t card_frame_lines;
uint32_t picasso_on;
void picasso_set_refresh_interval() { called("picasso_set_refresh_interval"); }
void picasso_vsync() { called("picasso_vsync"); }
void picasso_empty_hook() { called("picasso_empty_hook"); }
void picasso_init() { called("picasso_init"); }
void picasso_refresh(int a0) { called("picasso_refresh", a0); }
void picasso_refresh_now(int a0) { called("picasso_refresh_now", a0); }

// Game ports and the pointer trap (replaced by inputdevice.cpp): nothing connected.
uint16_t input_read_joy0dat() { called("input_read_joy0dat"); return 0; }
uint16_t input_read_joy1dat() { called("input_read_joy1dat"); return 0; }
uint16_t input_read_pot0dat() { called("input_read_pot0dat"); return 0; }
uint16_t input_read_pot1dat() { called("input_read_pot1dat"); return 0; }
uint16_t input_read_potgor() { called("input_read_potgor"); return 0xFF00; }
void input_write_potgo(uint16_t a0) { called("input_write_potgo", static_cast<int>(a0)); }
void input_write_joytest(uint16_t a0) { called("input_write_joytest", static_cast<int>(a0)); }
void input_update_pots() { called("input_update_pots"); }
void input_frame_tick() { called("input_frame_tick"); }
uint32_t mouse_position_trap(cpu_regs *) { return 0; }
void input_pointer_trap_off() { called("input_pointer_trap_off"); }
int input_take_config_dirty() { return 0; }
void input_copy_settings(prefs_record *, const prefs_record *) { called("input_copy_settings"); }
// Fire buttons released, the parallel port's input lines high.
uint8_t input_cia_fire_read() { return 0xC0; }
void input_cia_fire_write(uint8_t, uint8_t) {}
uint8_t input_parport_read_hook(int, uint8_t data, uint8_t ddr)
{
    return static_cast<uint8_t>((data & ddr) | ~ddr);
}

// Keyboard ring (replaced by keybuf.cpp), without the keyboard joysticks: every event is
// queued.
static uint32_t keybuf_ring[256];
static uint32_t keybuf_first, keybuf_last;
void keybuf_reset() { keybuf_first = keybuf_last = 0; }
void keybuf_put(uint32_t entry)
{
    if (((keybuf_last + 1) & 255) == keybuf_first) {
        log_message("Keyboard buffer overrun. Congratulations.\n");
        return;
    }
    keybuf_ring[keybuf_last] = entry;
    keybuf_last = (keybuf_last + 1) & 255;
}
bool keybuf_has_keys() { return keybuf_first != keybuf_last; }
uint32_t keybuf_take()
{
    if (keybuf_first == keybuf_last)
        assertion_failed("../../src/keybuf", "kpb_first != kpb_last");
    uint32_t entry = keybuf_ring[keybuf_first];
    keybuf_first = (keybuf_first + 1) & 255;
    return entry;
}

void sound_driver_defaults(prefs_record *) {}
void sound_driver_save(FILE *, const prefs_record *) {}

// Until the input configuration exists, every "input." line is kept (one entry per key, the
// latest value winning) and written back in the order first read, so a file round-trips.
// The lines live outside the preferences record, so whole-record copies keep them.
struct kept_input_line {
    kept_input_line *next;
    char *key;
    char *value;
};
static kept_input_line *kept_input_lines;

int input_parse_option(prefs_record *, const char *key, const char *value)
{
    kept_input_line **link = &kept_input_lines;
    for (; *link != nullptr; link = &(*link)->next) {
        if (std::strcmp((*link)->key, key) == 0) {
            std::free((*link)->value);
            (*link)->value = xstrdup(value);
            return 1;
        }
    }
    kept_input_line *line = static_cast<kept_input_line *>(xcalloc(1, sizeof(kept_input_line)));
    line->key = xstrdup(key);
    line->value = xstrdup(value);
    *link = line;
    return 1;
}

void input_save_config(prefs_record *, FILE *f)
{
    for (kept_input_line *line = kept_input_lines; line != nullptr; line = line->next)
        config_write_line(f, "%s=%s\n", line->key, line->value);
}

// The defaults hold no input lines: forget those kept from an earlier read.
void input_default_mappings(prefs_record *)
{
    while (kept_input_lines != nullptr) {
        kept_input_line *next = kept_input_lines->next;
        std::free(kept_input_lines->key);
        std::free(kept_input_lines->value);
        std::free(kept_input_lines);
        kept_input_lines = next;
    }
}

void input_reset_counters(prefs_record *) {}

int input_driver_device_count(int)
{
    return 0;
}

