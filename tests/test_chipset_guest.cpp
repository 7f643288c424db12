// Guest ROMs of our own booted in the whole machine: the chipset as a program sees it
// (vertical-blank interrupts per emulated second, the beam counter, RESET, level 6, the
// time-of-day trap, the ports interrupt of the host request pipe, copper lists that raise
// interrupts, jump, skip, end and stop, a bitplane display's plane pointer, blits and what
// waits for them) and the quit and reset requests at the frame end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include <sys/time.h>

#include "autoconf.h"
#include "bitplanes.h"
#include "guest_boot.h"
#include "guest_machine.h"
#include "copper.h"
#include "custom.h"
#include "line_handler.h"
#include "linerec.h"
#include "host_timer.h"
#include "main.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "rom_maker.h"
#include "savestate.h"
#include "support.h"
#include "traps.h"

namespace {

void boot(const std::string &name, const std::function<void(prefs_record &)> &configure)
{
    boot_guest_rom(name, configure);
}

uint32_t chip_long(uint32_t addr) { return get_be32(mem.chip_ram + addr); }

// Colour clocks from one VHPOSR value to a later one on a PAL line of 227.
int32_t distance(uint32_t from, uint32_t to)
{
    uint32_t lines = ((to >> 8) - (from >> 8)) & 0xFF;
    return static_cast<int32_t>(lines * 227 + (to & 0xFF)) - static_cast<int32_t>(from & 0xFF);
}

TEST(ChipsetGuest, VerticalBlankComesOncePerFrame)
{
    const struct {
        int ntsc;
        uint64_t cck_per_second;   // the colour clock of the standard
        uint32_t expect;
    } cases[] = {{0, 3546895, 50}, {1, 3579545, 60}};
    for (const auto &c : cases) {
        LogCapture log;
        bool started = false, done = false;
        uint32_t first = 0, last_clock = 0, counted = 0;
        uint64_t elapsed = 0;
        guest_report = [&](cpu_regs *) {
            if (done)
                return;
            if (!started) {
                started = true;
                first = chip_long(0x100);
                last_clock = cycle_clock;
                return;
            }
            elapsed += cycle_clock - last_clock;
            last_clock = cycle_clock;
            if (elapsed >= c.cck_per_second * 512) {
                counted = chip_long(0x100) - first;
                done = true;
                request_quit();
            }
        };
        boot("chipset_vblank", [&](prefs_record &p) { p.ntsc = c.ntsc; });
        EXPECT_TRUE(done) << log.text();
        EXPECT_EQ(counted, c.expect) << (c.ntsc ? "NTSC" : "PAL");
    }
}

TEST(ChipsetGuest, QuitTakesEffectAtTheNextFrameEnd)
{
    LogCapture log;
    uint32_t asked_at = 0, ended_at = 0, reports_after = 0;
    bool asked = false;
    guest_report = [&](cpu_regs *) {
        ended_at = cycle_clock;
        if (asked) {
            reports_after++;
        } else if (chip_long(0x100) == 3) {
            asked = true;
            asked_at = cycle_clock;
            request_quit();
        }
    };
    boot("chipset_vblank", [](prefs_record &) {});
    ASSERT_TRUE(asked);
    EXPECT_GT(reports_after, 0u) << "the run goes on until the frame end";
    EXPECT_LT(ended_at - asked_at, 312u * 227u * 512u);
    EXPECT_EQ(beam.vpos, 0u);
    EXPECT_EQ(emulator.emulator_exit_code, 0);
}

TEST(ChipsetGuest, ResetRequestRestartsTheMachineAndItRunsOn)
{
    LogCapture log;
    bool asked = false, restarted = false;
    uint32_t previous = 0;
    guest_report = [&](cpu_regs *) {
        uint32_t count = chip_long(0x100);
        if (!asked && count == 2) {
            asked = true;
            request_reset(0);
        }
        // The guest clears its counter when it starts again.
        if (asked && count < previous)
            restarted = true;
        if (restarted && count == 3)
            request_quit();
        previous = count;
    };
    boot("chipset_vblank", [](prefs_record &) {});
    EXPECT_TRUE(restarted);
    std::string text = log.text();
    size_t first = text.find("reset at ");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("reset at ", first + 1), std::string::npos) << text;
}

TEST(ChipsetGuest, VhposrAdvancesOneStepPerInstructionOfOneColourClock)
{
    LogCapture log;
    uint32_t d[4] = {0, 0, 0, 0};
    bool seen = false;
    guest_report = [&](cpu_regs *r) {
        for (int i = 0; i < 4; i++)
            d[i] = dreg(r, i) & 0xFFFF;
        seen = true;
        request_quit();
    };
    // cpu_speed 512: every instruction takes one colour clock.
    boot("chipset_vhposr", [](prefs_record &p) { p.cpu_speed = 512; });
    ASSERT_TRUE(seen);
    EXPECT_EQ(distance(d[0], d[1]), 21) << std::hex << d[0] << " " << d[1];
    EXPECT_EQ(distance(d[2], d[3]), 1002) << std::hex << d[2] << " " << d[3];
    EXPECT_NE(d[2] >> 8, d[3] >> 8) << "the loop crosses lines";
}

// The cycle-exact 68000 on the chip bus: a loop of 2,000 passes, each one chip RAM read
// (2 colour clocks) and 7 colour clocks of work from the ROM (the read's prefetch and DBF),
// takes 9 colour clocks a pass without DMA. With six lores planes the fetch from 0x38 to
// 0xD8 (160 of the line's 227 colour clocks) leaves the CPU only slots 0 and 4 of every 8, so
// there a pass is 12 colour clocks (the read at a free slot, the next one 9 later waits for
// the following free slot). Per line that is 160 / 12 + 67 / 9 = 20.78 passes instead of
// 227 / 9 = 25.22: the loop takes 1.214 times as long (measured: 1.200). The ends of the
// fetch on each line move a pass by a few colour clocks, hence the band; a CPU that never
// waits gives 1.0, one that got every other slot in the fetch 1.08.
TEST(ChipsetGuest, ACpuLoopSlowsByTheSlotsSixBitplanesTake)
{
    LogCapture log;
    uint32_t d[6] = {};
    bool seen = false;
    guest_report = [&](cpu_regs *r) {
        for (int i = 2; i < 6; i++)
            d[i] = dreg(r, i) & 0xFFFF;
        seen = true;
        request_quit();
    };
    boot("cpu_bus_slowdown", [](prefs_record &p) { set_68000_with_cycle_exact_blitter(p, true); });
    ASSERT_TRUE(seen) << log.text();
    const int32_t off = distance(d[2], d[3]), on = distance(d[4], d[5]);
    // Without DMA: 2,000 passes of 9 colour clocks; the last DBF falling through, the closing
    // VHPOSR read and the refresh slots at the start of the 80 lines crossed (a read that
    // meets one waits a colour clock) add a few dozen.
    EXPECT_GE(off, 18000) << std::hex << d[2] << " " << d[3];
    EXPECT_LE(off, 18100) << std::hex << d[2] << " " << d[3];
    const double ratio = static_cast<double>(on) / off;
    EXPECT_GT(ratio, 1.17) << on << " / " << off;
    EXPECT_LT(ratio, 1.25) << on << " / " << off;
}

TEST(ChipsetGuest, ResetInstructionAndLevelSix)
{
    LogCapture log;
    uint32_t after_reset[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    uint32_t copcon_after = 0xFFFF, level_d7 = 9, level_mask = 0;
    int reports = 0;
    guest_report = [&](cpu_regs *r) {
        reports++;
        if (reports == 1) {
            for (int i = 0; i < 3; i++)
                after_reset[i] = dreg(r, i) & 0xFFFF;
            copcon_after = cop_state.copcon;
        } else if (dreg(r, 0) == 2) {
            level_d7 = dreg(r, 7);
            level_mask = dreg(r, 6) & 0xFFFF;
            request_quit();
        }
    };
    boot("chipset_reset", [](prefs_record &) {});
    EXPECT_EQ(after_reset[0], 0u) << "DMACON";
    EXPECT_EQ(after_reset[1], 0u) << "INTENA";
    EXPECT_EQ(after_reset[2], 0x0014u) << "INTREQ is kept";
    EXPECT_EQ(copcon_after, 0u);
    EXPECT_EQ(level_d7, 0u) << "taken before the next instruction";
    EXPECT_EQ(level_mask, 6u);
}

TEST(ChipsetGuest, TimeOfDayTrapGivesTheHostTime)
{
    LogCapture log;
    uint32_t first = 9, alive = 0, secs = 0, usecs = 0;
    struct timeval before, after;
    gettimeofday(&before, nullptr);
    guest_report = [&](cpu_regs *r) {
        first = dreg(r, 2);
        alive = dreg(r, 1);
        secs = chip_long(0x200);
        usecs = chip_long(0x204);
        gettimeofday(&after, nullptr);
        request_quit();
    };
    boot("chipset_tod", [](prefs_record &) {});
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(alive, 10u);
    EXPECT_GE(secs, static_cast<uint32_t>(before.tv_sec - 252460800));
    EXPECT_LE(secs, static_cast<uint32_t>(after.tv_sec - 252460800));
    EXPECT_LT(usecs, 1000000u);
}

TEST(ChipsetGuest, CopperWaitThenMoveToIntreqInterruptsOnTheLineWaitedFor)
{
    LogCapture log;
    uint32_t count = 0, table[8] = {};
    guest_report = [&](cpu_regs *) {
        count = chip_long(0x100);
        for (uint32_t i = 0; i < 8; i++)
            table[i] = chip_long(0x400 + 4 * i);
        request_quit();
    };
    boot("copper_intreq", [](prefs_record &) {});
    ASSERT_EQ(count, 8u) << log.text();
    // The WAIT at position 0x30 is satisfied at 0x2E, the MOVE is fetched at 0x30 and 0x32
    // and INTREQ written at 0x36; the interrupt is taken 4 colour clocks later at the
    // earliest, and the handler's first instruction follows the exception entry.
    for (uint32_t i = 0; i < 8; i++) {
        uint32_t line = ((table[i] >> 16) & 1) << 8 | ((table[i] >> 8) & 0xFF);
        uint32_t h = table[i] & 0xFF;
        EXPECT_TRUE(line == 0x60 || line == 0x90) << "interrupt " << i << " on line 0x" << std::hex << line;
        if (i > 0) {
            EXPECT_NE(line & 0xFF, (table[i - 1] >> 8) & 0xFF) << "the two waits alternate, interrupt " << i;
        }
        EXPECT_GE(h, 0x3Au) << "interrupt " << i;
        EXPECT_LE(h, 0x70u) << "interrupt " << i;
    }
}

TEST(ChipsetGuest, BlitsCopyClearInterruptAndHoldTheCopperAndTheCpu)
{
    LogCapture log;
    bool reported = false;
    std::vector<uint16_t> copied, cleared;
    uint32_t blit_irqs = 0, coper_irqs = 0, start_pos = 0, coper_pos = 0;
    uint16_t busy_at_start = 0, after = 0, after_clear = 0, under_bltpri = 0, at_coper = 0;
    guest_report = [&](cpu_regs *) {
        reported = true;
        for (uint32_t i = 0; i < 8 * 16; i++)
            copied.push_back(get_be16(mem.chip_ram + 0x3000 + 2 * i));
        for (uint32_t i = 0; i < 9; i++)
            cleared.push_back(get_be16(mem.chip_ram + 0x3800 + 2 * i));
        blit_irqs = chip_long(0x104);
        coper_irqs = chip_long(0x120);
        busy_at_start = get_be16(mem.chip_ram + 0x110);
        after = get_be16(mem.chip_ram + 0x112);
        after_clear = get_be16(mem.chip_ram + 0x114);
        under_bltpri = get_be16(mem.chip_ram + 0x116);
        at_coper = get_be16(mem.chip_ram + 0x118);
        start_pos = chip_long(0x130);
        coper_pos = chip_long(0x134);
        request_quit();
    };
    boot("blitter_rom", [](prefs_record &) {});
    ASSERT_TRUE(reported) << log.text();
    for (uint32_t i = 0; i < copied.size(); i++)
        ASSERT_EQ(copied[i], static_cast<uint16_t>(0x1234 + 0x0357 * i)) << "word " << i;
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(cleared[i], 0) << "word " << i;
    EXPECT_EQ(cleared[8], 0xFFFF) << "the word after the cleared ones keeps its preset";
    EXPECT_TRUE(busy_at_start & DMAF_BBUSY) << "BBUSY while the blit runs";
    EXPECT_FALSE(after & (DMAF_BBUSY | DMAF_BZERO)) << std::hex << after;
    EXPECT_EQ(after_clear & (DMAF_BBUSY | DMAF_BZERO), DMAF_BZERO) << "an all-zero result sets BZERO";
    EXPECT_FALSE(under_bltpri & DMAF_BBUSY) << "under BLTPRI the CPU runs again only after the blit";
    EXPECT_EQ(blit_irqs, 4u);
    EXPECT_GE(coper_irqs, 1u);
    EXPECT_FALSE(at_coper & DMAF_BBUSY) << "the copper went on after the blit";
    // A 64 x 64 A-D blit lasts 8192 colour clocks, about 36 lines: the copper, started just
    // after the blit, waited for it.
    auto clocks = [](uint32_t pos) { return (((pos >> 16) & 1) << 8 | ((pos >> 8) & 0xFF)) * 227 + (pos & 0xFF); };
    EXPECT_GE(clocks(coper_pos) - clocks(start_pos), 8000u) << std::hex << start_pos << " " << coper_pos;
}

TEST(ChipsetGuest, CopperListsJumpSkipEndAndStop)
{
    LogCapture log;
    struct seen {
        uint32_t markers = 0xFFFF, marker_line = 0xFFFF, dsksync = 0, state = 99, active = 9;
    } by_scenario[7];
    bool done = false;
    guest_report = [&](cpu_regs *r) {
        uint32_t n = dreg(r, 0);
        if (n == 0 || n > 6) {
            done = n == 0;
            request_quit();
            return;
        }
        by_scenario[n] = {dreg(r, 1) & 0xFF, dreg(r, 2) & 0xFFFF, custom_shadow_word(0x07E), cop_state.state,
                          cop_state.copper_active};
    };
    boot("copper_flow", [](prefs_record &) {});
    ASSERT_TRUE(done) << log.text();
    const struct {
        const char *what;
        uint32_t markers, marker_line, dsksync;
    } expect[] = {
        {"", 0, 0, 0},
        {"COPJMP2 runs the second list; the MOVE after the jump is not run", 0x03, 0, 0x4489},
        {"a satisfied SKIP skips a MOVE but not a WAIT; an unsatisfied one skips nothing", 0x18, 0x40, 0x4489},
        {"nothing after the end of the list", 0x20, 0, 0x4489},
        {"COPCON 0: DSKSYNC is protected, the copper stops without writing it", 0x01, 0, 0x4489},
        {"COPCON 2: DSKSYNC is written and the list goes on", 0x03, 0, 0x1234},
        {"COPCON 2 without AGA: STRLONG stays protected", 0x01, 0, 0x1234},
    };
    for (int n = 1; n <= 6; n++) {
        EXPECT_EQ(by_scenario[n].markers, expect[n].markers) << expect[n].what;
        EXPECT_EQ(by_scenario[n].marker_line, expect[n].marker_line) << expect[n].what;
        EXPECT_EQ(by_scenario[n].dsksync, expect[n].dsksync) << expect[n].what;
        EXPECT_EQ(by_scenario[n].state, static_cast<uint32_t>(COP_stop)) << expect[n].what;
        EXPECT_EQ(by_scenario[n].active, 0u) << expect[n].what;
    }
    EXPECT_NE(log.text().find("Program uses Copper SKIP instruction.\n"), std::string::npos);
}

TEST(ChipsetGuest, PortsInterruptAndStatusByteFollowTheRequestPipe)
{
    LogCapture log;
    uint32_t pending_status = 9, drained_status = 9, interrupts = 0;
    int stage = 0;
    guest_report = [&](cpu_regs *r) {
        switch (dreg(r, 0)) {
        case 1:
            stage = 1;
            traps.guest_call_pipe_pending = 1;
            break;
        case 2:
            pending_status = dreg(r, 2);
            traps.guest_call_pipe_pending = 0;
            break;
        case 3:
            drained_status = dreg(r, 2);
            interrupts = dreg(r, 3) & 0xFFFF;
            request_quit();
            break;
        default: break;
        }
    };
    boot("chipset_pipe", [](prefs_record &) {});
    traps.guest_call_pipe_pending = 0;
    EXPECT_EQ(stage, 1);
    EXPECT_EQ(pending_status, 1u) << "the status byte shows the waiting requests";
    EXPECT_EQ(drained_status, 0u) << "and is cleared once the pipe has drained";
    EXPECT_EQ(interrupts, 1u) << "no ports interrupt once the pipe is empty";
}

// A one-plane lores display set up by the program, its plane pointer set by the copper at the
// top of every frame: below the window the pointer has moved on by each line's 20 words and
// the modulo, for the window's 256 lines, and the last line with a playfield is the window's
// last.
TEST(ChipsetGuest, CopperSetPlanePointerAdvancesByTheFetchedWordsAndModulo)
{
    LogCapture log;
    bool reported = false;
    uint32_t pointer = 0, at_line = 0;
    int32_t last_playfield_line = -1;
    guest_report = [&](cpu_regs *) {
        reported = true;
        pointer = bpl.bplpt[0];
        at_line = beam.vpos;
        last_playfield_line = line_records.frame_last_bitplane_line;
        request_quit();
    };
    boot("bitplane_pointers", [](prefs_record &) {});
    ASSERT_TRUE(reported) << log.text();
    EXPECT_GE(at_line, 0x130u);
    EXPECT_EQ(pointer, 0x20000u + 256 * (40 + 8));
    EXPECT_EQ(last_playfield_line, 0x12B);
}

// Sprites placed to overlap over a dual-playfield display, one arrangement a frame, with
// every collision kind checked: the program's CLXDAT reads show sprites 0 and 2 colliding (bit
// 9), sprites 1 and 2 only once CLXCON bit 12 lets sprite 1 take part, sprites 0 and 1 (one
// pair) never, sprite 0 over the set plane of playfield 1 (bit 1), and with no plane enabled
// every playfield line reporting both sprite-playfield bits and the playfield bit.
TEST(ChipsetGuest, OverlappingSpritesSetTheirCollisionBits)
{
    LogCapture log;
    bool reported = false;
    uint16_t got[6] = {};
    guest_report = [&](cpu_regs *) {
        if (reported)
            return;
        reported = true;
        for (int i = 0; i < 6; i++)
            got[i] = get_be16(mem.chip_ram + 0x200 + 2 * i);
        request_quit();
    };
    boot("sprite_collisions", [](prefs_record &p) { p.collision_level = 3; });
    ASSERT_TRUE(reported) << log.text();
    const uint16_t expect[6] = {0x8200, 0x8000, 0x8200, 0x8000, 0x8002, 0x81FF};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(got[i], expect[i]) << "arrangement " << i;
}

}   // namespace
