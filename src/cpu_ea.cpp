// The 68000 prefetch words and the cycle-exact 68000's bus accesses by address.
#include "cpu_ea.h"

#include "chipbus.h"
#include "options.h"

// Chip RAM and the slow RAM / custom-register range share the chip bus.
static bool on_chip_bus(uint32_t addr)
{
    uint32_t a = addr & 0x00FFFFFF;
    return a < 0x200000 || (a >= 0xC00000 && a < 0xE00000);
}

static bool in_cia_range(uint32_t addr)
{
    uint32_t a = addr & 0x00FFFFFF;
    return a >= 0xA00000 && a < 0xC00000;
}

uint32_t ce_bus_read_word(uint32_t addr)
{
    if (on_chip_bus(addr))
        return cpu_chip_read_wait(addr, 1) & 0xFFFF;
    if (!in_cia_range(addr))
        step_cycle_exact(0x400);
    return get_word(addr) & 0xFFFF;
}

void ce_bus_write_word(uint32_t addr, uint32_t value)
{
    if (on_chip_bus(addr)) {
        cpu_chip_write_wait(addr, 1, value & 0xFFFF);
        return;
    }
    if (!in_cia_range(addr))
        step_cycle_exact(0x400);
    put_word(addr, value & 0xFFFF);
}

void load_prefetch_words(cpu_regs *r)
{
    uint32_t pc = guest_pc(r);
    if (current_prefs.cpu_cycle_exact) {
        r->prefetch_op = static_cast<uint16_t>(ce_bus_read_word(pc));
        r->prefetch_ext = static_cast<uint16_t>(ce_bus_read_word(pc + 2));
    } else {
        r->prefetch_op = static_cast<uint16_t>(get_word(pc));
        r->prefetch_ext = static_cast<uint16_t>(get_word(pc + 2));
    }
}
