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
void rebase_frame_deadline() {}
void chipset_reset() {}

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
void zfile_close_all() {}

// Expansion, traps, hard disks and file systems.
void rtarea_build() {}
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
void expansion_boards_init() {}
void expansion_boards_free() {}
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
void debugger_activate() {}

// Configuration (emulator core).
prefs_record current_prefs;
prefs_record pending_prefs;
int config_load_file(prefs_record *, const char *, int *) { return 0; }
int config_add_extra_param(const char *) { return 0; }
void parse_cmdline(int, char **) {}
void prefs_set_defaults(prefs_record *, int) {}
void validate_prefs() {}

// Memory map and event scheduler (emulator core).
void memory_setup() {}
void memory_rebuild() {}
void memory_release() {}
void setup_event_table() {}

// CPU core (emulator core).
cpu_regs regs;
void cpu_init() {}
void cpu_shutdown_stub() {}
void m68k_go(int) {}

// Memory banks (memory.cpp): the bank table.
mem_bank *bank_table[BANK_SLOTS];

// Exceptions (exceptions.cpp): the illegal-instruction exception.
uint32_t illegal_instruction(uint32_t, cpu_regs *)
{
    return 4;
}

// FPU (fpu.cpp): the guest's view of FPSR.
uint32_t fpu_status_word(cpu_regs *)
{
    return 0;
}
