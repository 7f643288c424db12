// The built-in Kickstart replacement, used when no Kickstart image is configured.
#pragma once
#include <cstdint>

// Opcode of the escape through which the replacement's code asks the emulator for an
// operation; the operation word follows it.
constexpr uint16_t KICKREP_ESCAPE_OPCODE = 0xFF0D;
// Initial supervisor stack pointer of the replacement.
constexpr uint32_t KICKREP_INITIAL_SSP = 0x00040000;
// Offset of the reset code in the ROM space (guest address 0xF80000 + offset).
constexpr uint32_t KICKREP_RESET_CODE = 0x20;

// Set while the ROM space holds the replacement; the CIA overlay then keeps chip RAM at 0.
extern uint32_t kickstart_replacement_active;

// Writes the replacement into the 512 KB ROM space.
void kickrep_rom_build(uint8_t *rom_space);
// Performs the escape operation op.
void kickrep_perform(uint16_t op);
