// Guest code in chip RAM calls an emulator trap through its stub in the emulated ROM area and
// gets the trap handler's result in D0, on the real memory map and the fast handler tables of
// every CPU setting.
#include <gtest/gtest.h>

#include <cstring>

#include "autoconf.h"
#include "byteorder.h"
#include "cpu_table.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "support.h"
#include "traps.h"

namespace {

uint32_t seen_d1;

uint32_t answer_trap(cpu_regs *r)
{
    seen_d1 = dreg(r, 1);
    return 0x12345678;
}

// Runs handlers from the current PC until it reaches stop_at (at most limit instructions).
void run_until(uint32_t stop_at, int limit)
{
    for (int i = 0; i < limit && guest_pc(&regs) != stop_at; i++) {
        uint32_t opcode = get_be16(regs.pc_host);
        handler_table[opcode](opcode, &regs);
    }
}

} // namespace

class GuestTraps : public testing::TestWithParam<int> {};

TEST_P(GuestTraps, StubCalledFromRamReturnsTheHandlersResultInD0)
{
    std::memset(&current_prefs, 0, sizeof current_prefs);
    std::memset(&pending_prefs, 0, sizeof pending_prefs);
    current_prefs.chipmem_size = pending_prefs.chipmem_size = 0x80000;
    current_prefs.cpu_type = GetParam();
    current_prefs.cpu_compatible = 0;
    current_prefs.cpu_24bit_addressing = 1;
    LogCapture log;
    rtarea_build();
    int n = trap_add(answer_trap, 0, "answer");
    uint32_t stub = rtarea_emit_trap(n);
    memory_setup();
    memory_rebuild();   // no Kickstart named: the built-in replacement fills the ROM space
    set_overlay(1);
    build_instruction_table();
    build_handler_table();

    uint8_t *prog = chip_ram + 0x1000;
    put_be16(prog + 0, 0x4EB9);   // JSR stub
    put_be32(prog + 2, stub);
    put_be16(prog + 6, 0x4E71);   // NOP
    std::memset(&regs, 0, sizeof regs);
    regs.address_mask = 0x00FFFFFF;
    regs.s = 1;
    regs.imask = 7;
    areg(&regs, 7) = 0x8000;
    dreg(&regs, 0) = 0xFFFFFFFF;
    dreg(&regs, 1) = 77;
    regs.pc = 0x1000;
    regs.pc_host = regs.pc_host_base = get_host_pointer(0x1000);

    run_until(0x1006, 10);
    EXPECT_EQ(guest_pc(&regs), 0x1006u);
    EXPECT_EQ(dreg(&regs, 0), 0x12345678u);
    EXPECT_EQ(seen_d1, 77u);
    EXPECT_EQ(areg(&regs, 7), 0x8000u);
    EXPECT_NE(log.text().find("TRAP: answer"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("Exception"), std::string::npos) << log.text();
    memory_release();
}

// 68000, 68010, 68020, 68020 with 68881, 68040.
INSTANTIATE_TEST_SUITE_P(CpuTypes, GuestTraps, testing::Values(0, 1, 2, 3, 4));
