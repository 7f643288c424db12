// The emulated ROM area at 0xF00000, into which the subsystems emit Amiga code, trap stubs
// and strings, and the autoconfig space at 0xE80000.
#pragma once
#include <cstdint>

#include "memory.h"

struct mem_bank;

constexpr uint32_t RTAREA_BASE = 0xF00000;
constexpr uint32_t RTAREA_SIZE = 0x10000;
// Offset of the status byte that tells the Amiga side the host request pipe holds requests.
constexpr uint32_t RTAREA_STATUS_OFFSET = 0xFFFB;
// A-line opcode base of a trap stub: 0xA000 + trap number, then RTS.
constexpr uint16_t RTAREA_TRAP_OPCODE = 0xA000;
constexpr uint16_t RTAREA_RTS_OPCODE = 0x4E75;

extern uint8_t *rtarea;
extern mem_bank rtarea_rom_bank;
extern mem_bank autoconfig_bank;
// Adds the ROM area (0xF00000, 64 KB) and the autoconfig space (0xE80000, 64 KB) to the
// memory map (start-up).
void rtarea_register_banks();

// Allocates the area (once per process; cleared on every call), empties the trap table
// and sets the write cursor to the start of the area.
void rtarea_build();

// The write cursor, as a guest address in the area.
uint32_t rtarea_current();
void rtarea_set_cursor(uint32_t addr);
// Emitters store big-endian at the cursor and advance it; writing past the end of the area
// is a program fault.
void rtarea_emit_byte(uint32_t v);
void rtarea_emit_word(uint32_t v);
void rtarea_emit_long(uint32_t v);
// Emits the text with its zero byte, pads the cursor to an even address and answers the
// text's guest address.
uint32_t rtarea_emit_string(const char *s);
// Emits the stub of trap n (A-line opcode, RTS) and answers its guest address.
uint32_t rtarea_emit_trap(int n);
// Start-up hook of the ROM area, right after the emulated devices are built.
void rtarea_early_hook();
// Copies the host request pipe's pending flag into the status byte.
void rtarea_set_status(int pending);
