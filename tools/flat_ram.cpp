#include "flat_ram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "byteorder.h"
#include "cpu_ea.h"
#include "kickrep.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"

uint8_t *flat_ram;
std::vector<uint32_t> flat_ram_writes;

namespace {

bool tracking_writes;

uint8_t *at(uint32_t a) { return flat_ram + (a & FLAT_RAM_MASK); }

void note(uint32_t a, uint32_t n)
{
    if (tracking_writes)
        for (uint32_t i = 0; i < n; i++)
            flat_ram_writes.push_back((a + i) & FLAT_RAM_MASK);
}

// Word and long accesses byte by byte, so that an odd address or one at the end of the
// 16 MB wraps like the 24-bit bus.
// Whatever does not take the plain path (the cycle-exact model, the reference runner's
// recording bank) reads every instruction word through these two: each starts a cache line,
// so that the benchmark's figures do not move with where the linker happens to place them.
[[gnu::aligned(64)]] uint32_t ram_bget(uint32_t a) { return *at(a); }
[[gnu::aligned(64)]] uint32_t ram_wget(uint32_t a) { return (uint32_t{*at(a)} << 8) | *at(a + 1); }
uint32_t ram_lget(uint32_t a) { return (ram_wget(a) << 16) | ram_wget(a + 2); }
void ram_bput(uint32_t a, uint32_t v)
{
    note(a, 1);
    *at(a) = static_cast<uint8_t>(v);
}
void ram_wput(uint32_t a, uint32_t v)
{
    ram_bput(a, v >> 8);
    ram_bput(a + 1, v);
}
void ram_lput(uint32_t a, uint32_t v)
{
    ram_wput(a, v >> 16);
    ram_wput(a + 2, v);
}
uint8_t *ram_xlate(uint32_t a) { return at(a); }
int ram_check(uint32_t, uint32_t) { return 1; }

mem_bank flat_bank = {ram_lget, ram_wget, ram_bget, ram_lput, ram_wput, ram_bput,
                      ram_xlate, ram_check, nullptr, ram_wget};

// Accesses are plain memory, except from the last slot of the 16 MB, whose words and longs
// at the end wrap to its start; while writes are tracked they keep their functions, which
// note the addresses.
uint8_t *ram_plain_slot(uint32_t slot_addr)
{
    if ((slot_addr & FLAT_RAM_MASK) == FLAT_RAM_SIZE - 0x10000)
        return nullptr;
    return at(slot_addr);
}

void register_flat_bank()
{
    register_plain_bank(&flat_bank, ram_plain_slot, tracking_writes ? nullptr : ram_plain_slot);
}

} // namespace

void flat_ram_install()
{
    if (flat_ram == nullptr) {
        flat_ram = static_cast<uint8_t *>(std::calloc(FLAT_RAM_SIZE + HOST_BLOCK_GUARD, 1));
        if (flat_ram == nullptr)
            std::abort();
    } else {
        std::memset(flat_ram, 0, FLAT_RAM_SIZE + HOST_BLOCK_GUARD);
    }
    flat_bank.base = flat_ram;
    register_flat_bank();
    fill_bank_table(&flat_bank);
    flat_ram_routes();
    // No ROM overlays the flat RAM: a RESET instruction's CIA reset leaves address 0 alone.
    kickstart_replacement_active = 1;
}

void flat_ram_routes()
{
    map_bus_route(0, BANK_SLOTS, bus_route::other);
    map_bus_route(0x00, 0x20, bus_route::chip_bus);
    map_bus_route(0xA0, 0x20, bus_route::cia);
    map_bus_route(0xC0, 0x20, bus_route::chip_bus);
}

void flat_ram_track_writes(bool on)
{
    tracking_writes = on;
    register_flat_bank();
}

void flat_ram_put_word(uint32_t addr, uint32_t v)
{
    *at(addr) = static_cast<uint8_t>(v >> 8);
    *at(addr + 1) = static_cast<uint8_t>(v);
}

uint32_t flat_ram_get_word(uint32_t addr) { return ram_wget(addr); }

void flat_cpu_setup(int cpu_type, bool compatible)
{
    current_prefs.cpu_type = cpu_type;
    current_prefs.cpu_compatible = compatible ? 1 : 0;
    current_prefs.cpu_cycle_exact = 0;
    current_prefs.cpu_24bit_addressing = 1;
    cpu_init();
}

void flat_cpu_set_state(cpu_regs *r, uint32_t sr, uint32_t usp, uint32_t ssp)
{
    r->t1 = r->t0 = r->s = r->m = 0;
    r->imask = 0;
    r->usp = usp;
    r->isp = ssp;
    areg(r, 7) = usp;
    r->sr = static_cast<uint16_t>(sr);
    unpack_status_register(r);
    r->special_flags = 0;
    r->is_stopped = 0;
}

void flat_cpu_set_pc(cpu_regs *r, uint32_t pc)
{
    set_pc(r, pc);
}

size_t flat_ram_load_guest(const char *name, uint32_t at, size_t max)
{
    std::string path = std::string(ORVO_GUEST_DIR) + "/" + name;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return 0;
    size_t room = FLAT_RAM_SIZE - (at & FLAT_RAM_MASK);
    size_t n = std::fread(flat_ram + (at & FLAT_RAM_MASK), 1, max < room ? max : room, f);
    std::fclose(f);
    return n;
}

void flat_cpu_start(cpu_regs *r, uint32_t sr, uint32_t ssp, uint32_t pc, bool queue_model)
{
    for (uint32_t &reg : r->regs)
        reg = 0;
    r->cc_flags = r->x_flag = 0;
    flat_cpu_set_state(r, sr, 0, ssp);
    flat_cpu_set_pc(r, pc);
    if (queue_model)
        load_prefetch_words(r);
}

uint32_t flat_cpu_usp(const cpu_regs *r) { return r->s ? r->usp : r->regs[15]; }
uint32_t flat_cpu_ssp(const cpu_regs *r) { return r->s ? r->regs[15] : r->isp; }

uint32_t flat_cpu_step(cpu_regs *r)
{
    uint32_t opcode = get_be16(r->pc_host);
    return handler_table[opcode](opcode, r);
}

void flat_cpu_run_to_self_branch(cpu_regs *r, bool queue_model, int limit)
{
    for (int i = 0; i < limit; i++) {
        uint32_t before = guest_pc(r);
        if (queue_model) {
            uint32_t op = r->prefetch_op;
            handler_table[op](op, r);
        } else {
            flat_cpu_step(r);
        }
        if (guest_pc(r) == before)
            break;
    }
}
