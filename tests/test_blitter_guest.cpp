// Blits as guest programs of our own see them on the machines with the cycle-exact blitter: a
// RESET instruction in the middle of a blit, and BLTCON0 rewritten while a blit runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "byteorder.h"
#include "guest_boot.h"
#include "guest_machine.h"
#include "main.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "support.h"

namespace {

uint16_t chip_word(uint32_t addr) { return get_be16(mem.chip_ram + addr); }

// The cycle-exact 68000 with the cycle-exact blitter: while the blit runs the CPU spends its
// two NOPs and the RESET's own time from the ROM, so the blit's colour clocks may lie behind the
// clock when RESET comes. They run before the reset stops the blit: the words of those colour
// clocks are in memory, and none after them.
TEST(BlitterGuest, ResetRunsTheBlitUpToItsOwnTime)
{
    LogCapture log;
    std::vector<uint16_t> words;
    guest_report = [&](cpu_regs *) {
        if (!words.empty())
            return;
        for (uint32_t i = 0; i < 6; i++)
            words.push_back(chip_word(0x30000 + 2 * i));
        request_quit();
    };
    boot_guest_rom("blit_reset", [](prefs_record &p) {
        p.cpu_type = 0;
        p.cpu_compatible = 1;
        p.cpu_cycle_exact = 1;
        p.blitter_cycle_exact = 1;
    });
    ASSERT_EQ(words.size(), 6u) << log.text();
    EXPECT_EQ(words, (std::vector<uint16_t>{0x8000, 0x8001, 0x8002, 0, 0, 0}));
}

} // namespace
