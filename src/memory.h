// The memory component: every guest access by the CPU, the devices and the traps goes
// through bank_table[address >> 16].
//   memory.cpp       the bank table and the RAM and ROM areas with their banks
//   memory_map.cpp   the memory map built over them at start-up and at every reset
//   unmapped.cpp     the unmapped bank and the fault path of translations into memory
//                    without storage
//   chipbus_ram.cpp  chip RAM's banks (beside the chip bus; their writes tell the display)
//   rom.cpp          the ROM images
// Entry points: get_bank and the get_/put_ accessors (guest accesses), peek_word/peek_long
// (reads without effect: the fault report, the disassembler, a reset), map_bank_range,
// host_alloc, memory_setup / memory_rebuild / set_overlay / memory_release (the map),
// memory_map_register (a component adds its banks to the map), bad_translation,
// read_rom_image (and rom_read_failure), rom_chunk_write / rom_chunk_read.
#pragma once
#include <cstddef>
#include <cstdint>

struct mem_bank {
    uint32_t (*lget)(uint32_t addr);
    uint32_t (*wget)(uint32_t addr);
    uint32_t (*bget)(uint32_t addr);
    void (*lput)(uint32_t addr, uint32_t value);
    void (*wput)(uint32_t addr, uint32_t value);
    void (*bput)(uint32_t addr, uint32_t value);
    uint8_t *(*xlate)(uint32_t addr);
    int (*check)(uint32_t addr, uint32_t size);
    uint8_t *base;
    // The word read without effect (peek_word): no bus wait, no event run, no register that
    // changes on a read; what a reset and a fault report read memory with.
    uint32_t (*wpeek)(uint32_t addr);
};

constexpr int BANK_SLOTS = 65536;
constexpr uint32_t BANK_SLOT_SIZE = 65536;

// The bank of every 64 KB slot of the address space and, for the slots where that bank is
// plain host memory, the host address of the slot's first byte (null where the bank's
// functions must serve): a read (write) of a byte, word or long at an address of such a slot
// is the host load (store) of the bytes from the slot's host address plus the address's
// offset in the slot on, in guest byte order, also where a word or long runs on past the
// slot's end (as the bank's own functions, which serve the whole access as the bank of its
// first byte, do). The CPU's bank accesses (cpu_ops.h bank_access) use the plain pointers and
// call the bank only where there is none. Written only by the mapping functions below, which
// keep the three together; with the speed shortcuts off no slot has plain pointers.
//
// Beside them, the route of every slot for the cycle-exact 68000 (bus_route). A route belongs
// to the range a component registered with it (memory_map_register) or the map gave it (chip
// RAM's 2 MB), not to the bank mapped there: mapping a bank leaves it, so a bank mapped over
// part of such a range (slow RAM, the overlay's ROM) takes the range's route. The 24-bit
// mirrors of a range keep the route other, as the cycle-exact 68000 routes by the full
// 32-bit address. Written only by map_bus_route.
enum class bus_route : uint8_t {
    other,      // 4 cycles, then the bank
    chip_bus,   // the chip bus's wait for a free colour-clock slot (cpu_chip_read_wait)
    cia,        // the bank alone, which waits for the E clock itself
};
struct bank_slots {
    mem_bank *bank[BANK_SLOTS];
    uint8_t *plain_read[BANK_SLOTS];
    uint8_t *plain_write[BANK_SLOTS];
    bus_route route[BANK_SLOTS];
};
extern bank_slots bank_map;
// The banks, read-only: map_bank_range, map_bank_slot and fill_bank_table change them.
inline mem_bank *const (&bank_table)[BANK_SLOTS] = bank_map.bank;

// The host address of the access at a when its slot is plain memory (the slot's pointer of
// bank_map, for reads or for writes), else null.
[[gnu::always_inline]] inline uint8_t *plain_at(uint8_t *const *table, uint32_t a)
{
    uint8_t *p = table[a >> 16];
    if (p == nullptr) [[unlikely]]
        return nullptr;
    return p + (a & (BANK_SLOT_SIZE - 1));
}

// The route of the access at a (see bank_slots).
[[gnu::always_inline]] inline bus_route bus_route_at(uint32_t a) { return bank_map.route[a >> 16]; }

inline mem_bank *get_bank(uint32_t addr) { return bank_table[addr >> 16]; }
inline uint32_t get_long(uint32_t addr) { return get_bank(addr)->lget(addr); }
inline uint32_t get_word(uint32_t addr) { return get_bank(addr)->wget(addr); }
inline uint32_t get_byte(uint32_t addr) { return get_bank(addr)->bget(addr); }
inline void put_long(uint32_t addr, uint32_t v) { get_bank(addr)->lput(addr, v); }
inline void put_word(uint32_t addr, uint32_t v) { get_bank(addr)->wput(addr, v); }
inline void put_byte(uint32_t addr, uint32_t v) { get_bank(addr)->bput(addr, v); }
// Reads without effect through the banks' peeks; a bank without one has reads without effect.
inline uint32_t peek_word(uint32_t addr)
{
    const mem_bank *b = get_bank(addr);
    return b->wpeek != nullptr ? b->wpeek(addr) : b->wget(addr);
}
inline uint32_t peek_long(uint32_t addr) { return (peek_word(addr) << 16) | peek_word(addr + 2); }
inline uint8_t *get_host_pointer(uint32_t addr) { return get_bank(addr)->xlate(addr); }

// The same accesses out of line, for the rare path of a caller whose usual path is a plain
// load or store: a call to a cold function keeps the usual path free of saved registers.
[[gnu::cold]] uint32_t bank_call_get_long(uint32_t addr);
[[gnu::cold]] uint32_t bank_call_get_word(uint32_t addr);
[[gnu::cold]] uint32_t bank_call_get_byte(uint32_t addr);
[[gnu::cold]] void bank_call_put_long(uint32_t addr, uint32_t v);
[[gnu::cold]] void bank_call_put_word(uint32_t addr, uint32_t v);
[[gnu::cold]] void bank_call_put_byte(uint32_t addr, uint32_t v);

// Host blocks the CPU may run from carry this much padding after their end, so an
// instruction that straddles the end reads padding, not foreign memory: the longest
// instruction (22 bytes) starting at the last byte of a block stays inside it.
constexpr uint32_t HOST_BLOCK_GUARD = 32;

// The CPU reads its instruction stream one PC block at a time: an aligned run of this many
// guest bytes. Every bank's xlate maps the addresses of one PC block linearly into one host
// block, at least as large (the smallest area mirrored in the map, the 8 KB boot ROM, sets
// the size); bad_translation keeps the address's offset in its PC block as well.
constexpr uint32_t PC_BLOCK_SIZE = 0x2000;

// ---- The bank table and the areas (memory.cpp) ----

void map_bank_range(mem_bank *bank, int start, int size, int realsize);
// Maps one slot, and every slot, to bank.
void map_bank_slot(int slot, mem_bank *bank);
void fill_bank_table(mem_bank *bank);
// Stores the unmapped bank in every slot of the table.
void fill_unmapped();
// Gives the slots from start on (those inside the table) the route; their banks stay.
void map_bus_route(int start, int slots, bus_route route);

// Makes bank plain host memory wherever read_slot (write_slot) answers a host address for the
// first byte of a slot (see bank_slots): each answers it for the guest address of the slot's
// start, or null where the bank's reads (writes) from an address there are anything else,
// with the three bytes after the slot's last address counted in. read_slot also promises
// that the bank's xlate gives the same host addresses. Only the registered bank
// itself is plain, never a copy of it (a test's logging bank copies a bank and replaces its
// functions). Slots mapped from then on get the pointers; a bank that changes its storage or
// its layout while mapped calls plain_bank_changed.
void register_plain_bank(const mem_bank *bank, uint8_t *(*read_slot)(uint32_t slot_addr),
                         uint8_t *(*write_slot)(uint32_t slot_addr));
// Computes the plain pointers of every slot that holds bank again.
void plain_bank_changed(const mem_bank *bank);
// Computes the plain pointers of every slot again (the speed-shortcut switch changed).
void plain_pointers_refresh();
int check_none(uint32_t addr, uint32_t size);
// Host allocation of RAM areas and other blocks the CPU may run from: zeroed, with
// HOST_BLOCK_GUARD bytes of padding after the end. Answers null when there is no memory.
void *host_alloc(uint32_t size, const char *name);
void host_free(void *p);

// The Kickstart ROM space is always 512 KB.
constexpr uint32_t ROM_SPACE_SIZE = 524288;

// The RAM and ROM areas and what the map knows about the ROMs. A mask is the power of two
// covering the area, minus 1; the allocated size is the area's real size (a 1.5 MB slow RAM
// has mask 2 MB - 1 and allocated size 1.5 MB, so its two parts never alias). Written by the
// map (memory_map.cpp), the ROM code (rom.cpp) and the Kickstart bank's write-once mode;
// read by the area banks, DMA (chip_dma_read), the CPU loop, the state code and the chips
// that behave by the ROMs.
struct memory_state {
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
    uint8_t *a1000_boot_rom;                // 64 KB copy of an A1000 boot ROM, or null
    uint32_t a1000_boot_rom_size = 65536;   // 8 KB or 64 KB

    uint32_t rom_write_once;
    uint16_t kickstart_version;
    uint32_t rom_is_builtin;
    uint32_t rom_was_encrypted;
    uint32_t ext_rom_256k_mapped;
    uint32_t ext_rom_512k_mapped;
    uint32_t chip_restore_pos;
    uint32_t slow_restore_pos;

    // When non-zero, the largest block host_alloc hands out (lets tests exercise the
    // out-of-memory paths).
    size_t host_alloc_limit;
};
extern memory_state mem;

// Frees an area's storage and forgets it.
void free_area(uint8_t **p);
// Reallocates one RAM area when its configured size changed. Answers false when the
// allocation failed (the area is then absent).
bool resize_area(uint8_t **area, uint32_t *allocated, uint32_t *mask, uint32_t size);

// The banks of the areas.
extern mem_bank chip_ram_bank;
extern mem_bank slow_ram_bank;
extern mem_bank board_ram_bank;
extern mem_bank rom_bank;
extern mem_bank rom_writable_bank;
extern mem_bank ext_rom_bank;
// The Kickstart ROM space changed its layout (mem.rom_mask) while mapped: the plain pointers
// of its banks follow.
void rom_layout_changed();

// Chip RAM with a wait for a free chip-bus slot before every access (chipbus_ram.cpp).
extern mem_bank chip_ram_ce_bank;

// ---- Unmapped space (unmapped.cpp) ----

// Every slot holds it before anything is mapped.
extern mem_bank unmapped_bank;
// The xlate of every bank without storage: raises the CPU fault and answers readable memory.
uint8_t *bad_translation(uint32_t addr);

// The unmapped bank's message count (shared by its seven operations) and the number of bad
// translations since the last memory rebuild (which sets it to 0).
struct unmapped_state {
    uint32_t illegal_access_count;
    uint32_t bad_translation_count;
};
extern unmapped_state unmapped;
// A memory rebuild: no bad translation since.
inline void unmapped_forget_bad_translations() { unmapped.bad_translation_count = 0; }

// ---- The memory map (memory_map.cpp) ----

void memory_setup();
void memory_rebuild();
void set_overlay(int chip);
void force_cold_boot();
void memory_release();
uint8_t *chip_ram_state_info(uint32_t *size);
uint8_t *slow_ram_state_info(uint32_t *size);
void note_chip_ram_restore(uint32_t size, uint32_t file_pos);
void note_slow_ram_restore(uint32_t size, uint32_t file_pos);

// The steps of the guest address map in the order memory_rebuild takes them; a later step
// covers an earlier one where they overlap. The map fills its own steps (the RAM and ROM
// areas); the components that own the others register them.
enum class map_step {
    custom_regs,     // custom chip registers, 0xC00000, 2 MB
    cia_regs,        // the two CIAs, 0xA00000, 2 MB
    battery_clock,   // 0xDC0000, 64 KB
    slow_ram,        // the map's own
    board_ram,       // the map's own
    rom_area,        // the emulated ROM area, 0xF00000, 64 KB
    kickstart_rom,   // the map's own: the ROM, the maprom view, the A1000 boot ROM
    autoconfig,      // 0xE80000, 64 KB
    chip_ram,        // the map's own; the PC is translated again after it
    extended_rom,    // the map's own
    cartridge,       // as the cartridge code decides
    count
};

// Adds a component's banks to the map: at its step of every rebuild, either one fixed range
// (the bank, its first 64 KB slot, the number of slots, and the route of the cycle-exact
// 68000's accesses there, which the range keeps whatever a later step maps over part of it)
// or the component's own function, which maps what it decides. Registering a step again
// replaces what it held. Components register at start-up (register_memory_banks), before the
// first memory_rebuild.
void memory_map_register(map_step step, mem_bank *bank, int start, int slots,
                         bus_route route = bus_route::other);
void memory_map_register(map_step step, void (*map_banks)());

// ---- ROM images (rom.cpp) ----

struct zfile;
// Reads a ROM image from f (which it closes) into buf; answers the image size or 0.
int read_rom_image(zfile *f, uint8_t *buf, uint32_t max_size, int kickstart, uint32_t *encrypted);
// Why the last read_rom_image that answered 0 refused the image, as a phrase for the user
// ("its checksum is wrong: ...").
const char *rom_read_failure();
// The end-around-carry sum of the big-endian longs of a block; a good Kickstart sums to
// 0xFFFFFFFF.
uint32_t rom_checksum_sum(const uint8_t *p, uint32_t size);
// Stores the checksum long at 0x7FFE8 of the 512 KB ROM space so that it sums correctly.
void rom_checksum_repair(uint8_t *space);
// Patches the 68000-only address forms at 0x200-0x2FF for the 68020 and repairs the sum.
void kick_shifter_patch(uint8_t *space);
void boot_rom_a1000_install();

// The "ROM " state chunk. A caller-supplied buffer must hold ROM_CHUNK_MAX bytes.
constexpr uint32_t ROM_CHUNK_MAX = 512;
// The first call (first 1) writes the body and answers the buffer; a later one (first 0)
// answers null: one chunk per state file.
uint8_t *rom_chunk_write(int first, size_t *length, uint8_t *buffer);
// Answers the position after the body, or null when it is truncated (nothing restored).
const uint8_t *rom_chunk_read(const uint8_t *body, size_t length);
