// The bank table and the RAM and ROM areas: the storage of chip, slow and motherboard RAM,
// the Kickstart and the extended ROM, and the banks that read and write it.
// Entry points: map_bank_range (every mapping of the memory map and the expansion boards),
// host_alloc / host_free (storage of the areas and of other blocks the CPU runs from),
// resize_area / free_area (the map's area storage), and the banks slow_ram_bank,
// board_ram_bank, rom_bank, rom_writable_bank, ext_rom_bank (chip RAM's are chipbus_ram.cpp's).
#include "memory.h"

#include <cstdlib>
#include <cstring>

#include "byteorder.h"
#include "log.h"
#include "memory_area.h"
#include "missing.h"
#include "newcpu.h"
#include "options.h"
#include "shortcuts.h"

bank_slots bank_map;
memory_state mem{};

// ---- Host blocks ----------------------------------------------------------------------

void *host_alloc(uint32_t size, const char *)
{
    if (mem.host_alloc_limit != 0 && size > mem.host_alloc_limit)
        return nullptr;
    return std::calloc(1, static_cast<size_t>(size) + HOST_BLOCK_GUARD);
}

void host_free(void *p)
{
    std::free(p);
}

// The power of two that covers size (at least 1), so that a mask of it minus 1 never lets
// one part of an area alias another.
static uint64_t covering_power_of_two(uint32_t size)
{
    uint64_t p = 1;
    while (p < size)
        p <<= 1;
    return p;
}

// Allocates a RAM area of the given real size; its storage covers the whole mask.
static uint8_t *alloc_ram_area(uint32_t size, uint32_t *mask)
{
    uint64_t span = covering_power_of_two(size);
    *mask = static_cast<uint32_t>(span - 1);
    if (span > 0x80000000u)
        return nullptr;
    return static_cast<uint8_t *>(host_alloc(static_cast<uint32_t>(span), "ram"));
}

void free_area(uint8_t **p)
{
    host_free(*p);
    *p = nullptr;
}

bool resize_area(uint8_t **area, uint32_t *allocated, uint32_t *mask, uint32_t size)
{
    if (size == *allocated && (*area != nullptr || size == 0))
        return true;
    free_area(area);
    *allocated = size;
    *mask = 0;
    if (size == 0)
        return true;
    *area = alloc_ram_area(size, mask);
    if (*area == nullptr) {
        *allocated = 0;
        return false;
    }
    return true;
}

// ---- The bank table -------------------------------------------------------------------

uint32_t bank_call_get_long(uint32_t addr) { return get_long(addr); }
uint32_t bank_call_get_word(uint32_t addr) { return get_word(addr); }
uint32_t bank_call_get_byte(uint32_t addr) { return get_byte(addr); }
void bank_call_put_long(uint32_t addr, uint32_t v) { put_long(addr, v); }
void bank_call_put_word(uint32_t addr, uint32_t v) { put_word(addr, v); }
void bank_call_put_byte(uint32_t addr, uint32_t v) { put_byte(addr, v); }

namespace {

struct plain_bank {
    const mem_bank *bank;
    uint8_t *(*read_slot)(uint32_t);
    uint8_t *(*write_slot)(uint32_t);
};
constexpr int PLAIN_BANKS_MAX = 16;
plain_bank plain_banks[PLAIN_BANKS_MAX];
int plain_bank_count;

const plain_bank *find_plain_bank(const mem_bank *bank)
{
    for (int i = 0; i < plain_bank_count; i++)
        if (plain_banks[i].bank == bank)
            return &plain_banks[i];
    return nullptr;
}

// Stores bank in the slot with its plain pointers (p: its registration, or null; none with
// the speed shortcuts off, so that every CPU access calls the bank).
void set_slot(int slot, mem_bank *bank, const plain_bank *p)
{
    if (speed_shortcuts_off)
        p = nullptr;
    uint32_t slot_addr = static_cast<uint32_t>(slot) << 16;
    bank_map.bank[slot] = bank;
    bank_map.plain_read[slot] = p != nullptr && p->read_slot != nullptr ? p->read_slot(slot_addr) : nullptr;
    bank_map.plain_write[slot] = p != nullptr && p->write_slot != nullptr ? p->write_slot(slot_addr) : nullptr;
    // The CPU's plain PC block may no longer be what the table maps there: the PC's block is
    // checked again before an instruction word is read from it.
    m68k.pc_plain_limit = 0;
    m68k.pc_plain_checked = nullptr;
}

} // namespace

void register_plain_bank(const mem_bank *bank, uint8_t *(*read_slot)(uint32_t), uint8_t *(*write_slot)(uint32_t))
{
    plain_bank *p = const_cast<plain_bank *>(find_plain_bank(bank));
    if (p == nullptr) {
        if (plain_bank_count == PLAIN_BANKS_MAX) {
            log_message("Too many plain memory banks\n");
            internal_error(__FILE__, __LINE__);
        }
        p = &plain_banks[plain_bank_count++];
    }
    *p = {bank, read_slot, write_slot};
    plain_bank_changed(bank);
}

void plain_bank_changed(const mem_bank *bank)
{
    const plain_bank *p = find_plain_bank(bank);
    for (int slot = 0; slot < BANK_SLOTS; slot++)
        if (bank_map.bank[slot] == bank)
            set_slot(slot, bank_map.bank[slot], p);
}

void plain_pointers_refresh()
{
    for (int slot = 0; slot < BANK_SLOTS; slot++)
        set_slot(slot, bank_map.bank[slot], find_plain_bank(bank_map.bank[slot]));
}

void map_bank_slot(int slot, mem_bank *bank)
{
    if (slot >= 0 && slot < BANK_SLOTS)
        set_slot(slot, bank, find_plain_bank(bank));
}

void fill_bank_table(mem_bank *bank)
{
    const plain_bank *p = find_plain_bank(bank);
    for (int slot = 0; slot < BANK_SLOTS; slot++)
        set_slot(slot, bank, p);
}

void map_bank_range(mem_bank *bank, int start, int size, int realsize)
{
    int64_t span = static_cast<int64_t>(size) * 65536;
    if (realsize == 0)
        realsize = static_cast<int>(span);
    if (realsize > span) {
        log_message("Broken mapping, size=%x, realsize=%x\n", size, realsize);
        log_message("Start is %x\n", start);
        log_message("Reducing memory sizes, especially chipmem, may fix this problem\n");
        internal_error(__FILE__, __LINE__);
    }
    if (start < 0 || size <= 0)
        return;
    // Areas below 16 MB repeat every 16 MB with 24-bit addressing. No slot past the end of
    // the table is ever written, whatever the range asks for.
    int last_mirror = (start < 0x100 && current_prefs.cpu_24bit_addressing) ? BANK_SLOTS - 0x100 : 0;
    const plain_bank *p = find_plain_bank(bank);
    for (int h = 0; h <= last_mirror; h += 0x100) {
        for (int i = 0; i < size; i++) {
            int64_t slot = static_cast<int64_t>(start) + h + i;
            if (slot >= BANK_SLOTS)
                break;
            set_slot(static_cast<int>(slot), bank, p);
        }
    }
}

void map_bus_route(int start, int slots, bus_route route)
{
    for (int64_t slot = start < 0 ? 0 : start; slot < static_cast<int64_t>(start) + slots && slot < BANK_SLOTS; slot++)
        bank_map.route[slot] = route;
}

int check_none(uint32_t, uint32_t)
{
    return 0;
}

// ---- The RAM and ROM areas --------------------------------------------------------------

static void rom_illegal(const char *format, uint32_t addr)
{
    if (current_prefs.log_illegal_mem)
        log_message(format, static_cast<unsigned long>(addr));
}

// Writes to a ROM area: Rom::store may take one (answering true); the rest are logged as
// illegal with the message of their size.
template <class Rom>
struct rom_writes {
    static void lput(uint32_t a, uint32_t v)
    {
        if (!Rom::store(a, v, 4))
            rom_illegal(Rom::lput_message, a);
    }
    static void wput(uint32_t a, uint32_t v)
    {
        if (!Rom::store(a, v, 2))
            rom_illegal(Rom::wput_message, a);
    }
    static void bput(uint32_t a, uint32_t v)
    {
        if (!Rom::store(a, v, 1))
            rom_illegal(Rom::bput_message, a);
    }
};

// ---- Chip, slow and motherboard RAM -----------------------------------------------------

// chip_ram_bank is chipbus_ram.cpp's (its writes tell the display), and registers its plain
// memory there.

// Slow RAM sits at 0xC00000, motherboard RAM at 0x07000000 (counted from the part of the
// base the mask covers).
struct slow_area {
    static uint8_t *base() { return mem.slow_ram; }
    static uint32_t offset(uint32_t a) { return (a - (mem.slow_ram_mask & 0xC00000)) & mem.slow_ram_mask; }
    static uint32_t size() { return mem.slow_ram_allocated; }
};

mem_bank slow_ram_bank = area_bank<area_access<slow_area>>();

struct board_area {
    static uint8_t *base() { return mem.board_ram; }
    static uint32_t offset(uint32_t a) { return (a - (mem.board_ram_mask & 0x07000000)) & mem.board_ram_mask; }
    static uint32_t size() { return mem.board_ram_allocated; }
};

mem_bank board_ram_bank = area_bank<area_access<board_area>>();

// ---- Kickstart ROM ----------------------------------------------------------------------

struct rom_area {
    static uint8_t *base() { return mem.rom_image; }
    static uint32_t offset(uint32_t a) { return (a - (mem.rom_mask & 0xF80000)) & mem.rom_mask; }
    static uint32_t size() { return mem.rom_size; }
};
using rom_access = area_access<rom_area>;

// The A1000 write-once memory. While the mode is on, the boot ROM answers reads and the
// guest writes its Kickstart to 0xFC0000-0xFFFFFF, which lands in the upper 256 KB of the
// ROM space. The first write below 0xFC0000 locks it: the written Kickstart is copied to
// the lower half and the whole 512 KB space becomes the ROM view, so it answers at
// 0xF80000 and at 0xFC0000. Answers true when the write was taken by the mode.
static bool write_once_store(uint32_t addr, uint32_t value, int bytes)
{
    if (!mem.rom_write_once)
        return false;
    if (addr > 0xFBFFFF) {
        uint8_t *p = mem.rom_image + (addr & (ROM_SPACE_SIZE - 1));
        if (bytes == 4)
            put_be32(p, value);
        else if (bytes == 2)
            put_be16(p, value);
        else
            *p = static_cast<uint8_t>(value);
        return true;
    }
    mem.rom_write_once = 0;
    std::memcpy(mem.rom_image, mem.rom_image + ROM_SPACE_SIZE / 2, ROM_SPACE_SIZE / 2);
    mem.rom_mask = ROM_SPACE_SIZE - 1;
    rom_layout_changed();
    mem.kickstart_version = get_be16(mem.rom_image + 0x4000C);
    return true;
}

struct kickstart_rom {
    static bool store(uint32_t a, uint32_t v, int bytes) { return write_once_store(a, v, bytes); }
    static constexpr const char *lput_message = "Illegal kickmem lput at %08lx\n";
    static constexpr const char *wput_message = "Illegal kickmem wput at %08lx\n";
    static constexpr const char *bput_message = "Illegal kickmem bput at %08lx\n";
};

mem_bank rom_bank = area_bank<rom_access, rom_writes<kickstart_rom>>();

// The same storage, writable (the "maprom" view).
mem_bank rom_writable_bank = area_bank<rom_access>();

// ---- Extended ROM -----------------------------------------------------------------------

struct ext_rom_area {
    static uint8_t *base() { return mem.ext_rom_image; }
    static uint32_t offset(uint32_t a) { return a & mem.ext_rom_mask; }
    static uint32_t size() { return mem.ext_rom_size; }
};

struct extended_rom {
    static bool store(uint32_t, uint32_t, int) { return false; }
    static constexpr const char *lput_message = "Illegal extendedkickmem lput at %08lx\n";
    static constexpr const char *wput_message = "Illegal extendedkickmem wput at %08lx\n";
    static constexpr const char *bput_message = "Illegal extendedkickmem bput at %08lx\n";
};

mem_bank ext_rom_bank = area_bank<area_access<ext_rom_area>, rom_writes<extended_rom>>();

// ---- Plain memory -----------------------------------------------------------------------

void rom_layout_changed()
{
    plain_bank_changed(&rom_bank);
    plain_bank_changed(&rom_writable_bank);
}

// The RAM areas are plain memory for reads and writes, the ROMs for reads (the writable view
// of the Kickstart for both). Chip RAM's registration is chipbus_ram.cpp's.
static const bool plain_areas_registered = [] {
    register_plain_bank(&slow_ram_bank, area_access<slow_area>::plain_slot, area_access<slow_area>::plain_slot);
    register_plain_bank(&board_ram_bank, area_access<board_area>::plain_slot, area_access<board_area>::plain_slot);
    register_plain_bank(&rom_bank, rom_access::plain_slot, nullptr);
    register_plain_bank(&rom_writable_bank, rom_access::plain_slot, rom_access::plain_slot);
    register_plain_bank(&ext_rom_bank, area_access<ext_rom_area>::plain_slot, nullptr);
    return true;
}();
