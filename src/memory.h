// Memory banks and the bank table: every guest access by the CPU, the devices and the traps
// goes through bank_table[address >> 16].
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
};

constexpr int BANK_SLOTS = 65536;
extern mem_bank *bank_table[BANK_SLOTS];

inline mem_bank *get_bank(uint32_t addr) { return bank_table[addr >> 16]; }
inline uint32_t get_long(uint32_t addr) { return get_bank(addr)->lget(addr); }
inline uint32_t get_word(uint32_t addr) { return get_bank(addr)->wget(addr); }
inline uint32_t get_byte(uint32_t addr) { return get_bank(addr)->bget(addr); }
inline void put_long(uint32_t addr, uint32_t v) { get_bank(addr)->lput(addr, v); }
inline void put_word(uint32_t addr, uint32_t v) { get_bank(addr)->wput(addr, v); }
inline void put_byte(uint32_t addr, uint32_t v) { get_bank(addr)->bput(addr, v); }
inline uint8_t *get_host_pointer(uint32_t addr) { return get_bank(addr)->xlate(addr); }

// Host blocks the CPU may run from carry this much padding after their end, so an
// instruction that straddles the end reads padding, not foreign memory: the longest
// instruction (22 bytes) starting at the last byte of a block stays inside it.
constexpr uint32_t HOST_BLOCK_GUARD = 32;

// The CPU reads its instruction stream one PC block at a time: an aligned run of this many
// guest bytes. Every bank's xlate maps the addresses of one PC block linearly into one host
// block, at least as large (the smallest area mirrored in the map, the 8 KB boot ROM, sets
// the size); bad_translation keeps the address's offset in its PC block as well.
constexpr uint32_t PC_BLOCK_SIZE = 0x2000;

void map_bank_range(mem_bank *bank, int start, int size, int realsize);
int check_none(uint32_t addr, uint32_t size);
uint8_t *bad_translation(uint32_t addr);
void *host_alloc(uint32_t size, const char *name);
void host_free(void *p);

// Host allocation of RAM areas and other blocks the CPU may run from: zeroed, with
// HOST_BLOCK_GUARD bytes of padding after the end. Answers null when there is no memory.
// host_alloc_limit, when non-zero, is the largest block it hands out (lets tests exercise
// the out-of-memory paths).
extern size_t host_alloc_limit;

// The banks of the core.
extern mem_bank chip_ram_bank;
extern mem_bank chip_ram_ce_bank;
extern mem_bank slow_ram_bank;
extern mem_bank board_ram_bank;
extern mem_bank rom_bank;
extern mem_bank rom_writable_bank;
extern mem_bank ext_rom_bank;
extern mem_bank unmapped_bank;

// The Kickstart ROM space is always 512 KB.
constexpr uint32_t ROM_SPACE_SIZE = 524288;

// Storage of the RAM and ROM areas. A mask is the power of two covering the area, minus 1;
// the allocated size is the area's real size (a 1.5 MB slow RAM has mask 2 MB - 1 and
// allocated size 1.5 MB, so its two parts never alias).
extern uint8_t *chip_ram;
extern uint32_t chip_ram_allocated;
extern uint32_t chip_ram_mask;
extern uint8_t *slow_ram;
extern uint32_t slow_ram_allocated;
extern uint32_t slow_ram_mask;
extern uint8_t *board_ram;
extern uint32_t board_ram_allocated;
extern uint32_t board_ram_mask;
extern uint8_t *rom_image;
extern uint32_t rom_size;
extern uint32_t rom_mask;
extern uint8_t *ext_rom_image;
extern uint32_t ext_rom_size;
extern uint32_t ext_rom_mask;
extern uint8_t *a1000_boot_rom;   // 64 KB copy of an A1000 boot ROM, or null
extern uint32_t a1000_boot_rom_size;   // 8 KB or 64 KB

extern uint32_t rom_write_once;
extern uint16_t kickstart_version;
extern uint32_t illegal_access_count;
extern uint32_t bad_translation_count;

extern uint32_t rom_is_builtin;
extern uint32_t rom_was_encrypted;
extern uint32_t ext_rom_256k_mapped;
extern uint32_t ext_rom_512k_mapped;
extern uint32_t chip_restore_pos;
extern uint32_t slow_restore_pos;

// The memory map.
void memory_setup();
void memory_rebuild();
void set_overlay(int chip);
void force_cold_boot();
void memory_release();
uint8_t *chip_ram_state_info(uint32_t *size);
uint8_t *slow_ram_state_info(uint32_t *size);
void note_chip_ram_restore(uint32_t size, uint32_t file_pos);
void note_slow_ram_restore(uint32_t size, uint32_t file_pos);

// ROM images (rom.cpp).
struct zfile;
// Reads a ROM image from f (which it closes) into buf; answers the image size or 0.
int read_rom_image(zfile *f, uint8_t *buf, uint32_t max_size, int kickstart, uint32_t *encrypted);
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
uint8_t *rom_chunk_write(int first, uint32_t *len, uint8_t *buf);
void rom_chunk_read(const uint8_t *body, uint32_t len);
