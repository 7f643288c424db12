// Unmapped space and translations into memory without storage, the CPU-fault side of the
// bank table: the unmapped bank answers what a floating bus would, and bad_translation turns
// a host-pointer request for memory without storage into a pending bus error.
// Entry points: unmapped_bank and fill_unmapped (every slot nothing else is mapped at),
// bad_translation (the xlate of every bank without storage).
#include <cstdint>
#include <cstdio>

#include "custom.h"
#include "disasm.h"
#include "log.h"
#include "run_requests.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"

unmapped_state unmapped;

static void note_illegal(const char *format, uint32_t addr)
{
    if (current_prefs.log_illegal_mem && unmapped.illegal_access_count < 20) {
        log_message(format, static_cast<unsigned long>(addr));
        unmapped.illegal_access_count++;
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
        return (static_cast<uint32_t>(m68k.prefetch_ext) << 16) | m68k.prefetch_ext;
    return 0;
}

// The floating bus, without the note of an illegal access.
static uint32_t unmapped_wpeek(uint32_t)
{
    return floats_prefetch() ? m68k.prefetch_ext : 0;
}

static uint32_t unmapped_wget(uint32_t addr)
{
    note_illegal("Illegal wget at %08lx\n", addr);
    return unmapped_wpeek(addr);
}

static uint32_t unmapped_bget(uint32_t addr)
{
    note_illegal("Illegal bget at %08lx\n", addr);
    if (!floats_prefetch())
        return 0;
    return (addr & 1) ? (m68k.prefetch_ext & 0xFF) : (m68k.prefetch_ext >> 8);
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
                          nullptr, unmapped_wpeek};

void fill_unmapped()
{
    fill_bank_table(&unmapped_bank);
}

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
    if (emulator.quit_state == QUIT_STATE_RUNNING && !compatible_000) {
        uint32_t pc = guest_pc(&m68k);
        if (unmapped.bad_translation_count < 3) {
            log_message("Your Amiga program just did something terribly stupid %p PC=%p\n",
                        reinterpret_cast<void *>(static_cast<uintptr_t>(addr)),
                        reinterpret_cast<void *>(static_cast<uintptr_t>(pc)));
            dump_registers(log_file != nullptr ? log_file : stderr, nullptr);
            dump_memory_lines(addr - 32);
            dump_memory_lines(pc - 32);
        }
        unmapped.bad_translation_count++;
        if (unmapped.bad_translation_count > 1000) {
            request_reset(0);
            unmapped.bad_translation_count = 0;
        } else {
            m68k.fault_address = addr;
            m68k.fault_pc = pc;
            m68k.fault_kind = 1;
            m68k.special_flags |= RUN_LOOP_BREAK;
        }
    }
    return (mem.rom_image != nullptr ? mem.rom_image : fallback_block) + (addr & (PC_BLOCK_SIZE - 1));
}
