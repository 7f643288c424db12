// Temporary stand-ins, grouped by the subsystem that replaces them (see standins.h).
#include "standins.h"

#include <cstdlib>
#include <cstring>

#include "cfgfile.h"
#include "inputdevice.h"
#include "log.h"
#include "main.h"
#include "missing.h"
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
#include "gfx-sdl/rtg_screen.h"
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
// Chip bus (replaced by chipbus.cpp): every slot is granted at once, and an access spends
// the two colour clocks of a granted one, the first before it and the second after it. A
// negative size only waits, and a free slot needs no waiting.
uint8_t line_dma_slots[LINE_DMA_SLOTS];
constexpr uint32_t COLOUR_CLOCK_UNITS = 512;
uint32_t cpu_chip_read_wait(uint32_t addr, int size)
{
    called("cpu_chip_read_wait", size, static_cast<int>(addr & 0xFFFFFF));
    if (size < 0)
        return 0;
    advance_event_clock(COLOUR_CLOCK_UNITS);
    uint32_t v = size == 1 ? get_word(addr) & 0xFFFF : get_byte(addr) & 0xFF;
    advance_event_clock(COLOUR_CLOCK_UNITS);
    return v;
}
void cpu_chip_write_wait(uint32_t addr, int size, uint32_t value)
{
    called("cpu_chip_write_wait", size, static_cast<int>(addr & 0xFFFFFF));
    if (size < 0)
        return;
    advance_event_clock(COLOUR_CLOCK_UNITS);
    if (size == 1)
        put_word(addr, value & 0xFFFF);
    else
        put_byte(addr, value & 0xFF);
    advance_event_clock(COLOUR_CLOCK_UNITS);
}
void step_cycle_exact(int32_t units)
{
    if (units <= 0)
        return;
    uint32_t whole = (static_cast<uint32_t>(units) + COLOUR_CLOCK_UNITS - 1) & ~(COLOUR_CLOCK_UNITS - 1);
    advance_event_clock(whole);
}

// ---- Input ----
void input_install_drivers() {}
void input_close_drivers() {}
void input_apply_config(prefs_record *) { called("input_apply_config"); }
void input_release_all_keys() { called("input_release_all_keys"); }



// Host event pump, key mode and hotkeys (replaced by the SDL event pump).
void sdl_poll_events() { called("sdl_poll_events"); }
void sdl_select_keymap_mode() { called("sdl_select_keymap_mode"); }
void hotkey_forget_keys() { called("hotkey_forget_keys"); }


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

