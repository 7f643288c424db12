// Temporary stand-ins for subsystems that are not built yet. Each group names the subsystem
// whose own files replace it; that work moves the declarations to the subsystem's headers and
// deletes the group here and in standins.cpp. The chipset components that are not built yet
// (copper, bitplanes, sprites, line records, blitter, CIAs, clock, serial port, keyboard
// ring, chip bus, drawing, audio, input, graphics card) are declared in their own headers
// already and only defined in standins.cpp.
#pragma once
#include <cstdint>

// Display, sound and input.
int sdl_display_probe();
int sdl_display_start();
void sdl_display_close();
int sdl_debugger_usable();
int audio_probe();
extern uint32_t sound_probe_ok;
int audio_init_host();
void audio_close();

// Expansion, traps, hard disks and file systems.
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
void akiko_exit();

// Save states, cartridges, debugger and remote control.
void savestate_init_capture();
void savestate_free_capture();
void remotecli_install();

// ---- services being built on branch i14s ----
// Floppy drives, expansion, save states, cartridges, debugger and host interface entries
// that the chipset calls; their own headers replace this block when that branch is merged.
void disk_dskpth_write(uint16_t value);
void disk_dskptl_write(uint16_t value);
void disk_dsklen_write(uint16_t value, int hpos);
void disk_dskdat_write(uint16_t value);
void disk_dsksync_write(int hpos, uint16_t value);
uint16_t disk_dskbytr_read(int hpos);
void disk_dma_update(int hpos);
void disk_hsync_tick(uint32_t cck_per_line);
void disk_frame_tick();
void disk_reset_all();
void expamem_boards_reset();
void akiko_line_step();
extern int guest_call_pipe_pending;
void cart_custom_reset();
void access_report_off();
void access_report_trap_install();
extern int copper_recording;
void copper_record_flip();
void savestate_take_capture(int force);
void units_free_ainos();
void host_ui_frame_stats(int32_t rate, int32_t load);
void host_ui_hd_led(int on);
void host_ui_cd_led(int on);
