// Guest ROMs of our own booted in the whole machine: the image is built around the assembled
// program, the machine is set up in the start-up's order, and the CPU main loop runs until a
// quit request has taken effect. The program reports through a trap whose stub is at
// 0xF0FF00; on_report runs at every call.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "autoconf.h"
#include "custom.h"
#include "host_timer.h"
#include "main.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "rom_maker.h"
#include "savestate.h"
#include "traps.h"

inline std::function<void(cpu_regs *)> on_report;

inline uint32_t report_trap(cpu_regs *r)
{
    on_report(r);
    return dreg(r, 0);
}

// A 256 KB Kickstart image holding the assembled program at its start, with a correct sum.
inline bytes rom_image_of(const std::string &name)
{
    bytes program = read_all(std::string(ORVO_GUEST_DIR) + "/" + name + ".bin");
    bytes rom(262144, 0);
    if (program.empty() || program.size() > rom.size() - 0x18)
        return {};
    std::copy(program.begin(), program.end(), rom.begin());
    set_be32(rom, rom.size() - 0x18, ~test_rom_sum(rom));
    return rom;
}

// Builds the machine in the start-up's order around the named ROM and runs the CPU main
// loop until a quit request has taken effect. before_memory, when given, runs after the report
// trap got its number and before the memory set-up loads the ROMs.
inline void boot(const std::string &name, const std::function<void(prefs_record &)> &configure,
                 const std::function<void(int report_trap_number)> &before_memory = nullptr)
{
    TempDir dir;
    bytes rom = rom_image_of(name);
    ASSERT_FALSE(rom.empty()) << name;
    std::string path = dir.file("kick.rom");
    write_plain(path, rom);

    std::memset(&current_prefs, 0, sizeof current_prefs);
    prefs_record &p = current_prefs;
    p.chipmem_size = 0x80000;
    p.chipset = 1;
    p.gfx_framerate = 1;
    p.cpu_24bit_addressing = 1;
    // Paced by the (absent) display's vertical sync: no real-time waits.
    p.gfx_vsync = 1;
    p.gfx_fullscreen_amiga = 1;
    configure(p);
    std::snprintf(p.kickstart_rom_file, sizeof p.kickstart_rom_file, "%s", path.c_str());
    pending_prefs = current_prefs;
    current_prefs.kickstart_rom_file[0] = '\0';
    std::memset(&regs, 0, sizeof regs);
    quit_state = 0;
    state_mode = STATE_MODE_IDLE;
    timebase_hz = 1000000;

    rtarea_build();
    int n = trap_add(report_trap, 0, nullptr);
    rtarea_set_cursor(RTAREA_BASE + 0xFF00);
    rtarea_emit_trap(n);
    if (before_memory)
        before_memory(n);
    memory_setup();
    memory_rebuild();
    ASSERT_TRUE(custom_chip_init());
    cpu_init();
    quit_state = 2;
    m68k_go(1);
    EXPECT_EQ(quit_state, 1);
    memory_release();
}

inline uint32_t chip_long(uint32_t addr) { return get_be32(chip_ram + addr); }
