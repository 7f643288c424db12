// The speed shortcuts change nothing a guest can see: seeded random programs of our own (the
// script_runner ROM with a generated script of register writes, beam waits, blits of every
// kind with writes while they run, chip RAM writes, routines in ROM, chip and slow RAM, RESET,
// interrupts, audio DMA, the CIAs' timers and reads kept, over random copper lists with loops
// and blits, sprites and planes, on OCS, ECS and AGA, PAL and NTSC) run on the eight machines
// with the shortcuts on and off, and agree at every report in the drawn frame, chip RAM, the
// blitter's registers and state, the beam, the CPU's registers and the collision bits. The
// long run over many seeds is the shortcut-compare tool's.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "byteorder.h"
#include "guest_machine.h"
#include "script_compare.h"
#include "support.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

constexpr int STEPS = 100;
constexpr uint32_t FRAME_LIMIT = 400;
// Wide programs on each chipset.
constexpr uint32_t SEED_OCS = 7, SEED_ECS = 6, SEED_AGA = 4;

TEST(ShortcutCompareGuest, SeededProgramsAgreeWithTheShortcutsOff)
{
    LogCapture log;
    // Seeds of the wide generator that agree on today's build, one for each chipset (their
    // machines are given so that a change of the generator shows here); the sanitizer build
    // runs the first alone.
    const struct {
        uint32_t seed;
        const char *machine;
    } seeds[] = {{SEED_OCS, "OCS NTSC 512K"}, {SEED_ECS, "ECS PAL 2048K"}, {SEED_AGA, "AGA PAL 1024K"}};
    const size_t count = SANITIZED ? 1 : sizeof seeds / sizeof seeds[0];
    for (size_t i = 0; i < count; i++) {
        const uint32_t seed = seeds[i].seed;
        script_program program = make_script_program(seed, STEPS, SCRIPT_WIDE);
        ASSERT_FALSE(program.rom.empty()) << "the script_runner image";
        ASSERT_EQ(make_script_program(seed, STEPS, SCRIPT_WIDE).rom, program.rom) << "a seed gives one program";
        EXPECT_EQ(describe_script_machine(program), seeds[i].machine);
        for (int m = 0; m < GUEST_COMPARE_MACHINES; m++) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", machine " + guest_machine_name(m));
            script_run on = run_script(program, m, false, FRAME_LIMIT);
            script_run off = run_script(program, m, true, FRAME_LIMIT);
            ASSERT_TRUE(on.ended) << "hang " << on.hang << ", fault " << on.fault << ", reports " << on.reports.size();
            EXPECT_TRUE(off.ended);
            EXPECT_LT(on.stuck_report, 0);
            EXPECT_EQ(compare_script_runs(on, off), "");
            // The program does what it is for: the picture and chip RAM change from report to
            // report, and the blitter is busy at some of them.
            std::set<uint64_t> frames, chip, reads;
            size_t busy = 0;
            for (const script_report &r : on.reports) {
                frames.insert(r.frame_hash);
                chip.insert(r.chip_hash);
                reads.insert(r.cpu[6]);
                busy += r.blit_state != 0;
            }
            EXPECT_GE(frames.size(), 2u);
            EXPECT_GT(chip.size(), 20u);
            EXPECT_GT(busy, 5u);
            EXPECT_GT(reads.size(), 3u) << "the values read, kept in D6";
        }
    }
}

// The wide programs take the interrupts of the sources the first generator never used: the
// CIAs' (their timers) and audio's. The interrupt log in chip RAM (0x800-0xFFF, pairs of
// VHPOSR and INTREQR) at the last report shows the requests that the handlers found.
TEST(ShortcutCompareGuest, WideProgramsTakeTheCiaAndAudioInterrupts)
{
    LogCapture log;
    uint16_t seen = 0;
    for (uint32_t seed : {SEED_OCS, SEED_ECS, SEED_AGA}) {
        script_program program = make_script_program(seed, STEPS, SCRIPT_WIDE);
        ASSERT_FALSE(program.rom.empty()) << "the script_runner image";
        script_run probe = run_script(program, GUEST_DEFAULT, false, FRAME_LIMIT);
        ASSERT_TRUE(probe.ended);
        script_run run = run_script(program, GUEST_DEFAULT, false, FRAME_LIMIT,
                                    static_cast<int>(probe.reports.size()) - 1);
        ASSERT_EQ(run.chip_at_capture.size(), 0x80000u);
        for (uint32_t a = 0x800; a < 0x1000; a += 4)
            seen |= get_be16(run.chip_at_capture.data() + a + 2);
    }
    EXPECT_NE(seen & 0x0008, 0) << "PORTS (CIA-A)";
    EXPECT_NE(seen & 0x2000, 0) << "EXTER (CIA-B)";
    EXPECT_NE(seen & 0x0780, 0) << "audio";
}

// Seeds at which the shortcuts once changed a result, each on the machine that showed it.
TEST(ShortcutCompareGuest, SeedsThatOnceDifferedAgree)
{
    LogCapture log;
    struct seed_case {
        uint32_t seed;
        int machine;
        const char *what;
        script_kind kind = SCRIPT_CLASSIC;
    };
    const seed_case cases[] = {
        // The 68020 leaves the blitter's colour clocks unstepped while it runs from ROM; its
        // next exception reads the ROM through the chip-bus model, which leaves the blitter's
        // colour clocks behind the clock from the cursor on: the blit ended among them, its
        // interrupt taken some 40 colour clocks late.
        {72, GUEST_020_CE, "the colour clocks behind the cursor count towards the deferral's bound"},
        // A register write of the 68020 took the sprite decisions past the colour clocks left
        // behind before they ran: the blitter found a sprite slot taken that it takes itself
        // when stepped at each colour clock.
        {103, GUEST_020_CE, "a custom register access runs the blitter's deferred colour clocks first"},
        // A BPLCON1 write after the fetch start, before plane 1's first words, left pixels
        // pending in the shifter; the bulk fetch that took the playfield's start output them,
        // where the per-cycle path drops them: one line drawn 4 pixels late.
        {9278, GUEST_DEFAULT, "the bulk fetch drops the pixels pending before the playfield's start"},
        {9278, GUEST_CE_BLITTER, "the bulk fetch drops the pixels pending before the playfield's start"},
        // DDFSTRT written at an odd colour clock for the next one while the copper waited on
        // the line: the copper's cycle there starts the fetch, but the waiting copper had
        // passed it, and the display's decision two colour clocks after the write refused the
        // start; the CPU then found the fetch's slots free.
        {9122, GUEST_CE, "a waiting copper's passed cycles decide before a later decision"},
        {9122, GUEST_CE_TIMED_BLIT, "a waiting copper's passed cycles decide before a later decision"},
        // A CPU write to BPL1DAT on a line fetching no plane started the playfield off the
        // shifter's 16-pixel phase; the fetch's end, reached lazily, counted the pixels still
        // pending among the flush's: the playfield ended 3 colour clocks late.
        {185, GUEST_CE, "the fetch end outputs the pending pixels before its flush", SCRIPT_WIDE},
        // The same on lines with no planes whose shift registers BPL1DAT writes loaded: a few
        // sprite pixels past the playfield's end shown or not.
        {76, GUEST_020_CE, "the fetch end outputs the pending pixels before its flush", SCRIPT_WIDE},
        {426, GUEST_CE, "the fetch end outputs the pending pixels before its flush", SCRIPT_WIDE},
        {279, GUEST_CE_TIMED_BLIT, "the fetch end outputs the pending pixels before its flush", SCRIPT_WIDE},
        // The copper wrote BPLCON0 with no planes, then 4 hires planes, in the middle of an
        // output word just after a bulk fetch: the bulk fetch had cleared the output word on
        // storing the last one, where the per-cycle path keeps its last 32 pixels, which the
        // planes not shifting showed.
        {3828, GUEST_CE, "the bulk fetch keeps the output word's last pixels", SCRIPT_WIDE},
    };
    for (const seed_case &c : cases) {
        SCOPED_TRACE(std::string("seed ") + std::to_string(c.seed) + ", machine " + guest_machine_name(c.machine) +
                     ": " + c.what);
        script_program program = make_script_program(c.seed, STEPS, c.kind);
        ASSERT_FALSE(program.rom.empty()) << "the script_runner image";
        script_run on = run_script(program, c.machine, false, FRAME_LIMIT);
        script_run off = run_script(program, c.machine, true, FRAME_LIMIT);
        ASSERT_TRUE(on.ended) << "hang " << on.hang << ", fault " << on.fault << ", reports " << on.reports.size();
        EXPECT_EQ(compare_script_runs(on, off), "");
    }
}

}   // namespace
