// Temporary stand-ins, grouped by the subsystem that replaces them (see standins.h).
#include "standins.h"

#include "exceptions.h"
#include "fpu.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"

// Custom chipset.
int custom_chip_init() { return 1; }
void keybuf_reset() {}

// Display, sound and input.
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

// Floppy drives and disk images.
void disk_startup() {}
void disk_shutdown() {}

// Expansion, traps, hard disks and file systems.
void rtarea_early_hook() {}
void hf_install() {}
void hf_reset() {}
void scsidev_install() {}
void scsidev_start_threads() {}
void emudev_reset() {}
void emudev_exit() {}
void fs_install() {}
void filesys_late_hook() {}
void emuctl_install() {}
void guest_call_pipe_init() {}
mount_table *mount_table_alloc() { return nullptr; }
void mount_table_free(mount_table *) {}
void units_free() {}
void units_start() {}
void units_stop() {}
void akiko_exit() {}

// Save states, cartridges, debugger and remote control.
void savestate_init_capture() {}
void savestate_free_capture() {}
void remotecli_install() {}

// Configuration (emulator core).
int config_load_file(prefs_record *, const char *, int *) { return 0; }
int config_add_extra_param(const char *) { return 0; }
void parse_cmdline(int, char **) {}
void prefs_set_defaults(prefs_record *, int) {}
void validate_prefs() {}

// Memory map and event scheduler (emulator core).

// CPU core (emulator core).

// Memory banks (memory.cpp): the bank table.

// Exceptions (exceptions.cpp): the illegal-instruction exception.

// FPU (fpu.cpp): the guest's view of FPSR.
uint32_t fpu_status_word(cpu_regs *)
{
    return 0;
}
#include <ctime>

#include "cart.h"
#include "cpu_table.h"
#include "custom.h"
#include "events.h"
#include "exceptions.h"
#include "host_timer.h"
#include "kickrep.h"
#include "main.h"
#include "audio.h"
#include "custom.h"
#include "disasm.h"
#include "disk.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "savestate.h"
#include "traps.h"

// Decoder and handler table (emulator core): replaced by cpu_table.cpp.

// Memory map (emulator core): replaced by memory.cpp.

// Event scheduler (emulator core): replaced by events.cpp.

// Custom chipset: replaced by custom.cpp.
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

// ---- CPU core (emulator core) ----

// ---- Preferences (emulator core) ----
prefs_record current_prefs, pending_prefs;

// ---- Disassembler and register dump (emulator core) ----

// ---- Custom chipset ----
uint32_t cck_per_line = 227;   // PAL
void hsync_event_handler() {}
void copper_handler() {}
void cia_event_handler() {}
void blitter_event_handler() {}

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
void chipset_reset() {}
void rebase_frame_deadline()
{
    frame_deadline = host_clock_now();
    frame_last_line_flag = 0;
}

// Host timing (host layer): replaced by host/host_timer.cpp.

// Start-up sequence (emulator core): replaced by main.cpp.

// Configuration (emulator core): replaced by prefs.cpp.

// Expansion, traps, hard disks and file systems: replaced by traps.cpp and kickrep.cpp.

// Save states: replaced by savestate.cpp.
void savestate_restore_file(const char *) {}
void savestate_restore_capture() {}
void savestate_close()
{
    if (state_mode == STATE_MODE_RESTORING || state_mode == STATE_MODE_REWINDING)
        state_mode = STATE_MODE_IDLE;
}

// Cartridges: replaced by cart.cpp.

// Register banks without registers: they read 0, ignore writes and have no storage.
static uint32_t standin_read(uint32_t) { return 0; }
static void standin_write(uint32_t, uint32_t) {}
mem_bank custom_reg_bank = {standin_read, standin_read, standin_read, standin_write,
                            standin_write, standin_write, bad_translation, check_none, nullptr};
mem_bank rtc_bank = {standin_read, standin_read, standin_read, standin_write,
                     standin_write, standin_write, bad_translation, check_none, nullptr};
mem_bank cia_regs_bank = {standin_read, standin_read, standin_read, standin_write,
                          standin_write, standin_write, bad_translation, check_none, nullptr};

// ---- Paula audio (display, sound and input) ----
void audio_event_handler() {}

// ---- Floppy drives ----
void disk_index_event() {}

// ---- Save states (state-file reader) ----
uint32_t savestate_load_ram(uint32_t, uint8_t *, uint32_t)
{
    return 0;
}
