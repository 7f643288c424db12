// Guest ROMs of our own booted in the whole machine: the overlay switch, a one-shot timer
// against the beam, the time-of-day alarm interrupt, keyboard bytes through CIA-A and the
// clock's battery memory across runs and a crash.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "autoconf.h"
#include "byteorder.h"
#include "cia.h"
#include "guest_boot.h"
#include "guest_machine.h"
#include "keybuf.h"
#include "line_handler.h"
#include "main.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "rom_maker.h"
#include "rtc.h"
#include "support.h"

namespace {

void boot(const std::string &name, const std::function<void(prefs_record &)> &configure,
          const std::function<void(int)> &before_memory = nullptr)
{
    boot_guest_rom(name, configure, before_memory);
}

// Colour clocks from one VHPOSR value to a later one less than 256 lines on (PAL lines).
int beam_distance(uint32_t from, uint32_t to)
{
    int lines = static_cast<int>(((to >> 8) - (from >> 8)) & 0xFF);
    return lines * 227 + static_cast<int>(to & 0xFF) - static_cast<int>(from & 0xFF);
}

TEST(CiaGuest, ClearingTheOverlayShowsChipRamAtZero)
{
    LogCapture log;
    uint32_t d[4] = {};
    guest_report = [&](cpu_regs *r) {
        for (int i = 0; i < 4; i++)
            d[i] = dreg(r, i);
        request_quit();
    };
    boot("cia_overlay", [](prefs_record &) {});
    std::vector<uint8_t> rom = guest_rom_image("cia_overlay");
    EXPECT_EQ(d[0], 0x00007000u) << "the ROM at 0 while the overlay is on";
    EXPECT_EQ(d[1], get_be32(rom.data() + 0x10)) << "a write under the overlay goes nowhere";
    EXPECT_EQ(d[2], 0x00000000u) << "chip RAM at 0";
    EXPECT_EQ(d[3], 0x12345678u);
}

TEST(CiaGuest, OneShotTimerTakesLatchPlusOneTicks)
{
    LogCapture log;
    uint32_t before = 0, after = 0, icr = 0, cra = 0xFF;
    bool reported = false;
    guest_report = [&](cpu_regs *r) {
        before = dreg(r, 0) & 0xFFFF;
        after = dreg(r, 1) & 0xFFFF;
        icr = dreg(r, 2) & 0xFF;
        cra = dreg(r, 3) & 0xFF;
        reported = true;
        request_quit();
    };
    boot("cia_oneshot", [](prefs_record &) {});
    ASSERT_TRUE(reported) << log.text();
    EXPECT_EQ(icr & 0x01, 0x01u);
    EXPECT_EQ(cra & 0x01, 0x00u) << "the one-shot timer stopped";
    // 1001 E-clock ticks of 5 colour clocks, less the part of a tick begun before the start,
    // plus the starting write, one pass of the polling loop (an E-clock-synchronised ICR read,
    // BTST and BEQ: up to 25 colour clocks) and the second VHPOSR read.
    int cck = beam_distance(before, after);
    EXPECT_GE(cck, 1001 * 5 - 5);
    EXPECT_LE(cck, 1001 * 5 + 60);
}

TEST(CiaGuest, TimeOfDayAlarmRaisesItsInterrupt)
{
    const struct {
        int ntsc;
    } cases[] = {{0}, {1}};
    for (const auto &c : cases) {
        LogCapture log;
        uint32_t icr = 0, tod = 0, frames = 0;
        bool reported = false;
        guest_report = [&](cpu_regs *r) {
            icr = dreg(r, 0) & 0xFF;
            tod = dreg(r, 1);
            frames = dreg(r, 2);
            reported = true;
            request_quit();
        };
        boot("cia_tod_alarm", [&](prefs_record &p) { p.ntsc = c.ntsc; });
        ASSERT_TRUE(reported) << log.text();
        EXPECT_EQ(icr, 0x84u);
        EXPECT_EQ(tod, 3u);
        // CIA-A's counter steps once a frame (312 PAL, 262 NTSC lines).
        EXPECT_GE(frames, 2u);
        EXPECT_LE(frames, 3u);
    }
}

TEST(CiaGuest, KeyboardCodeFollowsThePowerUpCodes)
{
    LogCapture log;
    std::vector<uint32_t> bytes_seen, beam;
    guest_report = [&](cpu_regs *r) {
        bytes_seen.push_back(cias.cia[CIA_A].sdr & 0xFF);
        beam.push_back(dreg(r, 1) & 0xFFFF);
        dreg(r, 2) = 1;   // the program reads the SDR: the handshake
        if (bytes_seen.size() == 4)
            request_quit();
    };
    keybuf_reset();
    keybuf_put(0x45 << 1);         // Escape pressed
    keybuf_put(0x45 << 1 | 1);     // and released
    boot("cia_keyboard", [](prefs_record &) {});
    ASSERT_EQ(bytes_seen.size(), 4u) << log.text();
    EXPECT_EQ(bytes_seen[0], 0x04u);
    EXPECT_EQ(bytes_seen[1], 0x02u);
    EXPECT_EQ(bytes_seen[2], 0x75u);   // the complement of 0x8A
    EXPECT_EQ(bytes_seen[3], 0x74u);
    // 16 lines apart, then the handshake (the handler's SDR read) lets the next key follow
    // at the second 16-line step.
    const int gaps[] = {16, 16, 32};
    for (int i = 0; i < 3; i++) {
        int lines = (beam_distance(beam[i], beam[i + 1]) + 113) / 227;
        EXPECT_EQ(lines, gaps[i]) << "gap " << i;
    }
}

// The battery memory needs a 256 KB extended ROM; the flash file holds it between runs. The
// extended ROM is also mapped over the emulated ROM area at 0xF00000, so it carries the report
// trap's stub at 0xF0FF00 itself.
struct BatteryRun {
    uint32_t first = 0, second = 0;
    int reports = 0;
};

void run_battery_rom(const std::string &ext, const std::string &flash, BatteryRun &run, bool crash)
{
    rtc_forget_battery_memory();   // as at program start
    guest_report = [&run, crash](cpu_regs *r) {
        run.reports++;
        if (dreg(r, 1) == 1) {
            run.first = dreg(r, 0);
            return;
        }
        run.second = dreg(r, 0);
        if (crash)
            std::raise(SIGKILL);   // nothing after this point runs: no clean-up, no flush
        request_quit();
    };
    boot(
        "rtc_battery",
        [&](prefs_record &p) {
            std::snprintf(p.kickstart_ext_rom_file, sizeof p.kickstart_ext_rom_file, "%s", ext.c_str());
            std::snprintf(p.flash_file, sizeof p.flash_file, "%s", flash.c_str());
        },
        [&](int trap) {
            bytes image(262144, 0);
            image[0xFF00] = static_cast<uint8_t>((RTAREA_TRAP_OPCODE + trap) >> 8);
            image[0xFF01] = static_cast<uint8_t>(RTAREA_TRAP_OPCODE + trap);
            image[0xFF02] = RTAREA_RTS_OPCODE >> 8;
            image[0xFF03] = RTAREA_RTS_OPCODE & 0xFF;
            write_plain(ext, image);
        });
}

TEST(CiaGuest, BatteryMemorySurvivesRunsAndACrash)
{
    TempDir dir;
    std::string ext = dir.file("ext.rom"), flash = dir.file("kyt.nvr");
    bytes nvr(2048, 0);
    nvr[3] = 0x40;
    write_plain(flash, nvr);

    LogCapture log;
    BatteryRun first;
    run_battery_rom(ext, flash, first, false);
    ASSERT_EQ(first.reports, 2) << log.text();
    EXPECT_EQ(first.first, 0x00000040u);
    EXPECT_EQ(first.second, 0x11223341u);

    // A run that dies right after its writes loses none of them.
    EXPECT_EXIT(
        {
            BatteryRun crashed;
            run_battery_rom(ext, flash, crashed, true);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    bytes after_crash = read_all(flash);
    ASSERT_EQ(after_crash.size(), 2048u);
    EXPECT_EQ(after_crash[3], 0x42);

    BatteryRun next;
    run_battery_rom(ext, flash, next, false);
    EXPECT_EQ(next.first, 0x11223342u);
    EXPECT_EQ(next.second, 0x11223343u);
    EXPECT_EQ(read_all(flash).size(), 2048u);
}

} // namespace
