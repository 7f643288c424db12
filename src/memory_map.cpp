// The memory map: allocates the RAM areas at the configured sizes, loads the Kickstart and
// the extended ROM, and at every reset fills the bank table step by step in the order of
// map_step, each step mapping the banks its component registered. Also the overlay at
// address 0 and the hand-over of chip and slow RAM to the state code.
// Entry points: memory_setup (once per start-up pass), memory_rebuild (start-up and every
// reset), set_overlay (the CIA overlay bit, state restores), memory_map_register (the
// components' banks), memory_release (shut-down), chip_ram_state_info / slow_ram_state_info
// and note_chip_ram_restore / note_slow_ram_restore (state files).
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "byteorder.h"
#include "cart.h"
#include "host_ui.h"
#include "kickrep.h"
#include "log.h"
#include "run_requests.h"
#include "memory.h"
#include "missing.h"
#include "newcpu.h"
#include "options.h"
#include "savestate.h"
#include "zfile.h"

// Frees the storage of every RAM and ROM area and forgets their sizes.
static void free_all_areas()
{
    free_area(&mem.board_ram);
    free_area(&mem.slow_ram);
    free_area(&mem.rom_image);
    free_area(&mem.a1000_boot_rom);
    free_area(&mem.chip_ram);
    free_area(&mem.ext_rom_image);
    mem.chip_ram_allocated = mem.slow_ram_allocated = mem.board_ram_allocated = 0;
    mem.chip_ram_mask = mem.slow_ram_mask = mem.board_ram_mask = 0;
    mem.ext_rom_size = mem.ext_rom_mask = 0;
}

void memory_setup()
{
    free_all_areas();
    mem.rom_write_once = 0;

    // The ROM space is needed before anything else runs; xcalloc ends the run if it fails.
    mem.rom_image = static_cast<uint8_t *>(xcalloc(1, ROM_SPACE_SIZE + HOST_BLOCK_GUARD));
    mem.rom_size = ROM_SPACE_SIZE;
    mem.rom_mask = ROM_SPACE_SIZE - 1;
    current_prefs.kickstart_rom_file[0] = '\0';
    current_prefs.kickstart_key_file[0] = '\0';
    rom_bank.base = mem.rom_image;
    rom_writable_bank.base = mem.rom_image;
    kickrep_rom_build(mem.rom_image);
    mem.rom_is_builtin = 1;
    kickstart_replacement_active = 1;
    action_replay_load();
    cart_map_start(1);
    fill_unmapped();
}

void force_cold_boot()
{
    if (mem.chip_ram != nullptr)
        put_be32(mem.chip_ram + 4, 0);
}

static mem_bank *chip_bank_variant()
{
    return (current_prefs.cpu_cycle_exact && current_prefs.cpu_type >= 2) ? &chip_ram_ce_bank
                                                                          : &chip_ram_bank;
}

// Slots of the area at address 0: 2 MB, or the chip RAM size when larger.
static int overlay_slots()
{
    uint32_t bytes = mem.chip_ram_allocated > 0x200000 ? mem.chip_ram_allocated : 0x200000;
    return static_cast<int>((bytes + 0xFFFF) >> 16);
}

static void retranslate_pc()
{
    if (state_mode == STATE_MODE_RESTORING || state_mode == STATE_MODE_REWINDING)
        return;
    set_pc(&m68k, guest_pc(&m68k));
}

void set_overlay(int chip)
{
    if (chip) {
        // Without chip RAM nothing may map its (null) storage.
        if (mem.chip_ram == nullptr)
            map_bank_range(&unmapped_bank, 0, overlay_slots(), 0);
        else
            map_bank_range(chip_bank_variant(), 0, overlay_slots(),
                           static_cast<int>(mem.chip_ram_allocated));
    } else {
        map_bank_range(&rom_bank, 0, overlay_slots(), static_cast<int>(ROM_SPACE_SIZE));
    }
    retranslate_pc();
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

    free_area(&mem.ext_rom_image);
    mem.ext_rom_image = static_cast<uint8_t *>(host_alloc(size, "ext_rom"));
    if (mem.ext_rom_image == nullptr) {
        host_ui_info("Out of memory for the extended ROM.\n");
        zfile_close(f);
        mem.ext_rom_size = 0;
        return;
    }
    mem.ext_rom_size = size;
    ext_rom_bank.base = mem.ext_rom_image;
    if (read_rom_image(f, mem.ext_rom_image, size, 0, nullptr) == 0) {
        free_area(&mem.ext_rom_image);
        ext_rom_bank.base = nullptr;
        mem.ext_rom_size = 0;
        mem.ext_rom_mask = 0;
        return;
    }
    mem.ext_rom_mask = size - 1;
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
        kickrep_rom_build(mem.rom_image);
        mem.rom_mask = ROM_SPACE_SIZE - 1;
        mem.rom_is_builtin = 1;
        kickstart_replacement_active = 1;
        mem.rom_was_encrypted = 0;
        free_area(&mem.a1000_boot_rom);
        mem.rom_write_once = 0;
        return true;
    }

    mem.rom_is_builtin = 0;
    kickstart_replacement_active = 0;
    free_area(&mem.a1000_boot_rom);
    mem.rom_write_once = 0;
    copy_bounded(current_prefs.kickstart_rom_file, sizeof current_prefs.kickstart_rom_file,
                 pending_prefs.kickstart_rom_file);
    copy_bounded(current_prefs.kickstart_key_file, sizeof current_prefs.kickstart_key_file,
                 pending_prefs.kickstart_key_file);
    if (state_mode != STATE_MODE_RESTORING)
        force_cold_boot();

    free_area(&mem.ext_rom_image);
    ext_rom_bank.base = nullptr;
    mem.ext_rom_size = mem.ext_rom_mask = 0;
    if (current_prefs.kickstart_ext_rom_file[0] != '\0')
        load_ext_rom();

    zfile *f = zfile_open(current_prefs.kickstart_rom_file, "rb");
    const bool opened = f != nullptr;
    int size = 0;
    if (opened)
        size = read_rom_image(f, mem.rom_image, ROM_SPACE_SIZE, 1, &mem.rom_was_encrypted);
    if (size == 0) {
        host_ui_info("Failed to load Kickstart image '%s'\n", current_prefs.kickstart_rom_file);
        // Why, and what to do: the messages of the reader come before, among other lines.
        host_ui_info("Reason: %s.\n", opened ? rom_read_failure() : zfile_open_failure());
        host_ui_info("Name a Kickstart image with -r FILE or the kickstart_rom_file setting, or put one "
                     "in the current directory as kick.rom.\n");
        request_restart(-1, nullptr);
        set_exit_code(EXIT_FAILURE_RUN);
        return false;
    }
    set_exit_code(EXIT_NORMAL);
    mem.rom_mask = static_cast<uint32_t>(size) - 1;
    if (current_prefs.kickshifter)
        kick_shifter_patch(mem.rom_image);
    mem.kickstart_version = get_be16(mem.rom_image + 12);
    return true;
}

// ---- The steps of the map ------------------------------------------------------------------

// Slow RAM at 0xC00000, at most 28 slots (1.75 MB), below the battery clock.
static void map_slow_ram()
{
    if (mem.slow_ram == nullptr)
        return;
    int slots = static_cast<int>((mem.slow_ram_allocated + 0xFFFF) >> 16);
    if (slots > 28)
        slots = 28;
    uint32_t real = mem.slow_ram_allocated < static_cast<uint32_t>(slots) * 65536u
                        ? mem.slow_ram_allocated
                        : static_cast<uint32_t>(slots) * 65536u;
    map_bank_range(&slow_ram_bank, 0xC0, slots, static_cast<int>(real));
}

static void map_board_ram()
{
    if (mem.board_ram != nullptr)
        map_bank_range(&board_ram_bank, 0x0700, static_cast<int>((mem.board_ram_allocated + 0xFFFF) >> 16),
                       static_cast<int>(mem.board_ram_allocated));
}

// The Kickstart at 0xF80000, its writable view at the maprom address, then the A1000 boot
// ROM over the ROM space when there is one.
static void map_kickstart_rom()
{
    map_bank_range(&rom_bank, 0xF8, 8, 0);
    if (current_prefs.maprom)
        map_bank_range(&rom_writable_bank, static_cast<int>(current_prefs.maprom >> 16), 8, 0);
    if (mem.a1000_boot_rom != nullptr)
        boot_rom_a1000_install();
}

static void map_chip_ram()
{
    map_bank_range(chip_bank_variant(), 0, overlay_slots(), static_cast<int>(mem.chip_ram_allocated));
    // Chip RAM's 2 MB are on the chip bus, the overlay's ROM there too.
    map_bus_route(0, 0x20, bus_route::chip_bus);
}

// A 256 KB extended ROM at 0xF00000, a 512 KB one at 0xE00000; without one, an encrypted
// Kickstart answers at 0xE00000 too (unless maprom is set).
static void map_extended_rom()
{
    mem.ext_rom_256k_mapped = 0;
    mem.ext_rom_512k_mapped = 0;
    if (mem.ext_rom_image != nullptr && mem.ext_rom_size == 262144) {
        map_bank_range(&ext_rom_bank, 0xF0, 4, 0);
        mem.ext_rom_256k_mapped = 1;
    } else if (mem.ext_rom_image != nullptr && mem.ext_rom_size == 524288) {
        map_bank_range(&ext_rom_bank, 0xE0, 8, 0);
        mem.ext_rom_512k_mapped = 1;
    } else if (mem.rom_was_encrypted && current_prefs.maprom == 0) {
        map_bank_range(&rom_bank, 0xE0, 8, 0);
    }
}

// What a step maps: its component's function, or else one fixed range of one bank.
struct bank_provider {
    void (*map_banks)() = nullptr;
    mem_bank *bank = nullptr;
    int start = 0;
    int slots = 0;
    bus_route route = bus_route::other;
};

// In the order of map_step. The map fills its own steps; the components register theirs.
static bank_provider map_steps[] = {
    {},                    // custom_regs
    {},                    // cia_regs
    {},                    // battery_clock
    {map_slow_ram},        // slow_ram
    {map_board_ram},       // board_ram
    {},                    // rom_area
    {map_kickstart_rom},   // kickstart_rom
    {},                    // autoconfig
    {map_chip_ram},        // chip_ram
    {map_extended_rom},    // extended_rom
    {},                    // cartridge
};
static_assert(std::size(map_steps) == static_cast<size_t>(map_step::count), "one provider per step");

static bank_provider *provider_at(map_step step)
{
    auto i = static_cast<size_t>(step);
    if (i >= std::size(map_steps)) {
        log_message("No memory map step %zu\n", i);
        return nullptr;
    }
    return &map_steps[i];
}

void memory_map_register(map_step step, mem_bank *bank, int start, int slots, bus_route route)
{
    if (bank_provider *p = provider_at(step))
        *p = {nullptr, bank, start, slots, route};
}

void memory_map_register(map_step step, void (*map_banks)())
{
    if (bank_provider *p = provider_at(step))
        *p = {map_banks, nullptr, 0, 0};
}

// ---- Rebuild and release ----------------------------------------------------------------

// Slow or motherboard RAM at its configured size: reallocated when the size changed (or
// the area is missing), which makes the next start cold; left out when that fails.
static void rebuild_ram_area(uint8_t **area, uint32_t *allocated, uint32_t *mask, uint32_t size, const char *name)
{
    if (size == *allocated && (*area != nullptr || *allocated == 0))
        return;
    if (!resize_area(area, allocated, mask, size))
        log_message("Out of memory for %s.\n", name);
    force_cold_boot();
}

void memory_rebuild()
{
    current_prefs.a3000mem_size = pending_prefs.a3000mem_size;
    current_prefs.chipmem_size = pending_prefs.chipmem_size;
    current_prefs.bogomem_size = pending_prefs.bogomem_size;
    unmapped_forget_bad_translations();
    fill_unmapped();
    map_bus_route(0, BANK_SLOTS, bus_route::other);

    // Chip RAM: without it the machine cannot run, so the run ends here, before anything
    // could map a null area.
    if (current_prefs.chipmem_size != mem.chip_ram_allocated || mem.chip_ram == nullptr) {
        bool ok = current_prefs.chipmem_size != 0 &&
                  resize_area(&mem.chip_ram, &mem.chip_ram_allocated, &mem.chip_ram_mask,
                              current_prefs.chipmem_size);
        if (!ok) {
            free_area(&mem.chip_ram);
            mem.chip_ram_allocated = 0;
            log_message("Fatal error: out of memory for chipmem.\n");
            log_flush();
            std::exit(EXIT_FAILURE_RUN);
        }
        put_be32(mem.chip_ram + 4, 0);
    }
    rebuild_ram_area(&mem.slow_ram, &mem.slow_ram_allocated, &mem.slow_ram_mask, current_prefs.bogomem_size,
                     "bogomem");
    rebuild_ram_area(&mem.board_ram, &mem.board_ram_allocated, &mem.board_ram_mask, current_prefs.a3000mem_size,
                     "a3000mem");

    if (state_mode == STATE_MODE_RESTORING) {
        savestate_load_ram(mem.chip_restore_pos, mem.chip_ram, mem.chip_ram_allocated);
        if (mem.slow_ram != nullptr)
            savestate_load_ram(mem.slow_restore_pos, mem.slow_ram, mem.slow_ram_allocated);
    }

    chip_ram_bank.base = mem.chip_ram;
    chip_ram_ce_bank.base = mem.chip_ram;
    slow_ram_bank.base = mem.slow_ram;

    if (!rebuild_rom())
        return;

    // The steps in their order: each maps its component's banks.
    for (const bank_provider &p : map_steps) {
        if (p.map_banks != nullptr)
            p.map_banks();
        else if (p.bank != nullptr) {
            map_bank_range(p.bank, p.start, p.slots, 0);
            map_bus_route(p.start, p.slots, p.route);
        }
    }
    // The PC is translated once the whole map stands: a step may map what it runs in.
    retranslate_pc();
}

void memory_release()
{
    free_all_areas();
    chip_ram_bank.base = chip_ram_ce_bank.base = slow_ram_bank.base = nullptr;
    rom_bank.base = rom_writable_bank.base = ext_rom_bank.base = nullptr;
    // Nothing may reach the freed storage through the table any more.
    fill_unmapped();
    cart_free_buffers();
}

uint8_t *chip_ram_state_info(uint32_t *size)
{
    *size = mem.chip_ram_allocated;
    return mem.chip_ram;
}

uint8_t *slow_ram_state_info(uint32_t *size)
{
    *size = mem.slow_ram_allocated;
    return mem.slow_ram;
}

void note_chip_ram_restore(uint32_t size, uint32_t file_pos)
{
    pending_prefs.chipmem_size = size;
    mem.chip_restore_pos = file_pos;
}

void note_slow_ram_restore(uint32_t size, uint32_t file_pos)
{
    pending_prefs.bogomem_size = size;
    mem.slow_restore_pos = file_pos;
}
