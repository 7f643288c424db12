// The SDL sound driver with SDL's dummy audio device: the probe, opening and closing, the
// buffer hand-over, pause and resume, failed opens and the sample interval. Every test runs
// under an alarm, so a hang fails it instead of holding up the suite.
#include <gtest/gtest.h>

#include <SDL.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "audio.h"
#include "line_handler.h"
#include "options.h"
#include "sound-sdl/sound.h"
#include "support.h"

namespace {

// The threads of this process.
int thread_count()
{
    DIR *d = opendir("/proc/self/task");
    if (d == nullptr)
        return -1;
    int n = 0;
    while (dirent *e = readdir(d))
        n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

// The process's thread count once it has come down to expected, or after two seconds: a
// joined thread is still listed until the kernel has finished its exit, which on a busy
// machine can take a while after the join returned.
int thread_count_settled(int expected)
{
    int n = thread_count();
    for (int i = 0; i < 200 && n > expected; i++) {
        SDL_Delay(10);
        n = thread_count();
    }
    return n;
}

class SoundDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        alarm(60);
        std::memset(static_cast<void *>(&current_prefs), 0, sizeof current_prefs);
        current_prefs.sound_output = 2;
        current_prefs.sound_frequency = 44100;
        current_prefs.sound_latency = 10;
        current_prefs.sound_bits = 16;
        current_prefs.sound_channels = 1;
        beam.vblank_hz = 50;
        threads_before_ = thread_count_settled(1);   // a thread of the test before may still be ending
    }
    void TearDown() override
    {
        audio_close();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        alarm(0);
    }
    // Fills the sound buffer the way the mixers do and hands it over.
    static void submit_fills(int n)
    {
        for (int i = 0; i < n; i++)
            audio_submit_buffer();
    }
    int threads_before_ = 0;
    LogCapture log_;
};

TEST_F(SoundDriver, OpenReportsTheDeviceAndCloseEndsItsThread)
{
    const struct {
        int32_t latency, bits, channels;
        const char *message;
        int32_t bytes;
        void (*mixer)();
    } cases[] = {
        {100, 16, 1, "for 16 bits at 44100 Hz, buffer is 100 ms (17640 bytes).\n", 17640, mix_stereo16},
        {100, 16, 2, "for 16 bits at 44100 Hz, buffer is 100 ms (17640 bytes).\n", 17640, mix_stereo16},
        {50, 16, 0, "for 16 bits at 44100 Hz, buffer is 50 ms (4410 bytes).\n", 4410, mix_mono16},
        {20, 8, 1, "for 8 bits at 44100 Hz, buffer is 20 ms (1764 bytes).\n", 1764, mix_stereo8},
        {20, 8, 0, "for 8 bits at 44100 Hz, buffer is 20 ms (882 bytes).\n", 882, mix_mono8},
    };
    for (const auto &c : cases) {
        current_prefs.sound_latency = c.latency;
        current_prefs.sound_bits = c.bits;
        current_prefs.sound_channels = c.channels;
        LogCapture log;
        ASSERT_EQ(audio_open(), 1) << log.text();
        EXPECT_NE(log.text().find(std::string("SDL sound driver found and configured ") + c.message),
                  std::string::npos)
            << log.text();
        EXPECT_EQ(sound_buffer_bytes, c.bytes);
        EXPECT_EQ(sample_mixer, c.mixer);
        EXPECT_EQ(sample_interval, 41113u);
        EXPECT_EQ(sound_driver.sound_open.load(), 1);
        EXPECT_EQ(sound_buffer_pos, sound_buffer);
        EXPECT_EQ(sound_buffer[0], c.bits == 8 ? 0x80 : 0x00) << "silence in the device's format";
        submit_fills(2);
        audio_close();
        EXPECT_EQ(sound_driver.sound_open.load(), 0);
        EXPECT_EQ(thread_count_settled(threads_before_), threads_before_) << "the driver thread has ended";
    }
    // A second close does nothing.
    audio_close();
    EXPECT_EQ(sound_driver.sound_open.load(), 0);
}

TEST_F(SoundDriver, TwentyOpenCloseCyclesNeverHang)
{
    // Closing with the callback waiting for data (no buffer handed over), after hand-overs,
    // and at once after the open, when the callback may just be entering.
    for (int cycle = 0; cycle < 20; cycle++) {
        ASSERT_EQ(audio_open(), 1) << cycle;
        if (cycle % 3 == 1)
            submit_fills(3);
        if (cycle % 3 == 2)
            SDL_Delay(15);   // let the device ask for its first buffer and wait
        audio_close();
        ASSERT_EQ(sound_driver.sound_open.load(), 0) << cycle;
    }
    EXPECT_EQ(thread_count_settled(threads_before_), threads_before_);
}

// Warp mode and a paused emulation hold the device paused each on its own: the device plays
// only once neither holds it, in either order. Giving back the warp hold silences the stale
// buffer; giving back the pause's keeps the frames mixed before it.
TEST_F(SoundDriver, WarpAndPauseHoldTheDeviceUntilBothLetGo)
{
    ASSERT_EQ(audio_open(), 1);
    const struct {
        uint32_t first, second;   // taken in this order, given back first-first
    } orders[] = {{SOUND_HOLD_WARP, SOUND_HOLD_EMULATION_PAUSE}, {SOUND_HOLD_EMULATION_PAUSE, SOUND_HOLD_WARP}};
    for (const auto &o : orders) {
        const std::string what = o.first == SOUND_HOLD_WARP ? "warp first" : "pause first";
        EXPECT_EQ(audio_pause(o.first), 1);
        EXPECT_EQ(audio_pause(o.second), 1);
        EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED) << what;
        std::memset(sound_buffer, 0x55, 64);
        EXPECT_EQ(audio_resume(o.first), 0);
        EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED) << what << ": the other hold lets the device play";
        EXPECT_EQ(sound_driver.device_paused.load(), 1) << what;
        submit_fills(5);   // dropped at once while held
        EXPECT_EQ(sound_buffer[0], o.first == SOUND_HOLD_WARP ? 0 : 0x55) << what;
        std::memset(sound_buffer, 0x55, 64);
        EXPECT_EQ(audio_resume(o.second), 0);
        EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING) << what;
        EXPECT_EQ(sound_driver.device_paused.load(), 0) << what;
        EXPECT_EQ(sound_buffer[0], o.second == SOUND_HOLD_WARP ? 0 : 0x55) << what;
        submit_fills(1);
    }
    // A release of a hold not taken changes nothing for the other one.
    audio_pause(SOUND_HOLD_EMULATION_PAUSE);
    audio_resume(SOUND_HOLD_WARP);
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED);
    audio_resume(SOUND_HOLD_EMULATION_PAUSE);
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);
}

TEST_F(SoundDriver, APausedDeviceNeverBlocksTheHandOver)
{
    ASSERT_EQ(audio_open(), 1);
    submit_fills(2);
    for (int round = 0; round < 20; round++) {
        EXPECT_EQ(audio_pause(), 1);
        // Warp mode mixes on: every full buffer is dropped at once.
        submit_fills(200);
        std::memset(sound_buffer, 0x55, 64);
        EXPECT_EQ(audio_resume(), 0);
        EXPECT_EQ(sound_buffer[0], 0) << "resuming silences the buffer";
        submit_fills(1);
    }
    // Pausing and closing while paused.
    audio_pause();
    submit_fills(10);
    audio_close();
    EXPECT_EQ(sound_driver.sound_open.load(), 0);
    // With the device closed the hand-over returns at once too.
    submit_fills(10);
}

TEST_F(SoundDriver, AFailedOpenEndsTheDriverThread)
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    for (int attempt = 0; attempt < 3; attempt++) {
        LogCapture log;
        EXPECT_EQ(audio_open(), 0);
        EXPECT_NE(log.text().find("Couldn't open audio: "), std::string::npos) << log.text();
        EXPECT_EQ(sound_driver.sound_open.load(), 0);
        EXPECT_EQ(thread_count_settled(threads_before_), threads_before_) << attempt;
        audio_close();
    }
    // The probe fails the same way and leaves SDL's audio shut down.
    LogCapture log;
    EXPECT_EQ(audio_probe(), 0);
    EXPECT_EQ(sound_driver.sound_probe_ok, 0u);
    EXPECT_EQ(sound_driver.sound_available, 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(audio_probe(), 1);
    EXPECT_EQ(sound_driver.sound_probe_ok, 1u);
    EXPECT_EQ(sound_driver.sound_available, 1);
    EXPECT_EQ(sound_driver.sound_open.load(), 0) << "the probe closes the device again";
}

TEST_F(SoundDriver, AFrequencyNotAboveZeroIsRefused)
{
    const uint32_t interval = sample_interval;
    for (int32_t frequency : {0, -8000}) {
        current_prefs.sound_frequency = frequency;
        LogCapture log;
        EXPECT_EQ(audio_probe(), 0) << frequency;
        EXPECT_EQ(audio_open(), 0) << frequency;
        EXPECT_NE(log.text().find("Couldn't open audio: "), std::string::npos) << log.text();
        EXPECT_EQ(sample_interval, interval);
        EXPECT_EQ(thread_count_settled(threads_before_), threads_before_);
    }
}

TEST_F(SoundDriver, FrameRatesAndTheSampleInterval)
{
    // Closed, only the rate is recorded.
    const uint32_t interval = sample_interval;
    current_prefs.gfx_vsync = current_prefs.gfx_fullscreen_amiga = 1;
    audio_set_rate(60);
    EXPECT_EQ(sound_driver.last_frame_rate, 60);
    EXPECT_EQ(sample_interval, interval);
    audio_set_rate(-1);
    EXPECT_EQ(sound_driver.last_frame_rate, 60);
    // Open, the interval follows the rate when the host display paces.
    ASSERT_EQ(audio_open(), 1);
    EXPECT_EQ(sound_driver.last_frame_rate, 50) << "the open takes the chipset's rate";
    EXPECT_EQ(sample_interval, 41114u);
    audio_set_rate(200);
    EXPECT_EQ(sample_interval, 164454u);
    audio_set_rate(-5);
    EXPECT_EQ(sound_driver.last_frame_rate, 200);
    EXPECT_EQ(sample_interval, 164454u);
    // A rate of 0 would give no interval: it is refused and the last one stays.
    audio_set_rate(0);
    EXPECT_EQ(sample_interval, 164454u);
    current_prefs.gfx_vsync = 0;
    audio_set_rate(50);
    EXPECT_EQ(sample_interval, 41113u);
}

TEST_F(SoundDriver, ChangedPreferencesReopenTheDevice)
{
    ASSERT_EQ(audio_probe(), 1);
    ASSERT_EQ(audio_open(), 1);
    pending_prefs = current_prefs;
    pending_prefs.sound_channels = 0;
    pending_prefs.sound_interpol = 1;
    LogCapture log;
    audio_apply_pref_changes();
    EXPECT_EQ(current_prefs.sound_channels, 0);
    EXPECT_EQ(sound_driver.sound_open.load(), 1);
    EXPECT_EQ(sample_mixer, mix_mono16_rh);
    EXPECT_EQ(sound_buffer_bytes, 882);
    EXPECT_NE(log.text().find("buffer is 10 ms (882 bytes)"), std::string::npos) << log.text();
    // A reopen that fails turns sound output off in both records.
    pending_prefs.sound_frequency = 0;
    LogCapture failed;
    audio_apply_pref_changes();
    EXPECT_NE(failed.text().find("Sorry, can't initialize sound.\n"), std::string::npos) << failed.text();
    EXPECT_EQ(current_prefs.sound_output, 0);
    EXPECT_EQ(pending_prefs.sound_output, 0);
    EXPECT_EQ(sound_driver.sound_open.load(), 0);
    sample_mixer = nullptr;
}

} // namespace
