// The emulated ROM area at 0xF00000 (Amiga code, trap stubs and strings that the
// subsystems emit) and the autoconfig space at 0xE80000, which answers "no board".
// Entry points: rtarea_register_banks (the memory map's banks rtarea_rom_bank and
// autoconfig_bank), rtarea_build (start-up), the emitters rtarea_set_cursor, rtarea_emit_byte,
// rtarea_emit_word, rtarea_emit_long, rtarea_emit_string and rtarea_emit_trap, rtarea_current,
// rtarea_set_status (the host request pipe), rtarea_early_hook.
#include "autoconf.h"

#include <cstring>

#include "byteorder.h"
#include "log.h"
#include "memory.h"
#include "missing.h"
#include "traps.h"

uint8_t *rtarea;
static uint32_t rtarea_cursor;   // offset in the area

static inline uint32_t rt_offset(uint32_t addr)
{
    return addr & (RTAREA_SIZE - 1);
}

// The area is read-only to the guest; writes are ignored.
static uint32_t rt_lget(uint32_t addr) { return get_be32(rtarea + rt_offset(addr)); }
static uint32_t rt_wget(uint32_t addr) { return get_be16(rtarea + rt_offset(addr)); }
static uint32_t rt_bget(uint32_t addr) { return rtarea[rt_offset(addr)]; }
static void rt_put(uint32_t, uint32_t) {}
static uint8_t *rt_xlate(uint32_t addr) { return rtarea + rt_offset(addr); }
static int rt_check(uint32_t addr, uint32_t size)
{
    return static_cast<uint64_t>(rt_offset(addr)) + size <= RTAREA_SIZE;
}

mem_bank rtarea_rom_bank = {rt_lget, rt_wget, rt_bget, rt_put, rt_put, rt_put,
                            rt_xlate, rt_check, nullptr, rt_wget};

// No expansion board answers in the autoconfig space: the bus reads all ones, which is
// what the Amiga's configuration code takes for "no board here".
static uint32_t ac_lget(uint32_t) { return 0xFFFFFFFFu; }
static uint32_t ac_wget(uint32_t) { return 0xFFFFu; }
static uint32_t ac_bget(uint32_t) { return 0xFFu; }
static void ac_put(uint32_t, uint32_t) {}

mem_bank autoconfig_bank = {ac_lget, ac_wget, ac_bget, ac_put, ac_put, ac_put,
                            bad_translation, check_none, nullptr, ac_wget};

void rtarea_register_banks()
{
    memory_map_register(map_step::rom_area, &rtarea_rom_bank, static_cast<int>(RTAREA_BASE >> 16), 1);
    memory_map_register(map_step::autoconfig, &autoconfig_bank, 0xE8, 1);
}

void rtarea_build()
{
    if (rtarea == nullptr) {
        rtarea = static_cast<uint8_t *>(host_alloc(RTAREA_SIZE, "rtarea"));
        if (rtarea == nullptr) {
            log_message("Out of memory for the emulated ROM area.\n");
            internal_error(__FILE__, __LINE__);
        }
    }
    std::memset(rtarea, 0, RTAREA_SIZE + HOST_BLOCK_GUARD);
    rtarea_rom_bank.base = rtarea;
    trap_table_reset();
    rtarea_cursor = 0;
}

uint32_t rtarea_current()
{
    return RTAREA_BASE + rtarea_cursor;
}

void rtarea_set_cursor(uint32_t addr)
{
    rtarea_cursor = rt_offset(addr);
}

// Makes sure n more bytes fit before the end of the area.
static void rtarea_reserve(uint32_t n)
{
    if (rtarea == nullptr || rtarea_cursor + n > RTAREA_SIZE) {
        log_message("Emulated ROM area overflow at offset %x\n", rtarea_cursor);
        internal_error(__FILE__, __LINE__);
    }
}

void rtarea_emit_byte(uint32_t v)
{
    rtarea_reserve(1);
    rtarea[rtarea_cursor++] = static_cast<uint8_t>(v);
}

void rtarea_emit_word(uint32_t v)
{
    rtarea_reserve(2);
    put_be16(rtarea + rtarea_cursor, v);
    rtarea_cursor += 2;
}

void rtarea_emit_long(uint32_t v)
{
    rtarea_reserve(4);
    put_be32(rtarea + rtarea_cursor, v);
    rtarea_cursor += 4;
}

uint32_t rtarea_emit_string(const char *s)
{
    uint32_t at = rtarea_current();
    uint32_t n = static_cast<uint32_t>(std::strlen(s)) + 1;
    rtarea_reserve(n + (n & 1));
    std::memcpy(rtarea + rtarea_cursor, s, n);
    rtarea_cursor += n;
    if (rtarea_cursor & 1)
        rtarea[rtarea_cursor++] = 0;
    return at;
}

uint32_t rtarea_emit_trap(int n)
{
    if (n < 0 || n >= TRAP_TABLE_SIZE) {
        log_message("Emulated ROM area: trap number %d out of range\n", n);
        internal_error(__FILE__, __LINE__);
    }
    uint32_t at = rtarea_current();
    rtarea_emit_word(RTAREA_TRAP_OPCODE + static_cast<uint32_t>(n));
    rtarea_emit_word(RTAREA_RTS_OPCODE);
    return at;
}

void rtarea_set_status(int pending)
{
    if (rtarea != nullptr)
        rtarea[RTAREA_STATUS_OFFSET] = pending ? 1 : 0;
}

// Nothing is placed in the area at this point.
void rtarea_early_hook() {}
