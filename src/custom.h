// The custom chipset's register space, interrupts and DMA control, start-up and reset.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bitplanes.h"
#include "byteorder.h"
#include "events.h"
#include "memory.h"
#include "options.h"

struct cpu_regs;
class state_io;

// The chipset mask ("chipset" preference).
constexpr uint32_t CHIPSET_ECS_AGNUS = 1;
constexpr uint32_t CHIPSET_ECS_DENISE = 2;
constexpr uint32_t CHIPSET_AGA = 4;

// The chipset the running machine has, from the preference.
inline bool ecs_agnus() { return (current_prefs.chipset & CHIPSET_ECS_AGNUS) != 0; }
inline bool ecs_denise() { return (current_prefs.chipset & CHIPSET_ECS_DENISE) != 0; }
inline bool aga() { return (current_prefs.chipset & CHIPSET_AGA) != 0; }

// ---- Register space -------------------------------------------------------------------

// The custom registers, mapped over 0xC00000-0xDFFFFF; the register is address & 0x1FE.
extern mem_bank custom_reg_bank;
// Adds the registers to the memory map (start-up): 0xC00000, 2 MB.
void custom_register_banks();

// The register space's own state. Written by the write dispatch and the read path, the "CHIP"
// chunk restore (through describe_bus_value) and drive_bus_value (the line handler at every
// line start, the bitplane and sprite DMA with the words they fetch). Read by the debugger,
// the register dump and the state chunk.
struct register_space_state {
    // The register file as last written or read, 256 big-endian words indexed by offset.
    uint8_t custom_reg_shadow[512] = {};
    // The value last driven on the chip bus; a read of a write-only register returns it.
    uint16_t last_bus_value = 0;
    uint32_t bus_noise_state = 0x2545F491u;   // the xorshift state of bus_noise_next
    uint32_t byte_put_warnings = 0;           // "Byte put" messages logged
};
extern register_space_state reg_space;
// The value a DMA fetch or the line start leaves on the chip bus.
inline void drive_bus_value(uint16_t v) { reg_space.last_bus_value = v; }
inline uint16_t custom_shadow_word(uint32_t offset) { return get_be16(reg_space.custom_reg_shadow + (offset & 0x1FE)); }

// The seeded source of the bus value at line starts, so that runs repeat.
uint16_t bus_noise_next();
void bus_noise_seed(uint32_t seed);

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

// The colour clock within the current line.
inline int current_hpos()
{
    return static_cast<int>((cycle_clock - event_table[EV_HSYNC].previous) >> 9);
}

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

// Guest memory read without effects: the custom registers answer their peek, everything
// else its bank's read. The disassembler and the memory dumps read through these.
uint32_t peek_word(uint32_t addr);
uint32_t peek_long(uint32_t addr);

// ---- Interrupts and DMA control ---------------------------------------------------------

// A mark per INTREQ bit 0-13: the request became active recently, at time.
struct irq_mark {
    uint32_t set;
    uint32_t time;
};
constexpr int IRQ_MARKS = 14;

// Interrupts and DMA control. Written by the functions below (the register writes, the chipset
// reset, the "CHIP" chunk restore, take_level7_request, dmacon_hold). Read by every DMA
// component on its hot path (dmacon) and by the audio channels (adkcon).
struct irq_dma_state {
    uint16_t intena = 0;   // INTENA (bit 15 never stored)
    uint16_t intreq = 0;   // INTREQ (bit 15 never stored)
    uint16_t dmacon = 0;   // DMACON, bits 0-12
    uint16_t adkcon = 0;   // ADKCON (bit 15 never stored)
    irq_mark irq_pending[IRQ_MARKS] = {};
    // A level-7 interrupt asked for outside the CPU (the special event): set until the CPU
    // takes it at its next instruction boundary, whatever the interrupt mask.
    int32_t level7_request = 0;
    uint32_t blitpri_warned = 0;   // the BLTPRI warning was logged
};
extern irq_dma_state irq_dma;

constexpr uint16_t INTF_SETCLR = 0x8000;
constexpr uint16_t INTF_INTEN = 0x4000;
constexpr uint16_t INTF_EXTER = 0x2000;
constexpr uint16_t INTF_BLIT = 0x0040;
constexpr uint16_t INTF_VERTB = 0x0020;
constexpr uint16_t INTF_COPER = 0x0010;
constexpr uint16_t INTF_PORTS = 0x0008;

constexpr uint16_t DMAF_AUDIO = 0x000F;
constexpr uint16_t DMAF_SPREN = 0x0020;
constexpr uint16_t DMAF_BLTEN = 0x0040;
constexpr uint16_t DMAF_COPEN = 0x0080;
constexpr uint16_t DMAF_BPLEN = 0x0100;
constexpr uint16_t DMAF_DMAEN = 0x0200;
constexpr uint16_t DMAF_BLTPRI = 0x0400;
constexpr uint16_t DMAF_BZERO = 0x2000;
constexpr uint16_t DMAF_BBUSY = 0x4000;

// Raises (bit 15 set) or clears requests, then re-checks the serial and CIA interrupts.
void intreq_write(uint16_t value);
// The same without the re-checks (for the CIAs and the serial port themselves).
void intreq_write_core(uint16_t value);
uint16_t intreq_read();
// The level 1-6 of the interrupt to take, or -1.
int interrupt_level();
// Asks for a level-7 interrupt (level7_request).
void post_level7_interrupt();
// The CPU loop's take of a level-7 request: true (and the request gone) when there was one.
inline bool take_level7_request()
{
    if (!irq_dma.level7_request)
        return false;
    irq_dma.level7_request = 0;
    return true;
}
// DMACON set to value as it stands, without a write's effects: a forced blit end holds the
// blitter's DMA on while it runs and then puts the old value back.
inline void dmacon_hold(uint16_t value) { irq_dma.dmacon = value; }
void write_dmacon(int hpos, uint16_t value);
void write_intena(uint16_t value);
// DMACONR: DMACON with the blitter's busy and zero bits.
uint16_t dmaconr_value();

// The fields of the "CHIP" state chunk that belong here: the chipset mask (restored into both
// preference records), DMACON (restored without the blitter's status bits), INTENA and INTREQ,
// ADKCON, and the bus value.
void describe_chipset_mask(state_io &io);
void describe_dmacon_register(state_io &io);
void describe_interrupt_registers(state_io &io);
void describe_adkcon_register(state_io &io);
void describe_bus_value(state_io &io);

// ---- Start-up, reset and preferences ----------------------------------------------------

int custom_chip_init();
void chipset_reset();
void apply_chipset_prefs();
void chipset_error_requester(const char *format, ...) __attribute__((format(printf, 1, 2)));
void dump_custom_registers();

// ---- State chunks -----------------------------------------------------------------------

// The "CHIP" body of state files and rewind captures, the debugger's full register image
// (with the audio slots and the sprite block) and the room a new buffer is given.
constexpr size_t CHIP_CHUNK_BYTES = 356;
constexpr size_t CHIP_FULL_IMAGE_BYTES = 516;
constexpr size_t CHIP_CHUNK_ALLOC_BYTES = 520;
// The "AGAC" body: the 256 AGA colour registers, 0x00RRGGBB each.
constexpr size_t AGAC_CHUNK_BYTES = 1024;

// Writes the "CHIP" body (full 0) or the debugger's image (full 1) into buffer, or into a
// new buffer when it is null, and answers the buffer with its used length.
uint8_t *save_custom_state(size_t *length, uint8_t *buffer, int full);
// Reads a "CHIP" body of the state-file layout from a chunk of length bytes, every value
// masked to its register; answers the position after it, or null when the chunk is not its size
// (nothing restored, the fault logged, the restore under way cancelled).
const uint8_t *restore_custom_state(const uint8_t *body, size_t length);
uint8_t *save_aga_colors(size_t *length, uint8_t *buffer);
const uint8_t *restore_aga_colors(const uint8_t *body, size_t length);
// Called by the state-file writer before the chunks.
void chipset_pre_save_hook();
