// The host drivers' records. Without host drivers the core runs on the records' defaults: a
// machine runs its frames and performs the window's special events without a host screen,
// sound device or input devices, and the start-up runs headless to its end. The SDL host
// fills in every entry of every record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "byteorder.h"
#include "guest_boot.h"
#include "host_drivers.h"
#include "inputdevice.h"
#include "log.h"
#include "main.h"
#include "memory.h"
#include "missing.h"
#include "options.h"
#include "picasso96.h"
#include "support.h"

namespace {

// The entries of a record of function pointers, as addresses.
template <class Record> std::vector<uintptr_t> entries_of(const Record &r)
{
    static_assert(sizeof(Record) % sizeof(uintptr_t) == 0);
    std::vector<uintptr_t> v(sizeof(Record) / sizeof(uintptr_t));
    std::memcpy(v.data(), &r, sizeof(Record));
    return v;
}

struct installed_entries {
    std::vector<uintptr_t> graphics, sound, input;
    const input_driver *joystick, *mouse, *keyboard;
    const rtg_host_ops *card;
};

installed_entries current_entries()
{
    return {entries_of(host_graphics), entries_of(host_sound), entries_of(host_input),
            input_drivers.host_joystick_driver,      input_drivers.host_mouse_driver,      input_drivers.host_keyboard_driver, rtg_ops};
}

} // namespace

TEST(HostDrivers, TheSdlHostFillsEveryEntryAndTheDefaultsLeaveNoneEmpty)
{
    host_drivers_reset();
    const installed_entries none = current_entries();
    host_install_drivers();
    const installed_entries sdl = current_entries();

    const struct {
        const char *what;
        const std::vector<uintptr_t> &defaults, &installed;
    } records[] = {{"graphics", none.graphics, sdl.graphics},
                   {"sound", none.sound, sdl.sound},
                   {"input", none.input, sdl.input}};
    for (const auto &r : records) {
        ASSERT_EQ(r.defaults.size(), r.installed.size());
        for (size_t i = 0; i < r.defaults.size(); i++) {
            EXPECT_NE(r.defaults[i], 0u) << r.what << " default entry " << i;
            EXPECT_NE(r.installed[i], 0u) << r.what << " entry " << i;
            EXPECT_NE(r.installed[i], r.defaults[i]) << r.what << " entry " << i << " kept its default";
        }
    }
    for (const input_driver *d : {none.joystick, none.mouse, none.keyboard}) {
        EXPECT_EQ(d, &no_input_driver);
        for (uintptr_t e : entries_of(*d))
            EXPECT_NE(e, 0u) << "an entry of the driver without devices is empty";
    }
    EXPECT_NE(sdl.joystick, &no_input_driver);
    EXPECT_NE(sdl.mouse, &no_input_driver);
    EXPECT_NE(sdl.keyboard, &no_input_driver);
    EXPECT_NE(sdl.joystick, sdl.mouse);
    for (uintptr_t e : entries_of(no_rtg_ops))
        EXPECT_NE(e, 0u) << "an entry of the card's table without a screen is empty";
    EXPECT_EQ(none.card, &no_rtg_ops);
    EXPECT_NE(sdl.card, &no_rtg_ops);
}

// The window's special events (screenshot, full screen, volume, mouse grab, warp on and off)
// reach the host drivers only; without them nothing happens and the machine runs on.
TEST(HostDrivers, WithoutDriversTheMachineRunsItsFramesAndTheWindowEventsDoNothing)
{
    host_drivers_reset();
    LogCapture log;
    int reports = 0;
    bool done = false;
    uint32_t first = 0, counted = 0;
    guest_report = [&](cpu_regs *) {
        if (done)
            return;
        const uint32_t count = get_be32(mem.chip_ram + 0x100);
        if (reports++ == 0) {
            first = count;
            for (int code : {0x201, 0x20b, 0x212, 0x213, 0x214, 0x22e, 0x20f})
                input_set_special_event(code, 1);
            return;
        }
        if (count - first == 3)
            input_set_special_event(0x20f, 1);
        counted = count - first;
        if (counted >= 20) {
            done = true;
            request_quit();
        }
    };
    boot_guest_rom("chipset_vblank", [](prefs_record &p) { p.sound_output = 3; });
    guest_report = nullptr;
    host_install_drivers();
    EXPECT_TRUE(done) << log.text();
    EXPECT_GE(counted, 20u);
    EXPECT_EQ(log.text().find("Screenshot"), std::string::npos) << log.text();
}

// The start-up of the kyt program without host drivers: no host screen is probed or opened,
// the sound is turned off as when the host has no sound device, and the pass ends as without
// a Kickstart image.
TEST(HostDriversDeathTest, WithoutDriversTheStartUpRunsHeadlessToItsEnd)
{
    TempDir dir;
    const std::string log_path = dir.file("run.log");
    char arg0[] = "kyt";
    char *argv[] = {arg0, nullptr};
    EXPECT_EXIT(
        {
            if (chdir(dir.path()) != 0)
                std::exit(99);
            log_set_file(log_path.c_str());
            host_drivers_reset();
            emulator_main(1, argv);
            log_set_file(nullptr);
            std::exit(emulator.emulator_exit_code);
        },
        testing::ExitedWithCode(EXIT_FAILURE_RUN), "");
    std::ifstream in(log_path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Sound driver unavailable: Sound output disabled\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Failed to load Kickstart image 'kick.rom'"), std::string::npos) << text;
    EXPECT_EQ(text.find("SDLGFX"), std::string::npos) << text;
}
