// The accessors every RAM and ROM bank is built over (memory.cpp, chipbus_ram.cpp).
#pragma once
#include <cstdint>

#include "byteorder.h"
#include "memory.h"

// One description of an area: where the storage is (base), the offset of a guest address in
// it (offset), and how many bytes of it exist (size).
template <class Area>
struct area_access {
    static uint8_t *at(uint32_t a) { return Area::base() + Area::offset(a); }
    static uint32_t lget(uint32_t a) { return get_be32(at(a)); }
    static uint32_t wget(uint32_t a) { return get_be16(at(a)); }
    static uint32_t bget(uint32_t a) { return *at(a); }
    static uint32_t wpeek(uint32_t a) { return wget(a); }
    static void lput(uint32_t a, uint32_t v) { put_be32(at(a), v); }
    static void wput(uint32_t a, uint32_t v) { put_be16(at(a), v); }
    static void bput(uint32_t a, uint32_t v) { *at(a) = static_cast<uint8_t>(v); }
    static uint8_t *xlate(uint32_t a) { return at(a); }
    static int check(uint32_t a, uint32_t size)
    {
        return static_cast<uint64_t>(Area::offset(a)) + size <= Area::size();
    }
    // The host address of the slot at slot_addr when the area's storage runs on linearly over
    // the whole slot (register_plain_bank), else null: no storage, or an area smaller than a
    // slot or one whose mask wraps inside it. A word or long from the slot's last bytes reads
    // on from at() as the functions above do.
    static uint8_t *plain_slot(uint32_t slot_addr)
    {
        if (Area::base() == nullptr || Area::offset(slot_addr + (BANK_SLOT_SIZE - 1)) - Area::offset(slot_addr) != BANK_SLOT_SIZE - 1)
            return nullptr;
        return at(slot_addr);
    }
};

// A bank whose reads, translation and check come from Read and whose writes from Write.
template <class Read, class Write = Read>
constexpr mem_bank area_bank()
{
    return {Read::lget, Read::wget, Read::bget, Write::lput, Write::wput, Write::bput,
            Read::xlate, Read::check, nullptr, Read::wpeek};
}

struct chip_area {
    static uint8_t *base() { return mem.chip_ram; }
    static uint32_t offset(uint32_t a) { return a & mem.chip_ram_mask; }
    static uint32_t size() { return mem.chip_ram_allocated; }
};
using chip_access = area_access<chip_area>;
