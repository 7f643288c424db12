// Guest memory and CPU set-up shared by the CPU core tests: one 16 MB RAM bank mirrored over
// the whole bank table, so every 24-bit address (ROM areas included) is plain RAM.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "chipbus.h"

#include "byteorder.h"
#include "custom.h"
#include "debug.h"
#include "events.h"
#include "flat_ram.h"
#include "host_timer.h"
#include "line_handler.h"
#include "main.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"

constexpr uint32_t TEST_RAM_SIZE = 0x1000000;

inline uint8_t *test_ram;

inline uint32_t test_ram_lget(uint32_t a) { return get_be32(test_ram + (a & 0xFFFFFF)); }
inline uint32_t test_ram_wget(uint32_t a) { return get_be16(test_ram + (a & 0xFFFFFF)); }
inline uint32_t test_ram_bget(uint32_t a) { return test_ram[a & 0xFFFFFF]; }
inline void test_ram_lput(uint32_t a, uint32_t v) { put_be32(test_ram + (a & 0xFFFFFF), v); }
inline void test_ram_wput(uint32_t a, uint32_t v) { put_be16(test_ram + (a & 0xFFFFFF), v); }
inline void test_ram_bput(uint32_t a, uint32_t v) { test_ram[a & 0xFFFFFF] = static_cast<uint8_t>(v); }
inline uint8_t *test_ram_xlate(uint32_t a) { return test_ram + (a & 0xFFFFFF); }
inline int test_ram_check(uint32_t, uint32_t) { return 1; }

inline mem_bank test_ram_bank = {test_ram_lget,  test_ram_wget,  test_ram_bget, test_ram_lput, test_ram_wput,
                                 test_ram_bput,  test_ram_xlate, test_ram_check, nullptr, nullptr};

inline void map_test_ram()
{
    if (test_ram == nullptr)
        test_ram = static_cast<uint8_t *>(std::calloc(TEST_RAM_SIZE + HOST_BLOCK_GUARD, 1));
    else
        std::memset(test_ram, 0, TEST_RAM_SIZE + HOST_BLOCK_GUARD);
    test_ram_bank.base = test_ram;
    fill_bank_table(&test_ram_bank);
    flat_ram_routes();
}

inline uint32_t peek32(uint32_t a) { return test_ram_lget(a); }
inline uint32_t peek16(uint32_t a) { return test_ram_wget(a); }
inline void poke32(uint32_t a, uint32_t v) { test_ram_lput(a, v); }
inline void poke16(uint32_t a, uint32_t v) { test_ram_wput(a, v); }

// The main loop's own state and what it reads of other components: no request, no debugger, no
// interrupt, not on a frame's last line.
inline void reset_main_loop_state()
{
    emulator.quit_state = QUIT_STATE_RUNNING;
    cpu_loop.cpu_loop_depth = 0;
    debugger.debugger_on = 0;
    irq_dma.intena = irq_dma.intreq = 0;
    for (auto &m : irq_dma.irq_pending)
        m.set = 0;
    host_timer.timebase_hz = 1000000;   // the host clock counts microseconds
    pacing.frame_last_line_flag = 0;
}

// The clock at 0, no event armed, and a fresh line: colour clock 0 with a bus free of DMA
// marks (the cycle-exact CPU's slots of an earlier case gone).
inline void clear_events()
{
    cycle_clock = 0;
    for (auto &e : event_table)
        e = event_slot{0, 0, 0, nullptr};
    schedule_next_event();
    for (auto &slot : chip_bus.line_dma_slots)
        slot = 0;
}

// A fresh machine: RAM mapped, registers cleared, supervisor mode with mask 7, PC at pc.
inline void reset_test_cpu(int cpu_type, uint32_t pc = 0x1000, bool compatible = false,
                           bool cycle_exact = false)
{
    map_test_ram();
    std::memset(&m68k, 0, sizeof m68k);
    std::memset(&current_prefs, 0, sizeof current_prefs);
    std::memset(&pending_prefs, 0, sizeof pending_prefs);
    current_prefs.cpu_type = cpu_type;
    current_prefs.cpu_compatible = compatible;
    current_prefs.cpu_cycle_exact = cycle_exact;
    pending_prefs = current_prefs;
    m68k.address_mask = 0x00FFFFFF;
    m68k.s = 1;
    m68k.imask = 7;
    set_pc(&m68k, pc);
    clear_events();
}
