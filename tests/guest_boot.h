// Boots a guest ROM of our own in the whole machine for a test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "drawing.h"
#include "gfxutil.h"
#include "guest_machine.h"
#include "main.h"
#include "options.h"
#include "rom_maker.h"

// Boots the named ROM program with zeroed preferences as the defaults: PAL unless configure
// says otherwise, the fast 68000 loop, every frame drawn, no real-time waits (paced by the
// absent display's vertical sync); it runs until a quit request has taken effect.
// before_memory, when given, runs before the memory set-up loads the ROM.
inline void boot_guest_rom(const std::string &name, const std::function<void(prefs_record &)> &configure,
                           const std::function<void(int)> &before_memory = nullptr)
{
    TempDir dir;
    static prefs_record defaults;
    std::memset(static_cast<void *>(&defaults), 0, sizeof defaults);
    defaults.chipset = 1;
    defaults.cpu_24bit_addressing = 1;
    defaults.gfx_framerate = 1;
    defaults.gfx_vsync = 1;
    defaults.gfx_fullscreen_amiga = 1;
    ASSERT_TRUE(run_guest_machine(name, dir.file("kick.rom"), defaults, configure, before_memory)) << name;
    EXPECT_EQ(emulator.quit_state, QUIT_NOW);
}

// The 68000 with the cycle-exact blitter: the cycle-exact model on the chip bus, or else the
// prefetch model.
inline void set_68000_with_cycle_exact_blitter(prefs_record &p, bool cycle_exact_cpu)
{
    p.cpu_type = 0;
    p.cpu_compatible = 1;
    p.cpu_cycle_exact = cycle_exact_cpu;
    p.blitter_cycle_exact = 1;
}
