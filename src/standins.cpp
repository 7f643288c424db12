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
#include "exceptions.h"
#include "events.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "keybuf.h"
#include "cia.h"
#include "serial.h"

// ---- Custom chipset ----
int custom_chip_init() { return 1; }

uint32_t cck_per_line = 227;   // PAL
void hsync_event_handler() {}
void copper_handler() {}
void blitter_event_handler() {}

uint32_t cpu_chip_read_wait(uint32_t addr, int size)
{
    if (size <= 0)
        return 0;
    return size == 1 ? get_word(addr) : get_byte(addr);
}

// Register banks without registers: they read 0, ignore writes and have no storage.
static uint32_t standin_read(uint32_t) { return 0; }
static void standin_write(uint32_t, uint32_t) {}
mem_bank custom_reg_bank = {standin_read, standin_read, standin_read, standin_write,
                            standin_write, standin_write, bad_translation, check_none, nullptr};

int standin_interrupt_level = -1;
uint32_t frame_last_line_flag;
uint32_t frame_deadline;
uint32_t host_ticks_per_second = 1000000;
uint16_t dmacon;
uint32_t vpos;
int interrupt_level()
{
    int level = standin_interrupt_level;
    if (level == -1 || level <= static_cast<int>(regs.imask))
        regs.special_flags &= ~SPCFLAG_INT;
    return level;
}
void sync_copper() {}
int blitter_nasty_wait() { return 0; }
void cpu_chip_write_wait(uint32_t addr, int size, uint32_t value)
{
    if (size == 1)
        put_word(addr, value);
    else if (size == 0)
        put_byte(addr, value);
}
void step_cycle_exact(uint32_t units) { advance_event_clock(units); }
void chipset_reset() {}
void rebase_frame_deadline()
{
    frame_deadline = host_clock_now();
    frame_last_line_flag = 0;
}

// ---- Display, sound and input ----
uint32_t sound_probe_ok;
int sdl_display_probe() { return 1; }
int sdl_display_start() { return 1; }
void sdl_display_close() {}
int sdl_debugger_usable() { return 1; }
int audio_probe() { sound_probe_ok = 1; return 1; }
int audio_init_host() { return 1; }
void audio_close() {}
void input_install_drivers() {}
void input_close_drivers() {}
void input_apply_config(prefs_record *) {}

// Fire buttons released, the parallel port's input lines high.
uint8_t input_cia_fire_read() { return 0xC0; }
void input_cia_fire_write(uint8_t, uint8_t) {}
uint8_t input_parport_read_hook(int, uint8_t data, uint8_t ddr)
{
    return static_cast<uint8_t>((data & ddr) | ~ddr);
}

// The keyboard ring without the keyboard joysticks: every event is queued.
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

void audio_event_handler() {}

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


// ---- Entries being built on branches i14/i14s ----
// The interrupt request register and its write entries.
uint16_t intreq;
void intreq_write_core(uint16_t value)
{
    if (value & 0x8000)
        intreq |= value & 0x7FFF;
    else
        intreq &= ~value;
    regs.special_flags |= SPCFLAG_INT;
}
void intreq_write(uint16_t value)
{
    intreq_write_core(value);
    serial_check_rbf();
    cia_check_interrupts();
}
// The run loops' clock advance, for the CIA bank's access delay.
void advance_chipset_clock(uint32_t units) { advance_event_clock(units); }
