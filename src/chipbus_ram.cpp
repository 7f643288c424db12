// Chip RAM's two banks: chip_ram_bank (the CPU's on every machine but a cycle-exact 68020 or
// later; the line-mode blitter, the traps and the host services write through it too) and
// chip_ram_ce_bank, whose every access first waits for a free chip-bus slot. Each write first
// lets the display look at the chip RAM it changes: a fetch that lags behind the beam and has
// still to read there is brought up before it.
// Entry points: chip_ram_bank and chip_ram_ce_bank (mapped at address 0 by the memory map).
#include <cstdint>

#include "bitplanes.h"
#include "chipbus.h"
#include "memory.h"
#include "memory_area.h"

// The writes: the display's look at the chip RAM a write changes, then the write.
struct chip_write_access {
    static void lput(uint32_t a, uint32_t v) { display_chip_write(a); chip_access::lput(a, v); }
    static void wput(uint32_t a, uint32_t v) { display_chip_write(a); chip_access::wput(a, v); }
    static void bput(uint32_t a, uint32_t v) { display_chip_write(a); chip_access::bput(a, v); }
};

mem_bank chip_ram_bank = area_bank<chip_access, chip_write_access>();

// Chip RAM is plain memory for the CPU's reads and writes through chip_ram_bank.
static const bool plain_chip_ram_registered = [] {
    register_plain_bank(&chip_ram_bank, chip_access::plain_slot, chip_access::plain_slot);
    return true;
}();

static void chip_bus_wait() { cpu_chip_read_wait(0, -1); }

struct chip_ce_access {
    static uint32_t lget(uint32_t a) { chip_bus_wait(); return chip_access::lget(a); }
    static uint32_t wget(uint32_t a) { chip_bus_wait(); return chip_access::wget(a); }
    static uint32_t bget(uint32_t a) { chip_bus_wait(); return chip_access::bget(a); }
    static void lput(uint32_t a, uint32_t v) { chip_bus_wait(); chip_write_access::lput(a, v); }
    static void wput(uint32_t a, uint32_t v) { chip_bus_wait(); chip_write_access::wput(a, v); }
    static void bput(uint32_t a, uint32_t v) { chip_bus_wait(); chip_write_access::bput(a, v); }
    static uint32_t wpeek(uint32_t a) { return chip_access::wget(a); }
    static uint8_t *xlate(uint32_t a) { return chip_access::xlate(a); }
    static int check(uint32_t a, uint32_t size) { return chip_access::check(a, size); }
};

mem_bank chip_ram_ce_bank = area_bank<chip_ce_access>();
