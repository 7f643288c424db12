#include "memory.h"

#include <cstdlib>
#include <cstring>

#include "autoconf.h"
#include "byteorder.h"
#include "cart.h"
#include "chipbus.h"
#include "cia.h"
#include "custom.h"
#include "rtc.h"
#include "disasm.h"
#include "host_ui.h"
#include "kickrep.h"
#include "log.h"
#include "main.h"
#include "missing.h"
#include "newcpu.h"
#include "options.h"
#include "savestate.h"
#include "zfile.h"

mem_bank *bank_table[BANK_SLOTS];
size_t host_alloc_limit;

uint8_t *chip_ram;
uint32_t chip_ram_allocated;
uint32_t chip_ram_mask;
uint8_t *slow_ram;
uint32_t slow_ram_allocated;
uint32_t slow_ram_mask;
uint8_t *board_ram;
uint32_t board_ram_allocated;
uint32_t board_ram_mask;
uint8_t *rom_image;
uint32_t rom_size = ROM_SPACE_SIZE;
uint32_t rom_mask = ROM_SPACE_SIZE - 1;
uint8_t *ext_rom_image;
uint32_t ext_rom_size;
uint32_t ext_rom_mask;
uint8_t *a1000_boot_rom;
uint32_t a1000_boot_rom_size = 65536;

uint32_t rom_write_once;
uint16_t kickstart_version;
uint32_t illegal_access_count;
uint32_t bad_translation_count;

uint32_t rom_is_builtin;
uint32_t rom_was_encrypted;
uint32_t ext_rom_256k_mapped;
uint32_t ext_rom_512k_mapped;
uint32_t chip_restore_pos;
uint32_t slow_restore_pos;

// ---- Host blocks ----------------------------------------------------------------------

void *host_alloc(uint32_t size, const char *)
{
    if (host_alloc_limit != 0 && size > host_alloc_limit)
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

// ---- The bank table -------------------------------------------------------------------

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
    for (int h = 0; h <= last_mirror; h += 0x100) {
        for (int i = 0; i < size; i++) {
            int64_t slot = static_cast<int64_t>(start) + h + i;
            if (slot >= BANK_SLOTS)
                break;
            bank_table[slot] = bank;
        }
    }
}

static void fill_unmapped()
{
    for (int i = 0; i < BANK_SLOTS; i++)
        bank_table[i] = &unmapped_bank;
}

int check_none(uint32_t, uint32_t)
{
    return 0;
}

// ---- Unmapped space -------------------------------------------------------------------

static void note_illegal(const char *format, uint32_t addr)
{
    if (current_prefs.log_illegal_mem && illegal_access_count < 20) {
        log_message(format, static_cast<unsigned long>(addr));
        illegal_access_count++;
    }
}

// A 68000 or 68010 bus floats the last word it fetched, the one after the opcode.
static bool floats_prefetch()
{
    return current_prefs.cpu_type < 2;
}

static uint32_t unmapped_lget(uint32_t addr)
{
    note_illegal("Illegal lget at %08lx\n", addr);
    if (floats_prefetch())
        return (static_cast<uint32_t>(regs.prefetch_ext) << 16) | regs.prefetch_ext;
    return 0;
}

static uint32_t unmapped_wget(uint32_t addr)
{
    note_illegal("Illegal wget at %08lx\n", addr);
    return floats_prefetch() ? regs.prefetch_ext : 0;
}

static uint32_t unmapped_bget(uint32_t addr)
{
    note_illegal("Illegal bget at %08lx\n", addr);
    if (!floats_prefetch())
        return 0;
    return (addr & 1) ? (regs.prefetch_ext & 0xFF) : (regs.prefetch_ext >> 8);
}

static void unmapped_lput(uint32_t addr, uint32_t)
{
    note_illegal("Illegal lput at %08lx\n", addr);
}

static void unmapped_wput(uint32_t addr, uint32_t)
{
    note_illegal("Illegal wput at %08lx\n", addr);
}

static void unmapped_bput(uint32_t addr, uint32_t)
{
    note_illegal("Illegal bput at %08lx\n", addr);
}

static int unmapped_check(uint32_t addr, uint32_t)
{
    note_illegal("Illegal check at %08lx\n", addr);
    return 0;
}

mem_bank unmapped_bank = {unmapped_lget, unmapped_wget, unmapped_bget, unmapped_lput,
                          unmapped_wput, unmapped_bput, bad_translation, unmapped_check,
                          nullptr};

// Readable memory for a failed translation before the ROM space exists.
static uint8_t fallback_block[ROM_SPACE_SIZE + HOST_BLOCK_GUARD];

static void dump_memory_lines(uint32_t from)
{
    for (int line = 0; line < 5; line++) {
        uint32_t a = from + static_cast<uint32_t>(line) * 16;
        log_message("%08X ", a);
        for (int w = 0; w < 8; w++)
            log_message(" %04X", peek_word(a + static_cast<uint32_t>(w) * 2) & 0xFFFF);
        log_message("\n");
    }
}

uint8_t *bad_translation(uint32_t addr)
{
    bool compatible_000 = current_prefs.cpu_type == 0 && current_prefs.cpu_compatible;
    if (emulator.quit_state == 0 && !compatible_000) {
        uint32_t pc = guest_pc(&regs);
        if (bad_translation_count < 3) {
            log_message("Your Amiga program just did something terribly stupid %p PC=%p\n",
                        reinterpret_cast<void *>(static_cast<uintptr_t>(addr)),
                        reinterpret_cast<void *>(static_cast<uintptr_t>(pc)));
            dump_registers(log_file != nullptr ? log_file : stderr, nullptr);
            dump_memory_lines(addr - 32);
            dump_memory_lines(pc - 32);
        }
        bad_translation_count++;
        if (bad_translation_count > 1000) {
            request_reset(0);
            bad_translation_count = 0;
        } else {
            regs.fault_address = addr;
            regs.fault_pc = pc;
            regs.fault_kind = 1;
            regs.special_flags |= SPCFLAG_BRK;
        }
    }
    return (rom_image != nullptr ? rom_image : fallback_block) + (addr & (PC_BLOCK_SIZE - 1));
}

// ---- The RAM and ROM areas --------------------------------------------------------------

// Every RAM and ROM bank is built over one description of its area: where the storage is,
// the offset of a guest address in it, and how many bytes of it exist.
template <class Area>
struct area_access {
    static uint8_t *at(uint32_t a) { return Area::base() + Area::offset(a); }
    static uint32_t lget(uint32_t a) { return get_be32(at(a)); }
    static uint32_t wget(uint32_t a) { return get_be16(at(a)); }
    static uint32_t bget(uint32_t a) { return *at(a); }
    static void lput(uint32_t a, uint32_t v) { put_be32(at(a), v); }
    static void wput(uint32_t a, uint32_t v) { put_be16(at(a), v); }
    static void bput(uint32_t a, uint32_t v) { *at(a) = static_cast<uint8_t>(v); }
    static uint8_t *xlate(uint32_t a) { return at(a); }
    static int check(uint32_t a, uint32_t size)
    {
        return static_cast<uint64_t>(Area::offset(a)) + size <= Area::size();
    }
};

// A bank whose reads, translation and check come from Read and whose writes from Write.
template <class Read, class Write = Read>
constexpr mem_bank area_bank()
{
    return {Read::lget, Read::wget, Read::bget, Write::lput, Write::wput, Write::bput,
            Read::xlate, Read::check, nullptr};
}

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

struct chip_area {
    static uint8_t *base() { return chip_ram; }
    static uint32_t offset(uint32_t a) { return a & chip_ram_mask; }
    static uint32_t size() { return chip_ram_allocated; }
};
using chip_access = area_access<chip_area>;

mem_bank chip_ram_bank = area_bank<chip_access>();

// The same accesses after waiting for a free chip-bus slot.
static void chip_bus_wait() { cpu_chip_read_wait(0, -1); }
struct chip_ce_access {
    static uint32_t lget(uint32_t a) { chip_bus_wait(); return chip_access::lget(a); }
    static uint32_t wget(uint32_t a) { chip_bus_wait(); return chip_access::wget(a); }
    static uint32_t bget(uint32_t a) { chip_bus_wait(); return chip_access::bget(a); }
    static void lput(uint32_t a, uint32_t v) { chip_bus_wait(); chip_access::lput(a, v); }
    static void wput(uint32_t a, uint32_t v) { chip_bus_wait(); chip_access::wput(a, v); }
    static void bput(uint32_t a, uint32_t v) { chip_bus_wait(); chip_access::bput(a, v); }
    static uint8_t *xlate(uint32_t a) { return chip_access::xlate(a); }
    static int check(uint32_t a, uint32_t size) { return chip_access::check(a, size); }
};

mem_bank chip_ram_ce_bank = area_bank<chip_ce_access>();

// Slow RAM sits at 0xC00000, motherboard RAM at 0x07000000 (counted from the part of the
// base the mask covers).
struct slow_area {
    static uint8_t *base() { return slow_ram; }
    static uint32_t offset(uint32_t a) { return (a - (slow_ram_mask & 0xC00000)) & slow_ram_mask; }
    static uint32_t size() { return slow_ram_allocated; }
};

mem_bank slow_ram_bank = area_bank<area_access<slow_area>>();

struct board_area {
    static uint8_t *base() { return board_ram; }
    static uint32_t offset(uint32_t a) { return (a - (board_ram_mask & 0x07000000)) & board_ram_mask; }
    static uint32_t size() { return board_ram_allocated; }
};

mem_bank board_ram_bank = area_bank<area_access<board_area>>();

// ---- Kickstart ROM ----------------------------------------------------------------------

struct rom_area {
    static uint8_t *base() { return rom_image; }
    static uint32_t offset(uint32_t a) { return (a - (rom_mask & 0xF80000)) & rom_mask; }
    static uint32_t size() { return rom_size; }
};
using rom_access = area_access<rom_area>;

// The A1000 write-once memory. While the mode is on, the boot ROM answers reads and the
// guest writes its Kickstart to 0xFC0000-0xFFFFFF, which lands in the upper 256 KB of the
// ROM space. The first write below 0xFC0000 locks it: the written Kickstart is copied to
// the lower half and the whole 512 KB space becomes the ROM view, so it answers at
// 0xF80000 and at 0xFC0000. Answers true when the write was taken by the mode.
static bool write_once_store(uint32_t addr, uint32_t value, int bytes)
{
    if (!rom_write_once)
        return false;
    if (addr > 0xFBFFFF) {
        uint8_t *p = rom_image + (addr & (ROM_SPACE_SIZE - 1));
        if (bytes == 4)
            put_be32(p, value);
        else if (bytes == 2)
            put_be16(p, value);
        else
            *p = static_cast<uint8_t>(value);
        return true;
    }
    rom_write_once = 0;
    std::memcpy(rom_image, rom_image + ROM_SPACE_SIZE / 2, ROM_SPACE_SIZE / 2);
    rom_mask = ROM_SPACE_SIZE - 1;
    kickstart_version = get_be16(rom_image + 0x4000C);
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
    static uint8_t *base() { return ext_rom_image; }
    static uint32_t offset(uint32_t a) { return a & ext_rom_mask; }
    static uint32_t size() { return ext_rom_size; }
};

struct extended_rom {
    static bool store(uint32_t, uint32_t, int) { return false; }
    static constexpr const char *lput_message = "Illegal extendedkickmem lput at %08lx\n";
    static constexpr const char *wput_message = "Illegal extendedkickmem wput at %08lx\n";
    static constexpr const char *bput_message = "Illegal extendedkickmem bput at %08lx\n";
};

mem_bank ext_rom_bank = area_bank<area_access<ext_rom_area>, rom_writes<extended_rom>>();

// ---- The memory map ---------------------------------------------------------------------

static void free_area(uint8_t **p)
{
    host_free(*p);
    *p = nullptr;
}

void memory_setup()
{
    free_area(&chip_ram);
    free_area(&slow_ram);
    free_area(&board_ram);
    free_area(&ext_rom_image);
    free_area(&a1000_boot_rom);
    free_area(&rom_image);
    chip_ram_allocated = slow_ram_allocated = board_ram_allocated = 0;
    chip_ram_mask = slow_ram_mask = board_ram_mask = 0;
    ext_rom_size = ext_rom_mask = 0;
    rom_write_once = 0;

    // The ROM space is needed before anything else runs; xcalloc ends the run if it fails.
    rom_image = static_cast<uint8_t *>(xcalloc(1, ROM_SPACE_SIZE + HOST_BLOCK_GUARD));
    rom_size = ROM_SPACE_SIZE;
    rom_mask = ROM_SPACE_SIZE - 1;
    current_prefs.kickstart_rom_file[0] = '\0';
    current_prefs.kickstart_key_file[0] = '\0';
    rom_bank.base = rom_image;
    rom_writable_bank.base = rom_image;
    kickrep_rom_build(rom_image);
    rom_is_builtin = 1;
    kickstart_replacement_active = 1;
    action_replay_load();
    cart_map_start(1);
    fill_unmapped();
}

void force_cold_boot()
{
    if (chip_ram != nullptr)
        put_be32(chip_ram + 4, 0);
}

static mem_bank *chip_bank_variant()
{
    return (current_prefs.cpu_cycle_exact && current_prefs.cpu_type >= 2) ? &chip_ram_ce_bank
                                                                          : &chip_ram_bank;
}

// Slots of the area at address 0: 2 MB, or the chip RAM size when larger.
static int overlay_slots()
{
    uint32_t bytes = chip_ram_allocated > 0x200000 ? chip_ram_allocated : 0x200000;
    return static_cast<int>((bytes + 0xFFFF) >> 16);
}

static void retranslate_pc()
{
    if (state_mode == STATE_MODE_RESTORING || state_mode == STATE_MODE_REWINDING)
        return;
    set_pc(&regs, guest_pc(&regs));
}

void set_overlay(int chip)
{
    if (chip) {
        // Without chip RAM nothing may map its (null) storage.
        if (chip_ram == nullptr)
            map_bank_range(&unmapped_bank, 0, overlay_slots(), 0);
        else
            map_bank_range(chip_bank_variant(), 0, overlay_slots(),
                           static_cast<int>(chip_ram_allocated));
    } else {
        map_bank_range(&rom_bank, 0, overlay_slots(), static_cast<int>(ROM_SPACE_SIZE));
    }
    retranslate_pc();
}

// Reallocates one RAM area when its configured size changed. Answers false when the
// allocation failed (the area is then absent).
static bool resize_area(uint8_t **area, uint32_t *allocated, uint32_t *mask, uint32_t size)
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

// Loads the extended ROM named in current_prefs; on any failure the machine runs without.
static void load_ext_rom()
{
    const char *name = current_prefs.kickstart_ext_rom_file;
    zfile *f = zfile_open(name, "rb");
    if (f == nullptr) {
        host_ui_info("No extended Kickstart ROM found\n");
        return;
    }
    zfile_seek(f, 0, 2);
    long file_size = zfile_tell(f);
    zfile_seek(f, 0, 0);
    uint32_t size = file_size > 300000 ? 524288 : 262144;

    free_area(&ext_rom_image);
    ext_rom_image = static_cast<uint8_t *>(host_alloc(size, "ext_rom"));
    if (ext_rom_image == nullptr) {
        host_ui_info("Out of memory for the extended ROM.\n");
        zfile_close(f);
        ext_rom_size = 0;
        return;
    }
    ext_rom_size = size;
    ext_rom_bank.base = ext_rom_image;
    if (read_rom_image(f, ext_rom_image, size, 0, nullptr) == 0) {
        free_area(&ext_rom_image);
        ext_rom_bank.base = nullptr;
        ext_rom_size = 0;
        ext_rom_mask = 0;
        return;
    }
    ext_rom_mask = size - 1;
}

// Answers false when the Kickstart could not be loaded; the restart is then requested.
static bool rebuild_rom()
{
    bool unchanged = current_prefs.kickstart_rom_file[0] != '\0' &&
                     std::strcmp(current_prefs.kickstart_rom_file, pending_prefs.kickstart_rom_file) == 0 &&
                     std::strcmp(current_prefs.kickstart_key_file, pending_prefs.kickstart_key_file) == 0;
    if (unchanged)
        return true;
    if (pending_prefs.kickstart_rom_file[0] == '\0') {
        kickrep_rom_build(rom_image);
        rom_mask = ROM_SPACE_SIZE - 1;
        rom_is_builtin = 1;
        kickstart_replacement_active = 1;
        rom_was_encrypted = 0;
        free_area(&a1000_boot_rom);
        rom_write_once = 0;
        return true;
    }

    rom_is_builtin = 0;
    kickstart_replacement_active = 0;
    free_area(&a1000_boot_rom);
    rom_write_once = 0;
    copy_bounded(current_prefs.kickstart_rom_file, sizeof current_prefs.kickstart_rom_file,
                 pending_prefs.kickstart_rom_file);
    copy_bounded(current_prefs.kickstart_key_file, sizeof current_prefs.kickstart_key_file,
                 pending_prefs.kickstart_key_file);
    if (state_mode != STATE_MODE_RESTORING)
        force_cold_boot();

    free_area(&ext_rom_image);
    ext_rom_bank.base = nullptr;
    ext_rom_size = ext_rom_mask = 0;
    if (current_prefs.kickstart_ext_rom_file[0] != '\0')
        load_ext_rom();

    zfile *f = zfile_open(current_prefs.kickstart_rom_file, "rb");
    int size = 0;
    if (f != nullptr)
        size = read_rom_image(f, rom_image, ROM_SPACE_SIZE, 1, &rom_was_encrypted);
    if (size == 0) {
        host_ui_info("Failed to load Kickstart image '%s'\n", current_prefs.kickstart_rom_file);
        request_restart(-1, nullptr);
        emulator.emulator_exit_code = EXIT_FAILURE_RUN;
        return false;
    }
    emulator.emulator_exit_code = EXIT_NORMAL;
    rom_mask = static_cast<uint32_t>(size) - 1;
    if (current_prefs.kickshifter)
        kick_shifter_patch(rom_image);
    kickstart_version = get_be16(rom_image + 12);
    return true;
}

void memory_rebuild()
{
    current_prefs.a3000mem_size = pending_prefs.a3000mem_size;
    current_prefs.chipmem_size = pending_prefs.chipmem_size;
    current_prefs.bogomem_size = pending_prefs.bogomem_size;
    bad_translation_count = 0;
    fill_unmapped();

    // Chip RAM: without it the machine cannot run, so the run ends here, before anything
    // could map a null area.
    if (current_prefs.chipmem_size != chip_ram_allocated || chip_ram == nullptr) {
        bool ok = current_prefs.chipmem_size != 0 &&
                  resize_area(&chip_ram, &chip_ram_allocated, &chip_ram_mask, current_prefs.chipmem_size);
        if (!ok) {
            free_area(&chip_ram);
            chip_ram_allocated = 0;
            log_message("Fatal error: out of memory for chipmem.\n");
            log_flush();
            std::exit(EXIT_FAILURE_RUN);
        }
        put_be32(chip_ram + 4, 0);
    }
    if (current_prefs.bogomem_size != slow_ram_allocated || (slow_ram == nullptr && slow_ram_allocated != 0)) {
        if (!resize_area(&slow_ram, &slow_ram_allocated, &slow_ram_mask, current_prefs.bogomem_size))
            log_message("Out of memory for bogomem.\n");
        force_cold_boot();
    }
    if (current_prefs.a3000mem_size != board_ram_allocated || (board_ram == nullptr && board_ram_allocated != 0)) {
        if (!resize_area(&board_ram, &board_ram_allocated, &board_ram_mask, current_prefs.a3000mem_size))
            log_message("Out of memory for a3000mem.\n");
        force_cold_boot();
    }

    if (state_mode == STATE_MODE_RESTORING) {
        savestate_load_ram(chip_restore_pos, chip_ram, chip_ram_allocated);
        if (slow_ram != nullptr)
            savestate_load_ram(slow_restore_pos, slow_ram, slow_ram_allocated);
    }

    chip_ram_bank.base = chip_ram;
    chip_ram_ce_bank.base = chip_ram;
    slow_ram_bank.base = slow_ram;

    if (!rebuild_rom())
        return;

    map_bank_range(&custom_reg_bank, 0xC0, 0x20, 0);
    map_bank_range(&cia_regs_bank, 0xA0, 0x20, 0);
    map_bank_range(&rtc_bank, 0xDC, 1, 0);
    if (slow_ram != nullptr) {
        int slots = static_cast<int>((slow_ram_allocated + 0xFFFF) >> 16);
        if (slots > 28)
            slots = 28;
        uint32_t real = slow_ram_allocated < static_cast<uint32_t>(slots) * 65536u
                            ? slow_ram_allocated
                            : static_cast<uint32_t>(slots) * 65536u;
        map_bank_range(&slow_ram_bank, 0xC0, slots, static_cast<int>(real));
    }
    if (board_ram != nullptr)
        map_bank_range(&board_ram_bank, 0x0700, static_cast<int>((board_ram_allocated + 0xFFFF) >> 16),
                       static_cast<int>(board_ram_allocated));
    map_bank_range(&rtarea_rom_bank, static_cast<int>(RTAREA_BASE >> 16), 1, 0);
    map_bank_range(&rom_bank, 0xF8, 8, 0);
    if (current_prefs.maprom)
        map_bank_range(&rom_writable_bank, static_cast<int>(current_prefs.maprom >> 16), 8, 0);
    if (a1000_boot_rom != nullptr)
        boot_rom_a1000_install();
    map_bank_range(&autoconfig_bank, 0xE8, 1, 0);
    map_bank_range(chip_bank_variant(), 0, overlay_slots(), static_cast<int>(chip_ram_allocated));
    retranslate_pc();

    ext_rom_256k_mapped = 0;
    ext_rom_512k_mapped = 0;
    if (ext_rom_image != nullptr && ext_rom_size == 262144) {
        map_bank_range(&ext_rom_bank, 0xF0, 4, 0);
        ext_rom_256k_mapped = 1;
    } else if (ext_rom_image != nullptr && ext_rom_size == 524288) {
        map_bank_range(&ext_rom_bank, 0xE0, 8, 0);
        ext_rom_512k_mapped = 1;
    } else if (rom_was_encrypted && current_prefs.maprom == 0) {
        map_bank_range(&rom_bank, 0xE0, 8, 0);
    }

    cart_reset_check();
    cart_hrt_map();
    cart_map_banks();
}

void memory_release()
{
    free_area(&board_ram);
    free_area(&slow_ram);
    free_area(&rom_image);
    free_area(&a1000_boot_rom);
    free_area(&chip_ram);
    free_area(&ext_rom_image);
    chip_ram_allocated = slow_ram_allocated = board_ram_allocated = 0;
    ext_rom_size = 0;
    chip_ram_bank.base = chip_ram_ce_bank.base = slow_ram_bank.base = nullptr;
    rom_bank.base = rom_writable_bank.base = ext_rom_bank.base = nullptr;
    // Nothing may reach the freed storage through the table any more.
    fill_unmapped();
    cart_free_buffers();
}

uint8_t *chip_ram_state_info(uint32_t *size)
{
    *size = chip_ram_allocated;
    return chip_ram;
}

uint8_t *slow_ram_state_info(uint32_t *size)
{
    *size = slow_ram_allocated;
    return slow_ram;
}

void note_chip_ram_restore(uint32_t size, uint32_t file_pos)
{
    pending_prefs.chipmem_size = size;
    chip_restore_pos = file_pos;
}

void note_slow_ram_restore(uint32_t size, uint32_t file_pos)
{
    pending_prefs.bogomem_size = size;
    slow_restore_pos = file_pos;
}
