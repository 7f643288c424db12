// Benchmark of the audio channels and the mixers: four channels playing at different periods
// (the fastest at half a line), caught up once a line as the line handler does, with an
// output frame every 41,113 units (44,100 in an emulated second of 312 x 50 lines). Prints the host time one emulated second
// of four-channel sound costs: the channels alone (sound output 1) and with each mixer.
// "--seconds S" sets the emulated seconds of each run (default 20); each figure is the best of
// five runs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio.h"
#include "events.h"
#include "host_drivers.h"
#include "line_handler.h"
#include "log.h"
#include "options.h"

namespace {

constexpr uint32_t LINES_PER_SECOND = 312 * 50;
constexpr uint32_t CCK_PER_LINE = 227;

// Four channels playing words at their periods; DMA is on but no word is ever fetched, so
// they play their latched words over and over.
void start_channels()
{
    static const uint32_t periods[4] = {114, 124, 179, 254};
    for (int n = 0; n < 4; n++) {
        paula_channel &c = paula.audio_channel[n];
        c = {};
        c.dma_on = 1;
        c.state = 2;
        c.period = periods[n] * COLOUR_CLOCK_UNITS;
        c.event_time = c.period;
        c.volume = 48 + n * 4;
        c.data = c.data_latch = static_cast<uint16_t>(0x7F81 + n * 0x1111);
        c.fetch_request = 1;
    }
    sample_interval = paula.sample_countdown = 41113;
    paula.audio_last_cycle = cycle_clock;
}

// Host nanoseconds per emulated second, one run.
double one_run(int32_t output, void (*mixer)(), double seconds)
{
    current_prefs.sound_output = output;
    sample_mixer = mixer;
    sound_buffer_bytes = 17640;
    sound_buffer_pos = sound_buffer;
    start_channels();
    const uint64_t lines = static_cast<uint64_t>(seconds * LINES_PER_SECOND);
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    for (uint64_t line = 0; line < lines; line++) {
        cycle_clock += CCK_PER_LINE * COLOUR_CLOCK_UNITS;
        audio_catch_up();
    }
    const double elapsed = std::chrono::duration<double>(clock::now() - start).count();
    return elapsed * 1e9 * LINES_PER_SECOND / static_cast<double>(lines);
}

// The best of five runs, so that the machine's other work counts least.
double cost(int32_t output, void (*mixer)(), double seconds)
{
    double best = one_run(output, mixer, seconds);
    for (int i = 1; i < 5; i++) {
        const double t = one_run(output, mixer, seconds);
        if (t < best)
            best = t;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    // The machine runs with the host's drivers, as in the kyt program.
    host_install_drivers();
    double seconds = 20;
    if (argc == 3 && std::strcmp(argv[1], "--seconds") == 0)
        seconds = std::atof(argv[2]);
    if (!(seconds > 0))
        seconds = 20;
    log_set_file("/dev/null");
    beam.cck_per_line = CCK_PER_LINE;
    stereo_stage_setup(7, 0);
    const struct {
        const char *name;
        int32_t output;
        void (*mixer)();
    } runs[] = {
        {"channels only", 1, nullptr},          {"mix_mono8", 2, mix_mono8},
        {"mix_stereo8", 2, mix_stereo8},        {"mix_mono16", 2, mix_mono16},
        {"mix_mono16_rh", 2, mix_mono16_rh},    {"mix_mono16_crux", 2, mix_mono16_crux},
        {"mix_stereo16", 2, mix_stereo16},      {"mix_stereo16_rh", 2, mix_stereo16_rh},
        {"mix_stereo16_crux", 2, mix_stereo16_crux},
    };
    std::printf("Host time per emulated second of four-channel sound (44,100 frames a second):\n");
    const double base = cost(1, nullptr, seconds);
    for (const auto &r : runs) {
        const double ns = r.output == 1 ? base : cost(r.output, r.mixer, seconds);
        std::printf("  %-18s %8.3f ms", r.name, ns / 1e6);
        if (r.output != 1)
            std::printf("  (mixer %.3f ms, %.1f ns a frame)", (ns - base) / 1e6, (ns - base) / 44100.0);
        std::printf("\n");
    }
    return 0;
}
