// Chip RAM as the CPU reaches it on the cycle-exact chip bus: every access first waits for a
// free chip-bus slot, then reads or writes chip RAM as chip_ram_bank does.
// Entry point: chip_ram_ce_bank (mapped at address 0 by the memory map for a cycle-exact
// 68020 or later).
#include <cstdint>

#include "bitplanes.h"
#include "chipbus.h"
#include "memory.h"
#include "memory_area.h"

static void chip_bus_wait() { cpu_chip_read_wait(0, -1); }
// A write: the slot, then the display's look at the chip RAM it changes.
static void chip_write_wait(uint32_t a)
{
    chip_bus_wait();
    display_chip_write(a);
}

struct chip_ce_access {
    static uint32_t lget(uint32_t a) { chip_bus_wait(); return chip_access::lget(a); }
    static uint32_t wget(uint32_t a) { chip_bus_wait(); return chip_access::wget(a); }
    static uint32_t bget(uint32_t a) { chip_bus_wait(); return chip_access::bget(a); }
    static void lput(uint32_t a, uint32_t v) { chip_write_wait(a); chip_access::lput(a, v); }
    static void wput(uint32_t a, uint32_t v) { chip_write_wait(a); chip_access::wput(a, v); }
    static void bput(uint32_t a, uint32_t v) { chip_write_wait(a); chip_access::bput(a, v); }
    static uint8_t *xlate(uint32_t a) { return chip_access::xlate(a); }
    static int check(uint32_t a, uint32_t size) { return chip_access::check(a, size); }
};

mem_bank chip_ram_ce_bank = area_bank<chip_ce_access>();
