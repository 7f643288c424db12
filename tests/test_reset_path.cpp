// The reset path against hostile guests: a guest whose PC and vectors all lie in CIA space
// resets the machine over and over (the bus errors' own reset), and kyt keeps answering the
// break key, with CIA-B's timer running too; a reset taken while the PC runs in the extended
// ROM, or in memory the reset's new map leaves out, starts the ROM's reset code without a
// fault.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "chipset.h"
#include "drawing.h"
#include "guest_boot.h"
#include "guest_machine.h"
#include "kyt_run.h"
#include "newcpu.h"
#include "options.h"
#include "rom_maker.h"
#include "run_requests.h"
#include "support.h"

namespace {

struct fast_cpu {
    const char *name;
    std::vector<std::string> settings;   // kyt's "-s" settings
};

const fast_cpu fast_cpus[] = {
    {"fast 68000", {"cpu_type=68000", "cpu_compatible=no"}},
    {"fast 68020", {"cpu_type=68020", "cpu_compatible=no"}},
};

// The guest's first 80 frames take the event clock past 2^31 units; the two seconds after
// its first fault go through many resets of its own. The break key then ends kyt normally
// at once.
TEST(ResetPath, GuestInCiaSpaceLeavesKytAnsweringTheBreakKey)
{
    for (const char *rom : {"cia_space_pc", "cia_space_timer"}) {
        for (const fast_cpu &cpu : fast_cpus) {
            SCOPED_TRACE(std::string(rom) + " on the " + cpu.name);
            std::vector<uint8_t> image = guest_rom_image(rom);
            ASSERT_FALSE(image.empty()) << rom;
            std::vector<std::string> args = {"-r", "kick.rom", "-s", "use_gui=no"};
            for (const std::string &s : cpu.settings) {
                args.push_back("-s");
                args.push_back(s);
            }
            KytProcess kyt(args, {{"kick.rom", std::string(image.begin(), image.end())}}, {}, 20);
            ASSERT_TRUE(kyt.started());
            ASSERT_TRUE(kyt.wait_for_log("terribly stupid")) << kyt.log();
            std::this_thread::sleep_for(std::chrono::seconds(2));
            auto asked = std::chrono::steady_clock::now();
            kyt.send_signal(SIGINT);
            EXPECT_EQ(kyt.wait(), 0) << kyt.log().substr(kyt.log().size() > 4000 ? kyt.log().size() - 4000 : 0);
            std::chrono::duration<double> took = std::chrono::steady_clock::now() - asked;
            EXPECT_LT(took.count(), 1.0);
            EXPECT_EQ(kyt.log().find("Assertion failed"), std::string::npos);
            EXPECT_NE(kyt.log().find("reset at "), std::string::npos) << "the guest reset the machine";
        }
    }
}

// Where the first start of reset_pc goes: the extended ROM's loop, or the loop copied into
// slow RAM, which the reset's configuration change then removes.
struct reset_place {
    const char *name;
    uint32_t loop, copy_to;
    bool remove_slow_ram;
};

TEST(ResetPath, ResetAwayFromTheMapStartsTheRomsResetCode)
{
    const reset_place places[] = {
        {"extended ROM", 0xE00010, 0, false},
        {"memory the reset unmaps", 0xC00010, 0xC00010, true},
    };
    struct cpu_setup {
        const char *name;
        int32_t type;
        bool compatible;
    };
    const cpu_setup cpus[] = {{"fast 68000", 0, false}, {"68020", 2, true}, {"fast 68020", 2, false}};
    TempDir dir;
    std::string ext = dir.file("ext.rom");
    bytes ext_image = read_all(std::string(ORVO_GUEST_DIR) + "/ext_rom_loop.bin");
    ASSERT_FALSE(ext_image.empty());
    ext_image.resize(524288, 0);
    write_plain(ext, ext_image);

    for (const reset_place &place : places) {
        for (const cpu_setup &cpu : cpus) {
            SCOPED_TRACE(std::string(place.name) + " on the " + cpu.name);
            LogCapture log;
            int starts = 0, first_starts = 0;
            bool looped = false, faulted = false;
            guest_report = [&](cpu_regs *r) {
                if (static_cast<int32_t>(dreg(r, 0)) == -2) {
                    faulted = true;
                    request_quit();
                    return;
                }
                if (static_cast<int32_t>(dreg(r, 0)) == -1) {
                    looped = true;
                    if (place.remove_slow_ram)
                        pending_prefs.bogomem_size = 0;
                    // Taken at the frame end, with the PC in the loop.
                    request_reset(0);
                    return;
                }
                starts = static_cast<int>(dreg(r, 0));
                // A start from a cleared chip RAM again means a hard reset came between.
                if (starts == 1 && ++first_starts == 1) {
                    areg(r, 0) = place.loop;
                    areg(r, 1) = place.copy_to;
                } else {
                    request_quit();
                }
            };
            boot_guest_rom("reset_pc", [&](prefs_record &p) {
                p.cpu_type = cpu.type;
                p.cpu_compatible = cpu.compatible;
                p.bogomem_size = 0x80000;
                std::snprintf(p.kickstart_ext_rom_file, sizeof p.kickstart_ext_rom_file, "%s", ext.c_str());
            });
            std::string text = log.text();
            EXPECT_TRUE(looped) << text;
            EXPECT_FALSE(faulted) << "an exception was taken\n" << text;
            EXPECT_EQ(starts, 2) << "the ROM's reset code ran\n" << text;
            EXPECT_EQ(first_starts, 1) << "no second reset\n" << text;
            EXPECT_EQ(text.find("Exception "), std::string::npos) << text;
            if (!place.remove_slow_ram) {
                EXPECT_EQ(text.find("terribly stupid"), std::string::npos) << text;
            }
        }
    }
}

// The chaos guest on every chipset and CPU set-up for 1,500 frames (30 s of guest time) with
// a host reset every 50 frames (every second): the machine runs on to the quit. A long check
// for the sanitizer build, run by name:
//   test_reset_path --gtest_also_run_disabled_tests --gtest_filter='*Chaos*'
struct chaos_setup {
    uint32_t chipset;
    int32_t cpu_type;
    bool compatible, cycle_exact;
};

class ChaosGuest : public ::testing::TestWithParam<chaos_setup> {};

uint32_t chaos_frames;
int (*chaos_display_lock)(host_display_record *);
int chaos_frame(host_display_record *display)
{
    chaos_frames++;
    if (chaos_frames % 50 == 0)
        request_reset(0);
    if (chaos_frames >= 1500)
        request_quit();
    return chaos_display_lock(display);
}

TEST_P(ChaosGuest, DISABLED_RunsOnWithAHostResetEverySecond)
{
    const chaos_setup setup = GetParam();
    LogCapture log;
    chaos_frames = 0;
    guest_report = [](cpu_regs *) {};
    boot_guest_rom(
        "chaos",
        [&](prefs_record &p) {
            p.chipset = setup.chipset;
            p.cpu_type = setup.cpu_type;
            p.cpu_compatible = setup.compatible;
            p.cpu_cycle_exact = p.blitter_cycle_exact = setup.cycle_exact;
        },
        [](int) {
            drawing_setup();
            chaos_display_lock = host_display.lock_display;
            host_display.lock_display = chaos_frame;
        });
    host_display.lock_display = chaos_display_lock;
    EXPECT_GE(chaos_frames, 1500u);
}

std::vector<chaos_setup> chaos_setups()
{
    std::vector<chaos_setup> all;
    for (uint32_t chipset : {0u, CHIPSET_ECS_AGNUS, CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE, CHIPSET_AGA | CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE}) {
        for (int32_t cpu : {0, 2}) {
            all.push_back({chipset, cpu, false, false});
            all.push_back({chipset, cpu, true, false});
            all.push_back({chipset, cpu, true, true});
        }
    }
    return all;
}

// A set-up's name: the chipset, the CPU and its model ("AGA_68020_cycle_exact").
std::string chaos_setup_name(const ::testing::TestParamInfo<chaos_setup> &info)
{
    const chaos_setup &s = info.param;
    const char *chipset = s.chipset & CHIPSET_AGA                ? "AGA"
                          : s.chipset & CHIPSET_ECS_DENISE       ? "ECS"
                          : s.chipset & CHIPSET_ECS_AGNUS        ? "ECS_Agnus"
                                                                 : "OCS";
    const char *model = s.cycle_exact ? "cycle_exact" : s.compatible ? "compatible" : "fast";
    return std::string(chipset) + (s.cpu_type == 0 ? "_68000_" : "_68020_") + model;
}

INSTANTIATE_TEST_SUITE_P(Setups, ChaosGuest, ::testing::ValuesIn(chaos_setups()), chaos_setup_name);

}   // namespace
