// Temporary stand-ins for subsystems that are not built yet. Each group names the subsystem
// whose own files replace it; that work moves the declarations to the subsystem's headers and
// deletes the group here and in standins.cpp.
#pragma once
#include <cstdint>

// Custom chipset.
int custom_chip_init();
void keybuf_reset();
// The interrupt level the stand-in interrupt_level() reports (-1: none); the chipset's
// INTENA/INTREQ logic replaces it.
extern int standin_interrupt_level;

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
