// Memory banks and the bank table: every guest access by the CPU, the devices and the traps
// goes through bank_table[address >> 16].
#pragma once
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
// instruction that straddles the end reads padding, not foreign memory.
constexpr uint32_t HOST_BLOCK_GUARD = 16;

void map_bank_range(mem_bank *bank, int start, int size, int realsize);
int check_none(uint32_t addr, uint32_t size);
uint8_t *bad_translation(uint32_t addr);
void *host_alloc(uint32_t size, const char *name);
void host_free(void *p);

// Chip RAM: host storage and its allocated size in bytes.
extern uint8_t *chip_ram;
extern uint32_t chip_ram_allocated;
// 1 when the running Kickstart came from an "AMIROMTYPE1" image.
extern uint32_t rom_was_encrypted;

// Maps the first 2 MB to chip RAM (non-zero) or to the Kickstart ROM (0).
void set_overlay(int chip);
