// The built-in Kickstart replacement, least form: its reset code asks for one escape
// operation and then stops.
// Entry points: kickrep_rom_build (the memory map, without a Kickstart image), kickrep_perform
// (the illegal-instruction path's escape opcode).
#include "kickrep.h"

#include <cstring>

#include "byteorder.h"
#include "log.h"
#include "memory.h"

uint32_t kickstart_replacement_active;

// The least replacement: the reset vectors lead to code that performs escape operation 0
// and then waits with interrupts masked, for ever.
void kickrep_rom_build(uint8_t *rom_space)
{
    std::memset(rom_space, 0, ROM_SPACE_SIZE);
    put_be32(rom_space + 0, KICKREP_INITIAL_SSP);
    put_be32(rom_space + 4, 0xF80000 + KICKREP_RESET_CODE);
    uint8_t *p = rom_space + KICKREP_RESET_CODE;
    put_be16(p + 0, KICKREP_ESCAPE_OPCODE);
    put_be16(p + 2, 0);        // operation 0
    put_be16(p + 4, 0x4E72);   // STOP #$2700
    put_be16(p + 6, 0x2700);
    put_be16(p + 8, 0x60FA);   // BRA.S back to the STOP
}

void kickrep_perform(uint16_t)
{
    log_message("Unimplemented Kickstart function called\n");
}
