// A freshly built memory map for each test: 512 KB chip RAM, no slow RAM, the built-in ROM.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "autoconf.h"
#include "main.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "savestate.h"

inline void reset_machine_globals()
{
    std::memset(&current_prefs, 0, sizeof current_prefs);
    std::memset(&pending_prefs, 0, sizeof pending_prefs);
    std::memset(&regs, 0, sizeof regs);
    pending_prefs.chipmem_size = 0x80000;
    current_prefs.cpu_24bit_addressing = 1;
    emulator.quit_state = 0;
    emulator.restart_mode = 0;
    state_mode = 0;
    illegal_access_count = 0;
    host_alloc_limit = 0;
}

class MemoryMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_machine_globals();
        rtarea_build();
        memory_setup();
        memory_rebuild();
    }
    void TearDown() override
    {
        memory_release();
        host_alloc_limit = 0;
    }
    // Applies changed sizes or settings with a new rebuild, as a reset does.
    void rebuild() { memory_rebuild(); }
};
