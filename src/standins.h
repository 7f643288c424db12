// Temporary stand-ins for subsystems that are not built yet. Each group names the subsystem
// whose own files replace it; that work moves the declarations to the subsystem's headers and
// deletes the group here and in standins.cpp.
// Temporary stand-ins for subsystems that are not built yet. Each entry names the subsystem
// whose own files replace it; that subsystem's work deletes its stand-ins from here and
// from standins.cpp.
//
// In standins.cpp now:
// - CPU core (emulator core): the register record `regs`.
// - Preferences (emulator core): `current_prefs`, `pending_prefs`.
// - Disassembler and register dump (emulator core): `dump_registers`.
// - Custom chipset: `cck_per_line`, the event handlers of slots 0, 1, 3, 4,
//   `cpu_chip_read_wait`, `custom_reg_bank`, `rtc_bank`, `cia_regs_bank`.
// - Paula audio (display, sound and input): `audio_event_handler`.
// - Floppy drives: `disk_startup`, `disk_shutdown`, `disk_index_event`.
// - Save states (state-file reader): `savestate_load_ram`.
#pragma once
#include <cstdint>

struct prefs_record;
struct mount_table;

// Configuration (emulator core): replaced by prefs.cpp, cfgfile.cpp, cmdline.cpp.
int config_load_file(prefs_record *p, const char *name, int *type);
int config_add_extra_param(const char *text);
void parse_cmdline(int argc, char **argv);

// Memory map and event scheduler (emulator core): replaced by memory.cpp, events.cpp.
void memory_setup();
void memory_rebuild();
void memory_release();
void setup_event_table();

// CPU main loop (emulator core): replaced by newcpu.cpp, cpuloop.cpp.

// Custom chipset.
int custom_chip_init();
void keybuf_reset();
void rebase_frame_deadline();
void chipset_reset();

// Display, sound and input.
int sdl_display_probe();
int sdl_display_start();
void sdl_display_close();
int sdl_debugger_usable();
int audio_probe();
extern uint32_t sound_probe_ok;
int audio_init_host();
void audio_close();

// Floppy drives and disk images.
void disk_startup();
void disk_shutdown();
void zfile_close_all();

// Expansion, traps, hard disks and file systems.
void rtarea_build();
void rtarea_early_hook();
void hf_install();
void hf_reset();
void scsidev_install();
void scsidev_start_threads();
void emudev_reset();
void emudev_exit();
void fs_install();
void filesys_late_hook();
void emuctl_install();
void guest_call_pipe_init();
void expansion_boards_init();
void expansion_boards_free();
mount_table *mount_table_alloc();
void mount_table_free(mount_table *t);
void units_free();
void units_start();
void units_stop();
void akiko_exit();

// Save states, cartridges, debugger and remote control.
void savestate_init_capture();
void savestate_free_capture();
void remotecli_install();
void debugger_activate();

// Custom chipset: the interrupt level the stand-in interrupt_level() reports (-1: none).
// The chipset's INTENA/INTREQ logic replaces it.
extern int standin_interrupt_level;
