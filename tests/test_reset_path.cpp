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

}   // namespace
