// The custom chipset's register space, the DMACON and ADKCON writes, start-up and reset.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bitplanes.h"
#include "byteorder.h"
#include "chipset.h"
#include "events.h"
#include "irq_dma.h"
#include "memory.h"
#include "options.h"

struct cpu_regs;
class state_io;

// ---- Register space -------------------------------------------------------------------

// The custom registers, mapped over 0xC00000-0xDFFFFF; the register is address & 0x1FE.
extern mem_bank custom_reg_bank;
// Adds the registers to the memory map (start-up): 0xC00000, 2 MB.
void custom_register_banks();

// The register space's own state (the bus value is chipset.h's). Written by the write
// dispatch and the read path. Read by the debugger, the register dump and the state chunk.
struct register_space_state {
    // The register file as last written or read, 256 big-endian words indexed by offset.
    uint8_t custom_reg_shadow[512] = {};
    uint32_t byte_put_warnings = 0;           // "Byte put" messages logged
    uint32_t blitpri_warned = 0;              // the BLTPRI warning was logged
};
extern register_space_state reg_space;
inline uint16_t custom_shadow_word(uint32_t offset) { return get_be16(reg_space.custom_reg_shadow + (offset & 0x1FE)); }

struct custom_register_name {
    const char *name;
    uint32_t address;   // 0xDFF000 + offset
    uint8_t access;     // 1 readable, 2 writable
    uint8_t flags;      // 1 pointer high word, 2 pointer low word, 4 ECS only, 8 AGA only
};
extern const custom_register_name custom_register_names[];
extern const int custom_register_name_count;

// The one write dispatch (CPU, copper, state restore); from_read is 1 when a read of a
// write-only register writes the bus value back.
void custom_register_write(int hpos, uint32_t address, uint32_t value, int from_read);
// The value a read of the register would return, without any effect on the machine (the
// bus value for write-only registers). For the disassembler, dumps and tests.
uint16_t custom_register_peek(uint32_t address);

// Chip RAM as DMA sees it: the address masked with the chip RAM mask, forced even, in guest
// byte order. Every DMA component reads and writes chip RAM through these two.
inline uint16_t chip_dma_read(uint32_t addr)
{
    return get_be16(mem.chip_ram + (addr & mem.chip_ram_mask & ~1u));
}
inline void chip_dma_write(uint32_t addr, uint16_t value)
{
    display_chip_write(addr);
    put_be16(mem.chip_ram + (addr & mem.chip_ram_mask & ~1u), value);
}

// The PC lies in ROM or expansion space (0xE00000-0x0FFFFFFF): the warnings about odd
// programming are for programs, not for the system's own code.
inline bool pc_in_rom_space(uint32_t pc) { return pc >= 0xE00000 && pc <= 0x0FFFFFFF; }

// ---- DMA control and ADKCON (the bits are in irq_dma.h) ----------------------------------

// The DMACON write with its effects on the chips.
void write_dmacon(int hpos, uint16_t value);

// The field of the "CHIP" state chunk that belongs here: the chipset mask (restored into both
// preference records).
void describe_chipset_mask(state_io &io);

// ---- Start-up, reset and preferences ----------------------------------------------------

// The speed-shortcut switch (shortcuts.h): setting it computes the bank table's plain
// pointers again (dropping the plain PC block) and has the chip bus and the display look at
// their next colour clock afresh.
void set_speed_shortcuts_off(bool off);

int custom_chip_init();
void chipset_reset();
void apply_chipset_prefs();
void dump_custom_registers();
