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
#include "gfxutil.h"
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

