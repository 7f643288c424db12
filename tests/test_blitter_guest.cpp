// Blits as guest programs of our own see them: on the machines with the cycle-exact blitter, a
// RESET instruction in the middle of a blit, BLTCON0 rewritten while a blit runs, and BLTCON0
// or BLTCON1 written again with the value it holds; on every blitter, the data registers a blit
// leaves for the next one.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

#include "blitter.h"
#include "byteorder.h"
#include "custom.h"
#include "guest_boot.h"
#include "guest_machine.h"
#include "main.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "shortcuts.h"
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
    boot_guest_rom("blit_reset", [](prefs_record &p) { set_68000_with_cycle_exact_blitter(p, true); });
    ASSERT_EQ(words.size(), 6u) << log.text();
    EXPECT_EQ(words, (std::vector<uint16_t>{0x8000, 0x8001, 0x8002, 0, 0, 0}));
}

struct control_change_run {
    uint32_t first, second, passes, dmaconr, intreqr, frames, words;
};

// Runs blit_control_change on the prefetch 68000 or the cycle-exact 68000, both with the
// cycle-exact blitter; answers what each run reported, with the words the blit wrote (the D
// pointer's advance, the blit ascending without modulos).
std::vector<control_change_run> control_change_runs(bool cycle_exact_cpu)
{
    std::vector<control_change_run> runs;
    bool done = false;
    guest_report = [&](cpu_regs *r) {
        if (done)
            return;
        if (dreg(r, 0) == 0 || runs.size() >= 64) {
            done = true;
            request_quit();
            return;
        }
        runs.push_back({dreg(r, 6) & 0xFFFF, dreg(r, 7) & 0xFFFF, dreg(r, 4) & 0xFFFF, dreg(r, 1) & 0xFFFF,
                        dreg(r, 2) & 0xFFFF, dreg(r, 3) & 0xFFFF, (blt.bltdpt - 0x30000) / 2});
    };
    boot_guest_rom("blit_control_change",
                   [&](prefs_record &p) { set_68000_with_cycle_exact_blitter(p, cycle_exact_cpu); });
    EXPECT_TRUE(done);
    return runs;
}

// A blit of 20 x 40 words whose BLTCON0 changes while it runs ends (BBUSY clear, the blitter
// interrupt requested) before the next vertical blank. Its D words: D alone has no words
// waiting for D, so the blit writes its whole size; with source channels the write drops the
// (at most two) words waiting for their D cycles; an A-only blit made its first words without
// D.
TEST(BlitterGuest, BltconWrittenDuringABlitEnds)
{
    const struct {
        uint16_t first, second;
        uint32_t fewest, most;   // D words written
    } cases[] = {
        {0x01F0, 0x0FCA, 800, 800},   // D, then A, B, C and D
        {0x0DFC, 0x09F0, 798, 800},   // A, B and D, then A and D
        {0x0800, 0x09F0, 780, 799},   // A, then A and D
        {0x09F0, 0x0DFC, 798, 800},   // A and D, then A, B and D
        {0x0FCA, 0x0BFA, 798, 800},   // A, B, C and D, then A, C and D, and BLTAFWM written
    };
    for (bool cycle_exact_cpu : {true, false}) {
        SCOPED_TRACE(cycle_exact_cpu ? "cycle-exact 68000" : "prefetch 68000");
        LogCapture log;
        std::vector<control_change_run> runs = control_change_runs(cycle_exact_cpu);
        ASSERT_EQ(runs.size(), 4 * std::size(cases));
        for (size_t i = 0; i < runs.size(); i++) {
            const control_change_run &r = runs[i];
            const auto &c = cases[i % std::size(cases)];
            SCOPED_TRACE(testing::Message() << std::hex << r.first << " to " << r.second << std::dec << " after "
                                            << r.passes << " DBRA passes");
            ASSERT_EQ(r.first, c.first);
            ASSERT_EQ(r.second, c.second);
            EXPECT_EQ(r.frames, 0u);
            EXPECT_EQ(r.dmaconr & DMAF_BBUSY, 0u);
            EXPECT_TRUE(r.intreqr & INTF_BLIT);
            EXPECT_GE(r.words, c.fewest);
            EXPECT_LE(r.words, c.most);
        }
    }
}

// blit_control_rewrite's blits (its table of BLTCON0 and BLTCON1 values) and its layout.
constexpr const char *REWRITE_CASES[] = {
    "A to D", "A, B and C to D", "A and B to D", "A shifted to D", "B to D", "A and C to D",
    "A and B shifted to D", "all four channels, minterm 0x0F", "A to D descending, inclusive fill",
    "A, B and C to D descending, B shifted",
};
constexpr uint32_t REWRITE_DEST = 0x30000, REWRITE_WORDS = 16 * 8, REWRITE_GUARD = 8;

// BLTCON0 or BLTCON1 written again, with the value it holds, at every delay from the BLTSIZE
// write to the blit's end changes no word: each destination, with the guard words around it,
// equals the plain blit's, on both cycle-exact machines, speed shortcuts on and off. Every
// sweep runs to a write that finds the blit ended.
TEST(BlitterGuest, BltconWrittenAgainWithItsValueChangesNoWord)
{
    for (bool cycle_exact_cpu : {true, false}) {
        for (bool shortcuts_off : {false, true}) {
            SCOPED_TRACE(testing::Message() << (cycle_exact_cpu ? "cycle-exact 68000" : "prefetch 68000")
                                            << (shortcuts_off ? ", shortcuts off" : ""));
            std::vector<std::vector<uint16_t>> plain(std::size(REWRITE_CASES));
            uint32_t sweeps[std::size(REWRITE_CASES)][2] = {};
            uint32_t runs = 0, changed = 0;
            bool done = false, ended[std::size(REWRITE_CASES)][2] = {};
            std::string first_changes;
            guest_report = [&](cpu_regs *r) {
                if (done)
                    return;
                const uint32_t c = dreg(r, 1), reg = dreg(r, 3) & 0xFFFF, delay = dreg(r, 4) & 0xFFFF;
                if (dreg(r, 0) == 0 || c >= std::size(REWRITE_CASES) || reg > 2) {
                    done = true;
                    request_quit();
                    return;
                }
                runs++;
                std::vector<uint16_t> words;
                for (uint32_t i = 0; i < REWRITE_WORDS + 2 * REWRITE_GUARD; i++)
                    words.push_back(chip_word(REWRITE_DEST - 2 * REWRITE_GUARD + 2 * i));
                if (reg == 0) {
                    plain[c] = words;
                    return;
                }
                sweeps[c][reg - 1]++;
                if (!(dreg(r, 2) & DMAF_BBUSY))
                    ended[c][reg - 1] = true;
                if (words == plain[c])
                    return;
                if (changed++ < 8) {
                    uint32_t n = 0;
                    for (size_t i = 0; i < words.size(); i++)
                        n += words[i] != plain[c][i];
                    first_changes += testing::PrintToString(REWRITE_CASES[c]) + (reg == 1 ? " BLTCON0" : " BLTCON1") +
                                     " after " + std::to_string(delay) + " steps: " + std::to_string(n) +
                                     " words differ\n";
                }
            };
            set_speed_shortcuts_off(shortcuts_off);
            boot_guest_rom("blit_control_rewrite",
                           [&](prefs_record &p) { set_68000_with_cycle_exact_blitter(p, cycle_exact_cpu); });
            set_speed_shortcuts_off(false);
            guest_report = nullptr;
            ASSERT_TRUE(done);
            EXPECT_EQ(changed, 0u) << "of " << runs << " runs\n" << first_changes;
            for (size_t c = 0; c < std::size(REWRITE_CASES); c++) {
                SCOPED_TRACE(REWRITE_CASES[c]);
                ASSERT_EQ(plain[c].size(), REWRITE_WORDS + 2 * REWRITE_GUARD);
                // The plain blit wrote every word of its area and none beside it.
                for (uint32_t i = 0; i < REWRITE_GUARD; i++) {
                    EXPECT_EQ(plain[c][i], 0x5A5A);
                    EXPECT_EQ(plain[c][REWRITE_GUARD + REWRITE_WORDS + i], 0x5A5A);
                }
                for (int reg = 0; reg < 2; reg++) {
                    EXPECT_TRUE(ended[c][reg]) << "BLTCON" << reg;
                    EXPECT_GT(sweeps[c][reg], REWRITE_WORDS) << "BLTCON" << reg;
                }
            }
        }
    }
}

// Runs blit_data_registers on the numbered machine (guest_machine_kind); answers, for each of
// its cases, the A data, B's hold and the C data as its D-only blits wrote them.
std::vector<std::array<uint16_t, 3>> data_registers_runs(int machine)
{
    std::vector<std::array<uint16_t, 3>> runs;
    bool done = false;
    guest_report = [&](cpu_regs *r) {
        if (done)
            return;
        if (dreg(r, 0) == 0 || runs.size() >= 16) {
            done = true;
            request_quit();
            return;
        }
        runs.push_back({chip_word(0x30000), chip_word(0x30002), chip_word(0x30004)});
    };
    boot_guest_rom("blit_data_registers", [machine](prefs_record &p) { guest_machine_prefs(p, machine); });
    EXPECT_TRUE(done);
    return runs;
}

// A blit leaves in the data registers of every channel it has on the last word it read, and in
// B's hold the last B word shifted, whether its minterm uses the channel or not: the timed
// blitter (its fast routine for the minterm) as the cycle-exact one. A channel that is off
// keeps its register.
TEST(BlitterGuest, EveryChannelOnLeavesItsLastWordInItsDataRegister)
{
    const struct {
        uint16_t con0, con1;
        std::array<uint16_t, 3> want;   // A data, B hold, C data
    } cases[] = {
        {0x0F00, 0x0000, {0xA009, 0xB009, 0xC009}},   // D = 0: every source ignored
        {0x0FF0, 0x0000, {0xA009, 0xB009, 0xC009}},   // D = A
        {0x0FAA, 0x4000, {0xA009, 0x8B00, 0xC009}},   // D = C, B shifted by 4
        {0x0FCA, 0x4000, {0xA009, 0x8B00, 0xC009}},   // every source used
        {0x0F00, 0x4002, {0xA000, 0x000B, 0xC000}},   // descending, B shifted by 4
        {0x0DCC, 0x0000, {0xA009, 0xB009, 0x3333}},   // D = B, A ignored, C off
    };
    for (int machine : {GUEST_DEFAULT, GUEST_CE_TIMED_BLIT, GUEST_CE_BLITTER}) {
        SCOPED_TRACE(guest_machine_name(machine));
        LogCapture log;
        const std::vector<std::array<uint16_t, 3>> runs = data_registers_runs(machine);
        ASSERT_EQ(runs.size(), std::size(cases)) << log.text();
        for (size_t i = 0; i < runs.size(); i++) {
            const auto &c = cases[i];
            EXPECT_EQ(runs[i], c.want) << std::hex << "BLTCON0 " << c.con0 << " BLTCON1 " << c.con1 << ": "
                                       << runs[i][0] << " " << runs[i][1] << " " << runs[i][2];
        }
    }
}

} // namespace
