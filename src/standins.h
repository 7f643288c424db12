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
