// Temporary stand-ins, grouped by the subsystem that replaces them (see standins.h).
#include "standins.h"

#include "audio.h"
#include "custom.h"
#include "disasm.h"
#include "disk.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "savestate.h"

// ---- CPU core (emulator core) ----
cpu_regs regs;

// ---- Preferences (emulator core) ----
prefs_record current_prefs, pending_prefs;

// ---- Disassembler and register dump (emulator core) ----
void dump_registers(FILE *, uint32_t *next_pc)
{
    if (next_pc != nullptr)
        *next_pc = guest_pc(&regs);
}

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
void disk_startup() {}
void disk_shutdown() {}
void disk_index_event() {}

// ---- Save states (state-file reader) ----
uint32_t savestate_load_ram(uint32_t, uint8_t *, uint32_t)
{
    return 0;
}
