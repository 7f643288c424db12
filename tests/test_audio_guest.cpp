// Guest ROMs of our own that play sound, booted in the whole machine: a square wave captured
// through SDL's disk audio device has the programmed frequency and the stereo weights of the
// separation, and a program that counts audio interrupts sees them at the channel's pace.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio.h"
#include "byteorder.h"
#include "disk_audio.h"
#include "events.h"
#include "guest_boot.h"
#include "guest_machine.h"
#include "main.h"
#include "memory.h"
#include "options.h"
#include "rom_maker.h"
#include "sound-sdl/sound.h"
#include "support.h"

namespace {

constexpr uint64_t PAL_CCK_PER_SECOND = 3546895;

void boot(const std::string &name, const std::function<void(prefs_record &)> &configure,
          const std::function<void(int)> &before_memory = nullptr)
{
    boot_guest_rom(name, configure, before_memory);
}

// Quits the run once the guest has reported over the given emulated colour clocks; at_start
// runs at the first report, at_end when the quit is requested (chip RAM is still there).
std::function<void(cpu_regs *)> quit_after(uint64_t cck, std::function<void()> at_start = nullptr,
                                           std::function<void()> at_end = nullptr)
{
    struct progress {
        bool started = false, done = false;
        uint32_t last = 0;
        uint64_t elapsed = 0;
    };
    auto p = std::make_shared<progress>();
    return [=](cpu_regs *) {
        if (p->done)
            return;
        if (!p->started) {
            p->started = true;
            p->last = cycle_clock;
            if (at_start)
                at_start();
            return;
        }
        p->elapsed += cycle_clock - p->last;
        p->last = cycle_clock;
        if (p->elapsed >= cck * 512) {
            p->done = true;
            if (at_end)
                at_end();
            request_quit();
        }
    };
}

TEST(AudioGuest, ASquareWaveCapturedHasItsFrequencyAndTheStereoWeights)
{
    alarm(120);
    // Channel 0 alone, on the left: 100 x 63 x 2 = 12,600 before the stereo stage.
    const struct {
        int32_t separation;
        int32_t left, right;
    } cases[] = {{7, 12600 * 26 / 32, 12600 * 6 / 32}, {10, 12600 * 31 / 32, 12600 / 32}, {0, 12600, 0}};
    for (const auto &c : cases) {
        TempDir capture;
        const std::string path = capture.file("sound.raw");
        LogCapture log;
        guest_report = quit_after(PAL_CCK_PER_SECOND);
        boot("audio_square",
             [&](prefs_record &p) {
                 p.sound_output = 2;
                 p.sound_frequency = 44100;
                 p.sound_latency = 20;
                 p.sound_bits = 16;
                 p.sound_channels = 1;
                 p.sound_stereo_separation = c.separation;
                 p.sound_stereo_mixing_delay = 0;
                 p.gfx_vsync = 0;   // the fixed output rate
             },
             [&](int) { open_disk_audio(path); });
        close_disk_audio();
        const std::vector<int16_t> s = read_samples(path);
        // The paused device writes silence until the open has unpaused it. From the first
        // sound on, a tenth of a second (the first frames take the stage's weights at the
        // first frame end) is left out; about a second of the wave remains.
        const size_t frames = s.size() / 2;
        size_t first = 0;
        while (first < frames && s[2 * first] == 0)
            first++;
        first += 4410;
        ASSERT_GT(frames, first + 30000) << log.text();
        int32_t left_peak = 0, right_peak = 0;
        size_t first_rise = 0, last_rise = 0, rises = 0;
        for (size_t i = first; i < frames; i++) {
            const int32_t l = s[2 * i], r = s[2 * i + 1];
            left_peak = std::max(left_peak, std::abs(l));
            right_peak = std::max(right_peak, std::abs(r));
            if (l > 0 && s[2 * (i - 1)] <= 0) {
                if (rises == 0)
                    first_rise = i;
                last_rise = i;
                rises++;
            }
        }
        ASSERT_GT(rises, 100u) << c.separation;
        // The wave's period in output frames at 44,100 a second against 400 x 8 colour clocks.
        const double frequency = static_cast<double>(rises - 1) * 44100.0 / static_cast<double>(last_rise - first_rise);
        const double programmed = static_cast<double>(PAL_CCK_PER_SECOND) / (400.0 * 8.0);
        EXPECT_NEAR(frequency / programmed, 1.0, 0.01) << frequency << " Hz, separation " << c.separation;
        EXPECT_NEAR(left_peak, c.left, 1) << c.separation;
        EXPECT_NEAR(right_peak, c.right, 1) << c.separation;
    }
    alarm(0);
}

TEST(AudioGuest, AudioInterruptsComeAtTheChannelsPace)
{
    // Four words at period 443: an interrupt every 4 x 2 x 443 = 3,544 colour clocks, with or
    // without sample output.
    for (int32_t output : {1, 2, 3}) {
        LogCapture log;
        uint32_t first = 0, counted = 0;
        guest_report = quit_after(
            PAL_CCK_PER_SECOND, [&] { first = get_be32(mem.chip_ram + 0x100); },
            [&] { counted = get_be32(mem.chip_ram + 0x100) - first; });
        boot("audio_interrupts", [&](prefs_record &p) { p.sound_output = output; });
        EXPECT_NEAR(static_cast<double>(counted), static_cast<double>(PAL_CCK_PER_SECOND) / 3544.0, 1.5)
            << "sound output " << output;
    }
}

} // namespace
