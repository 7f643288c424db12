// A freshly built memory map for each test: 512 KB chip RAM, no slow RAM, the built-in ROM.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "autoconf.h"
#include "cia.h"
#include "custom.h"
#include "main.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "rtc.h"
#include "savestate.h"

// Puts the emulator's global records into a known state, builds a memory map on them before each
// test, and turns the bank table into text that a test can compare with an expected listing. The
// globals are reset before any build step runs, so settings left by an earlier test are cleared
// first. The listing reads the shared table as it stands at the call.
inline void reset_machine_globals()
{
    std::memset(&current_prefs, 0, sizeof current_prefs);
    std::memset(&pending_prefs, 0, sizeof pending_prefs);
    std::memset(&m68k, 0, sizeof m68k);
    // Only the pending settings get the size; the current ones still hold 0 from the memset when
    // this function returns.
    pending_prefs.chipmem_size = 0x80000;
    current_prefs.cpu_24bit_addressing = 1;
    emulator.quit_state = QUIT_STATE_RUNNING;
    emulator.restart_mode = RESTART_NONE;
    state_mode = 0;
    unmapped.illegal_access_count = 0;
    mem.host_alloc_limit = 0;
}

class MemoryMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_machine_globals();
        rtarea_build();
        register_memory_banks();
        memory_setup();
        memory_rebuild();
    }
    void TearDown() override
    {
        memory_release();
        // A limit set by a test must not outlive it, even when the next test doesn't use this
        // fixture.
        mem.host_alloc_limit = 0;
    }
    // Applies changed sizes or settings with a new rebuild, as a reset does.
    void rebuild() { memory_rebuild(); }
};

// The bank table as runs of slots of one bank ("0000-001F chip"); a 16 MB page that repeats
// page 0 exactly is one line ("pages 01-FF as page 00").
inline std::string describe_bank_table()
{
    const std::vector<std::pair<const mem_bank *, const char *>> names = {
        {&chip_ram_bank, "chip"},       {&chip_ram_ce_bank, "chip-ce"},  {&slow_ram_bank, "slow"},
        {&board_ram_bank, "board"},     {&rom_bank, "rom"},              {&rom_writable_bank, "maprom"},
        {&ext_rom_bank, "ext-rom"},     {&unmapped_bank, "-"},           {&custom_reg_bank, "custom"},
        {&cia_regs_bank, "cia"},        {&rtc_bank, "rtc"},              {&rtarea_rom_bank, "rtarea"},
        {&autoconfig_bank, "autoconfig"},
    };
    auto name = [&](const mem_bank *b) {
        for (const auto &n : names)
            if (n.first == b)
                return n.second;
        // A bank missing from the list still gets its line, marked "?".
        return "?";
    };
    auto repeats_page_0 = [](int page) {
        for (int i = 0; i < 0x100; i++)
            if (bank_table[page * 0x100 + i] != bank_table[i])
                return false;
        return true;
    };
    std::string out;
    char line[64];
    int slot = 0;
    while (slot < BANK_SLOTS) {
        int page = slot >> 8;
        // Page 0 would match itself, so it is excluded and always printed in full.
        if (page > 0 && (slot & 0xFF) == 0 && repeats_page_0(page)) {
            int last = page;
            while (last + 1 < 0x100 && repeats_page_0(last + 1))
                last++;
            std::snprintf(line, sizeof line, "pages %02X-%02X as page 00\n", page, last);
            out += line;
            // Continues after the last repeating page: last = 0F gives slot 1000.
            slot = (last + 1) * 0x100;
            continue;
        }
        int end = slot;
        // A run may cross into another page, but stops before one that repeats page 0. With one
        // bank in every slot, the first run ends at 00FF and the page line covers the rest.
        while (end + 1 < BANK_SLOTS && bank_table[end + 1] == bank_table[slot] &&
               !((end + 1) % 0x100 == 0 && repeats_page_0((end + 1) >> 8)))
            end++;
        std::snprintf(line, sizeof line, "%04X-%04X %s\n", slot, end, name(bank_table[slot]));
        out += line;
        slot = end + 1;
    }
    return out;
}
