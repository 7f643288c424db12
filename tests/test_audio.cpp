// Paula's audio channels and the mixers: the register writes, DMA start and its interrupts,
// the length counter, CPU-played words, modulation, the catch-up's order, the mixers and the
// stereo stage, the state chunks and the interpolation switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio.h"
#include "chipbus.h"
#include "chipset_fixture.h"
#include "custom.h"
#include "debug.h"
#include "events.h"
#include "line_handler.h"
#include "memory.h"
#include "options.h"
#include "sound-sdl/sound.h"
#include "support.h"

namespace {

constexpr uint16_t AUD0 = 0x0080;

class Audio : public ChipsetMachine {
protected:
    void SetUp() override
    {
        ChipsetMachine::SetUp();
        current_prefs.sound_output = pending_prefs.sound_output = 2;
        chipset_reset();
        irq_dma.intreq = 0;
        debugger.channel_enable_mask = 0xF;
    }
    void TearDown() override
    {
        sample_mixer = nullptr;
        sound_buffer_bytes = 0;
        sound_buffer_pos = sound_buffer;
        current_prefs.sound_output = 0;
        audio_clear_channels();
        ChipsetMachine::TearDown();
    }
    static void at_hpos(int h) { event_table[EV_HSYNC].previous = cycle_clock - static_cast<uint32_t>(h) * 512; }
    static void run_to_line_end() { advance_event_clock(event_table[EV_HSYNC].due - cycle_clock); }
    static void run_cck(uint32_t cck) { advance_event_clock(cck * 512); }
    static void write(uint32_t offset, uint16_t value) { custom_reg_bank.wput(0xDFF000 + offset, value); }
    // Channel n plays len words from chip RAM at addr at the period (colour clocks).
    static void program_channel(int n, uint32_t addr, uint16_t len, uint16_t period, uint16_t volume = 64)
    {
        const uint32_t base = 0x0A0 + 0x10 * static_cast<uint32_t>(n);
        write(base + 0, static_cast<uint16_t>(addr >> 16));
        write(base + 2, static_cast<uint16_t>(addr));
        write(base + 4, len);
        write(base + 6, period);
        write(base + 8, volume);
    }
};

TEST_F(Audio, VolumeWrites)
{
    const struct {
        uint16_t value;
        int32_t volume;
    } cases[] = {{64, 63}, {0x7F, 63}, {0x3F, 63}, {0x20, 32}, {0, 0}, {0x80, 0}, {0xFFC1, 63}};
    for (const auto &c : cases) {
        write(0x0B8, c.value);
        EXPECT_EQ(paula.audio_channel[1].volume, c.volume) << c.value;
    }
}

TEST_F(Audio, PeriodWrites)
{
    // Half a line of 227 colour clocks is the shortest period below sound output 3.
    ASSERT_EQ(beam.cck_per_line, 227u);
    EXPECT_EQ(audio_minimum_period(), 58112u);
    const struct {
        int32_t sound_output;
        uint16_t value;
        uint32_t period;
    } cases[] = {{2, 100, 58112},          {3, 100, 51200},      {1, 100, 58112},
                 {2, 113, 58112},          {2, 114, 114 * 512},  {3, 1, 512},
                 {2, 0xFFFF, 0xFFFFu * 512}, {2, 0, AUDIO_PERIOD_UNSET}, {3, 0, AUDIO_PERIOD_UNSET}};
    for (const auto &c : cases) {
        current_prefs.sound_output = c.sound_output;
        audio_clear_channels();
        write(0x0A6, c.value);
        EXPECT_EQ(paula.audio_channel[0].period, c.period) << c.sound_output << " " << c.value;
        // The first period written since reset wakes the channel a colour clock later.
        EXPECT_EQ(paula.audio_channel[0].event_time, c.value != 0 ? 512u : AUDIO_NONE) << c.value;
    }
    // Later periods leave the event time alone.
    write(0x0A6, 250);
    paula.audio_channel[0].event_time = 1000;
    write(0x0A6, 300);
    EXPECT_EQ(paula.audio_channel[0].event_time, 1000u);
    EXPECT_EQ(paula.audio_channel[0].period, 300u * 512);
}

TEST_F(Audio, LocationAndLength)
{
    write(0x0C0, 0x0012);
    write(0x0C2, 0x3457);
    write(0x0C4, 0x0009);
    EXPECT_EQ(paula.audio_channel[2].location, 0x00123456u);
    EXPECT_EQ(paula.audio_channel[2].length, 9u);
    write(0x0C0, 0x0007);
    EXPECT_EQ(paula.audio_channel[2].location, 0x00073456u);
}

TEST_F(Audio, DmaStartInterruptsAtTheEndOfTheLineThatEnablesIt)
{
    // DMA switched on in the last 20 colour clocks of a line fetches the first word at the
    // end of the following line.
    const struct {
        int hpos;
        int lines;   // line ends until the start interrupt
    } cases[] = {{0x10, 1}, {200, 1}, {static_cast<int>(beam.cck_per_line) - 20, 1},
                 {static_cast<int>(beam.cck_per_line) - 19, 2}, {static_cast<int>(beam.cck_per_line) - 2, 2}};
    for (const auto &c : cases) {
        chipset_reset();
        irq_dma.intreq = 0;
        put_word(0x4000, 0x7F80);
        program_channel(0, 0x4000, 4, 200);
        run_to_line_end();
        at_hpos(c.hpos);
        write(0x096, 0x8201);
        EXPECT_EQ(paula.audio_channel[0].state, 5) << c.hpos;
        EXPECT_EQ(irq_dma.intreq & AUD0, 0) << c.hpos;
        for (int line = 1; line < c.lines; line++) {
            run_to_line_end();
            EXPECT_EQ(irq_dma.intreq & AUD0, 0) << c.hpos << " line " << line;
        }
        chip_bus.line_dma_slots[13] = 0;
        const uint32_t end = event_table[EV_HSYNC].due;
        run_to_line_end();
        EXPECT_EQ(cycle_clock, end);
        EXPECT_EQ(irq_dma.intreq & AUD0, AUD0) << c.hpos;
        // The first word is in the data register, the pointer past it; the channel waits for
        // the next word before it plays.
        EXPECT_EQ(paula.audio_channel[0].state, 2) << c.hpos;
        EXPECT_EQ(paula.audio_channel[0].data, 0x7F80);
        EXPECT_EQ(paula.audio_channel[0].pointer, 0x4002u);
        EXPECT_EQ(paula.audio_channel[0].length_left, 3u);
    }
}

TEST_F(Audio, TheLineEndFetchMarksTheChannelsSlot)
{
    put_word(0x4000, 0x1122);
    for (int n = 0; n < 4; n++)
        program_channel(n, 0x4000, 4, 200);
    write(0x096, 0x820F);
    for (int n = 0; n < 4; n++)
        chip_bus.line_dma_slots[13 + 2 * n] = 0;
    // The line end's fetch marks the slot as the line ends; look at it before the next line
    // clears the map.
    advance_event_clock(event_table[EV_HSYNC].due - cycle_clock - 1);
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(paula.audio_channel[n].fetch_request, 2) << n;
    run_to_line_end();
    for (int n = 0; n < 4; n++) {
        EXPECT_EQ(paula.audio_channel[n].data, 0x1122) << n;
        EXPECT_EQ(paula.audio_channel[n].fetch_request, 2) << "the first word plays after the next fetch";
    }
}

TEST_F(Audio, LengthOneInterruptsOncePerWord)
{
    // A period of 512 colour clocks: one word every 1,024.
    for (uint32_t a = 0; a < 2; a++)
        put_word(0x4000 + 2 * a, 0x4000);
    program_channel(0, 0x4000, 1, 512);
    write(0x096, 0x8201);
    run_to_line_end();
    ASSERT_EQ(irq_dma.intreq & AUD0, AUD0) << "the start interrupt";
    irq_dma.intreq = 0;
    std::vector<uint32_t> raised;
    const uint32_t start = cycle_clock;
    for (uint32_t t = 0; t < 20 * 1024; t += 8) {
        run_cck(8);
        if (irq_dma.intreq & AUD0) {
            raised.push_back((cycle_clock - start) / 512);
            irq_dma.intreq = 0;
        }
    }
    ASSERT_GE(raised.size(), 19u);
    EXPECT_LE(raised.size(), 20u);
    for (size_t i = 1; i < raised.size(); i++)
        EXPECT_NEAR(static_cast<double>(raised[i] - raised[i - 1]), 1024.0, 8.0) << i;
    // Each word reloads the counter and rewinds the pointer: the channel plays the one word.
    EXPECT_EQ(paula.audio_channel[0].length_left, 1u);
    EXPECT_LE(paula.audio_channel[0].pointer, 0x4002u);
}

TEST_F(Audio, LongerSamplesInterruptOncePerPass)
{
    // Four words at 200 colour clocks: a pass takes 1,600, with its interrupt.
    for (uint32_t a = 0; a < 4; a++)
        put_word(0x4000 + 2 * a, static_cast<uint16_t>(0x1020 + a * 0x0202));
    program_channel(0, 0x4000, 4, 200);
    write(0x096, 0x8201);
    run_to_line_end();
    irq_dma.intreq = 0;
    std::vector<int32_t> samples;
    int raised = 0;
    for (uint32_t t = 0; t < 16000; t += 4) {
        run_cck(4);
        if (irq_dma.intreq & AUD0) {
            raised++;
            irq_dma.intreq = 0;
        }
        if (samples.empty() || samples.back() != paula.audio_channel[0].sample)
            samples.push_back(paula.audio_channel[0].sample);
    }
    EXPECT_NEAR(raised, 10, 1);
    // The bytes in order, over and over.
    const std::vector<int32_t> pass = {0x10, 0x20, 0x12, 0x22, 0x14, 0x24, 0x16, 0x26};
    ASSERT_GE(samples.size(), 20u);
    size_t first = 0;
    while (first < samples.size() && samples[first] != 0x10)
        first++;
    for (size_t i = first; i < samples.size(); i++)
        EXPECT_EQ(samples[i], pass[(i - first) % 8]) << i;
}

TEST_F(Audio, CpuPlayedWords)
{
    // An idle channel whose interrupt is still requested: the write starts nothing (once the
    // wake-up of the first period has passed).
    write(0x0A6, 200);
    run_cck(2);
    irq_dma.intreq = AUD0;
    write(0x0AA, 0x1234);
    EXPECT_EQ(paula.audio_channel[0].state, 0);
    EXPECT_EQ(paula.audio_channel[0].event_time, AUDIO_NONE);
    // With the request clear the channel plays the words it is given, one interrupt at
    // every low byte step, and stops at a word end whose interrupt is left unanswered.
    irq_dma.intreq = 0;
    write(0x0AA, 0x5060);
    ASSERT_EQ(paula.audio_channel[0].state, 3);
    int raised = 0;
    std::vector<int32_t> samples;
    for (int word = 0; word < 3; word++) {
        for (uint32_t t = 0; t < 400; t += 4) {
            run_cck(4);
            if (samples.empty() || samples.back() != paula.audio_channel[0].sample)
                samples.push_back(paula.audio_channel[0].sample);
            if (irq_dma.intreq & AUD0) {
                raised++;
                irq_dma.intreq = 0;
                write(0x0AA, static_cast<uint16_t>(0x0102 * (word + 1)));
            }
        }
    }
    EXPECT_EQ(raised, 3);
    // The first step plays the data register's word before (0); each word is taken at a low
    // byte step.
    EXPECT_EQ(samples, (std::vector<int32_t>{0, 0x50, 0x60, 0x01, 0x02}));
    // Left unanswered, the next word end stops the channel.
    run_cck(400);
    ASSERT_EQ(irq_dma.intreq & AUD0, AUD0);
    run_cck(800);
    EXPECT_EQ(paula.audio_channel[0].state, 0);
    EXPECT_EQ(paula.audio_channel[0].event_time, AUDIO_NONE);
}

TEST_F(Audio, Modulation)
{
    // Channel 0 modulates channel 1's volume with its words; 0x0120 gives 288, unmasked.
    write(0x09E, 0x8001);
    EXPECT_EQ(paula.audio_channel[0].output_mask, 0u);
    EXPECT_EQ(paula.audio_channel[1].output_mask, 0xFFFFFFFFu);
    put_word(0x4000, 0x0120);
    put_word(0x4002, 0x0120);
    program_channel(0, 0x4000, 2, 200);
    write(0x096, 0x8201);
    for (int i = 0; i < 10; i++)
        run_to_line_end();
    EXPECT_EQ(paula.audio_channel[1].volume, 288);
    // Channel 3 as a volume or period modulator is muted and changes no other channel.
    write(0x09E, 0x7FFF);
    for (uint16_t bits : {0x8008, 0x8080}) {
        write(0x09E, 0x7FFF);
        write(0x09E, bits);
        for (int n = 0; n < 3; n++)
            EXPECT_EQ(paula.audio_channel[n].output_mask, 0xFFFFFFFFu) << bits;
        EXPECT_EQ(paula.audio_channel[3].output_mask, 0u) << bits;
    }
    const int32_t volumes[3] = {paula.audio_channel[0].volume, paula.audio_channel[1].volume, paula.audio_channel[2].volume};
    put_word(0x5000, 0x0001);
    program_channel(3, 0x5000, 1, 200);
    write(0x09E, 0x8088);
    write(0x096, 0x8208);
    for (int i = 0; i < 10; i++)
        run_to_line_end();
    for (int n = 0; n < 3; n++)
        EXPECT_EQ(paula.audio_channel[n].volume, volumes[n]) << n;
    // A period modulator sets its neighbour's period from its words (raised to half a line).
    write(0x096, 0x000F);
    write(0x09E, 0x7FFF);
    write(0x09E, 0x8010);
    put_word(0x6000, 0x0010);
    put_word(0x6002, 0x0300);
    program_channel(0, 0x6000, 2, 200);
    write(0x096, 0x8201);
    bool saw_raised = false, saw_word = false;
    for (int i = 0; i < 40; i++) {
        run_to_line_end();
        saw_raised |= paula.audio_channel[1].period == audio_minimum_period();
        saw_word |= paula.audio_channel[1].period == 0x300u * 512;
    }
    EXPECT_TRUE(saw_raised);
    EXPECT_TRUE(saw_word);
}

TEST_F(Audio, ADisabledChannelRunsSilently)
{
    debugger.channel_enable_mask = 0xE;
    put_word(0x4000, 0x7F7F);
    program_channel(0, 0x4000, 1, 200);
    write(0x096, 0x8201);
    int raised = 0;
    for (int i = 0; i < 20; i++) {
        run_to_line_end();
        raised += (irq_dma.intreq & AUD0) != 0;
        irq_dma.intreq = 0;
        EXPECT_EQ(paula.audio_channel[0].sample, 0);
    }
    EXPECT_GT(raised, 2) << "interrupts still come";
}

// One frame written by the mixer from the channels as they are.
std::vector<int32_t> mix_frame(void (*mixer)(), size_t bytes)
{
    sound_buffer_bytes = static_cast<int32_t>(SOUND_BUFFER_SIZE);
    sound_buffer_pos = sound_buffer;
    mixer();
    // 8-bit frames are unsigned bytes, 16-bit ones signed words in the host's order.
    const bool eight_bit = mixer == mix_mono8 || mixer == mix_stereo8;
    std::vector<int32_t> out;
    for (size_t i = 0; i < bytes; i += eight_bit ? 1 : 2) {
        int16_t s;
        std::memcpy(&s, sound_buffer + i, 2);
        out.push_back(eight_bit ? sound_buffer[i] : s);
    }
    return out;
}

void set_channels(std::initializer_list<int32_t> samples, std::initializer_list<int32_t> volumes)
{
    int n = 0;
    for (int32_t s : samples)
        paula.audio_channel[n++].sample = s;
    n = 0;
    for (int32_t v : volumes)
        paula.audio_channel[n++].volume = v;
    for (paula_channel &c : paula.audio_channel)
        c.output_mask = 0xFFFFFFFFu;
}

TEST_F(Audio, MixersOfPlainTerms)
{
    stereo_stage_setup(0, 0);
    const struct {
        const char *what;
        void (*mixer)();
        size_t bytes;
        std::vector<int32_t> samples, volumes, frame;
    } cases[] = {
        {"four at full, 16-bit mono", mix_mono16, 2, {127, 127, 127, 127}, {63, 63, 63, 63}, {32004}},
        {"four at full, 8-bit mono", mix_mono8, 1, {127, 127, 127, 127}, {63, 63, 63, 63}, {253}},
        {"silence, 8-bit mono", mix_mono8, 1, {0, 0, 0, 0}, {63, 63, 63, 63}, {0x80}},
        {"four at lowest, 16-bit mono", mix_mono16, 2, {-128, -128, -128, -128}, {63, 63, 63, 63}, {-32256}},
        {"sides, 16-bit stereo without the stage", mix_stereo16, 4, {10, 20, 30, 40}, {1, 1, 1, 1}, {100, 100}},
        {"left only, 16-bit stereo", mix_stereo16, 4, {127, 0, 0, 0}, {63, 0, 0, 0}, {16002, 0}},
        {"sides, 8-bit stereo", mix_stereo8, 2, {127, 0, 0, -128}, {63, 63, 63, 63}, {127, 0x80}},
        {"left full, 8-bit stereo", mix_stereo8, 2, {127, 0, 0, 127}, {63, 0, 0, 63}, {0x80 + 125, 0x80}},
        // A modulated volume (a whole data word) is multiplied unchanged; the sum keeps its
        // low 16 bits.
        {"modulated volume", mix_mono16, 2, {0, 127, 0, 0}, {0, 288, 0, 0}, {static_cast<int16_t>(127 * 288)}},
        {"wrapped sum", mix_mono16, 2, {127, 127, 0, 0}, {288, 288, 0, 0}, {static_cast<int16_t>(2 * 127 * 288)}},
    };
    for (const auto &c : cases) {
        for (int n = 0; n < 4; n++) {
            paula.audio_channel[n].sample = c.samples[n];
            paula.audio_channel[n].volume = c.volumes[n];
            paula.audio_channel[n].output_mask = 0xFFFFFFFFu;
        }
        EXPECT_EQ(mix_frame(c.mixer, c.bytes), c.frame) << c.what;
    }
    // A muted (modulating) channel adds nothing.
    set_channels({127, 127, 127, 127}, {63, 63, 63, 63});
    paula.audio_channel[2].output_mask = 0;
    EXPECT_EQ(mix_frame(mix_mono16, 2), std::vector<int32_t>{3 * 8001});
}

TEST_F(Audio, TheDefaultStereoStage)
{
    // Separation 7 without delay: 26/32 of the new left and 6/32 of the previous right on the
    // left, 6/32 of the new left and 26/32 of the previous right on the right.
    paula.stereo = {};
    stereo_stage_setup(7, 0);
    EXPECT_EQ(paula.stereo.weight_own, 26);
    EXPECT_EQ(paula.stereo.weight_cross, 6);
    set_channels({127, 0, 0, 0}, {63, 0, 0, 0});
    EXPECT_EQ(mix_frame(mix_stereo16, 4), (std::vector<int32_t>{13001, 3000}));
    // The right side arrives a frame later.
    set_channels({0, 127, 0, 0}, {0, 63, 0, 0});
    EXPECT_EQ(mix_frame(mix_stereo16, 4), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(mix_frame(mix_stereo16, 4), (std::vector<int32_t>{3000, 13001}));
}

TEST_F(Audio, StereoStageSettings)
{
    const struct {
        int32_t separation, delay;
        int32_t on, own, cross;
        uint32_t mask;
    } cases[] = {
        {0, 0, 0, 16, 16, 0},     // off: the sides unmixed
        {0, 1, 1, 16, 16, 0},     // on, with equal weights
        {7, 0, 1, 26, 6, 0},      {10, 0, 1, 31, 1, 0},    {16, 0, 1, 32, 0, 0},   // held at full
        {-20, 0, 0, 0, 32, 0},    {7, 5, 1, 26, 6, 15},    {7, 11, 1, 26, 6, 1023},
        {7, 40, 1, 26, 6, 1023},  // held within the rings
    };
    for (const auto &c : cases) {
        stereo_stage_setup(c.separation, c.delay);
        EXPECT_EQ(paula.stereo.mix_on, c.on) << c.separation << " " << c.delay;
        EXPECT_EQ(paula.stereo.weight_own, c.own) << c.separation << " " << c.delay;
        EXPECT_EQ(paula.stereo.weight_cross, c.cross) << c.separation << " " << c.delay;
        EXPECT_EQ(paula.stereo.delay_mask, c.mask) << c.separation << " " << c.delay;
        EXPECT_EQ(paula.stereo.weight_own + paula.stereo.weight_cross, 32);
    }
    // The largest terms through the full weights stay exact (64-bit products).
    paula.stereo = {};
    stereo_stage_setup(16, 1);
    set_channels({127, 0, 0, 127}, {0xFFFF, 0, 0, 0xFFFF});
    const std::vector<int32_t> f = mix_frame(mix_stereo16, 4);
    EXPECT_EQ(f[0], static_cast<int16_t>(static_cast<uint16_t>(4 * 127 * 0xFFFF)));
}

TEST_F(Audio, InterpolatedTerms)
{
    stereo_stage_setup(0, 0);
    set_channels({100, 0, 0, 0}, {10, 0, 0, 0});
    paula_channel &c = paula.audio_channel[0];
    c.previous_sample = -100;
    c.period = 1000;
    sample_interval = 100;
    const struct {
        void (*mixer)();
        uint32_t event_time;
        int32_t value;
    } cases[] = {
        {mix_mono16_rh, 1000, 1000},   // just stepped: the new sample
        {mix_mono16_rh, 500, 0},       // halfway: the mean
        {mix_mono16_rh, 250, 500},     // the previous sample's weight is event_time / period
        {mix_mono16_rh, 750, -500},
        {mix_mono16_crux, 950, -667},  // 50 units in, over three frames of 100
        {mix_mono16_crux, 700, 1000},  // three frames past the step: the new sample
        {mix_mono16_crux, 50, 1000},   // less than a frame before the next step
        {mix_mono16, 500, 1000},
    };
    for (const auto &k : cases) {
        c.event_time = k.event_time;
        EXPECT_NEAR(mix_frame(k.mixer, 2)[0], k.value, 1) << k.event_time;
    }
    sample_interval = 41113;
}

TEST_F(Audio, FramesFillTheBufferAndHandItOver)
{
    // With no device the hand-over returns at once; the position starts again after a fill.
    sample_mixer = mix_stereo16;
    sound_buffer_bytes = 16;
    sound_buffer_pos = sound_buffer;
    for (int i = 0; i < 3; i++)
        mix_stereo16();
    EXPECT_EQ(sound_buffer_pos - sound_buffer, 12);
    mix_stereo16();
    EXPECT_EQ(sound_buffer_pos, sound_buffer);
    // A position left outside the buffer is taken back to its start before a frame is written.
    sound_buffer_bytes = static_cast<int32_t>(SOUND_BUFFER_SIZE);
    sound_buffer_pos = sound_buffer + SOUND_BUFFER_SIZE - 2;
    mix_stereo16();
    EXPECT_EQ(sound_buffer_pos, sound_buffer + 4);
}

TEST_F(Audio, CatchUpMixesAtTheIntervalAndBeforeAStep)
{
    // Output frames every 100 units; channel 0 steps at the same moment as the third frame:
    // that frame still has the old sample.
    std::vector<int32_t> seen;
    static std::vector<int32_t> *frames;
    frames = &seen;
    sample_mixer = [] { frames->push_back(paula.audio_channel[0].sample); };
    sample_interval = 100;
    paula.sample_countdown = 100;
    paula.audio_last_cycle = cycle_clock;
    paula_channel &c = paula.audio_channel[0];
    c.state = 3;
    c.period = 1000;
    c.event_time = 300;
    c.data = 0x2200;
    c.sample = 0x11;
    event_table[EV_AUDIO].active = 0;
    cycle_clock += 450;
    audio_catch_up();
    EXPECT_EQ(seen, (std::vector<int32_t>{0x11, 0x11, 0x11, 0x22}));
    EXPECT_EQ(c.event_time, 850u);
    EXPECT_EQ(paula.sample_countdown, 50u);
    EXPECT_EQ(paula.audio_last_cycle, cycle_clock);
    sample_interval = 41113;
}

TEST_F(Audio, NoCatchUpWithoutSoundOrWhileRestoring)
{
    paula.audio_channel[0].event_time = 10;
    for (int32_t output : {0, 2}) {
        current_prefs.sound_output = output;
        state_mode = output == 0 ? 0 : STATE_MODE_RESTORING;
        const uint32_t before = paula.audio_last_cycle;
        cycle_clock += 100;
        audio_catch_up();
        EXPECT_EQ(paula.audio_last_cycle, before) << output;
        EXPECT_EQ(paula.audio_channel[0].event_time, 10u) << output;
    }
    state_mode = 0;
}

TEST_F(Audio, APeriodNeverWrittenKeepsTheSlotWithinTheHorizon)
{
    // A CPU-played channel with no period waits nearly the clock's whole range; the audio
    // slot is armed no further than the scheduler's horizon and nothing runs before it.
    write(0x0AA, 0x1234);
    ASSERT_EQ(paula.audio_channel[0].event_time, AUDIO_PERIOD_UNSET);
    ASSERT_EQ(event_table[EV_AUDIO].active, 1u);
    EXPECT_EQ(event_table[EV_AUDIO].due - cycle_clock, EVENT_HORIZON);
    run_cck(1000);
    audio_catch_up();
    EXPECT_EQ(paula.audio_channel[0].state, 3);
    EXPECT_EQ(paula.audio_channel[0].event_time, AUDIO_PERIOD_UNSET - 1000 * 512);
}

TEST_F(Audio, StateChunksRoundTrip)
{
    const struct {
        int32_t fetch_request;
        uint32_t period, period_back;
    } cases[] = {{-1, 300 * 512, 300 * 512}, {2, AUDIO_NONE, AUDIO_NONE}, {0, AUDIO_PERIOD_UNSET, 0xFFFFu * 512}};
    for (const auto &k : cases) {
        paula_channel &c = paula.audio_channel[2];
        c.state = 3;
        c.volume = 40;
        c.wrap_pending = 1;
        c.fetch_request = k.fetch_request;
        c.length = 0x1234;
        c.length_left = 0x0567;
        c.period = k.period;
        c.data_latch = 0xABCD;
        c.location = 0x00012344;
        c.pointer = 0x00012366;
        c.event_time = 0x01020304;
        uint8_t buf[AUDIO_CHUNK_BYTES];
        size_t len = 0;
        ASSERT_EQ(audio_state_save(2, &len, buf), buf);
        EXPECT_EQ(len, AUDIO_CHUNK_BYTES);
        EXPECT_EQ(buf[3], static_cast<uint8_t>(k.fetch_request));
        EXPECT_EQ(buf[20], 0x01);
        EXPECT_EQ(buf[23], 0x04);
        paula.audio_channel[2] = {};
        ASSERT_EQ(audio_state_restore(2, buf, len), buf + AUDIO_CHUNK_BYTES);
        EXPECT_EQ(c.state, 3);
        EXPECT_EQ(c.volume, 40);
        EXPECT_EQ(c.wrap_pending, 1);
        EXPECT_EQ(c.fetch_request, k.fetch_request);
        EXPECT_EQ(c.length, 0x1234u);
        EXPECT_EQ(c.length_left, 0x0567u);
        EXPECT_EQ(c.period, k.period_back);
        EXPECT_EQ(c.data_latch, 0xABCD);
        EXPECT_EQ(c.location, 0x00012344u);
        EXPECT_EQ(c.pointer, 0x00012366u);
        EXPECT_EQ(c.event_time, 0x01020304u);
    }
    // Without a buffer, a new one of 100 bytes.
    size_t len = 0;
    uint8_t *fresh = audio_state_save(1, &len, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(len, AUDIO_CHUNK_BYTES);
    std::free(fresh);
}

TEST_F(Audio, ARestoreTakesDmaFromDmaconAndKeepsTheRecords)
{
    paula.audio_channel[1].state = 3;
    paula.audio_channel[1].period = 999;
    irq_dma.dmacon = DMAF_DMAEN | 0x0002;
    state_mode = STATE_MODE_RESTORING;
    audio_clear_channels();
    state_mode = 0;
    EXPECT_EQ(paula.audio_channel[1].dma_on, 1);
    EXPECT_EQ(paula.audio_channel[0].dma_on, 0);
    EXPECT_EQ(paula.audio_channel[1].state, 3);
    EXPECT_EQ(paula.audio_channel[1].period, 999u);
    irq_dma.dmacon = 0;
}

TEST_F(Audio, InterpolationSwitch)
{
    const struct {
        int32_t bits, from, to;
        const char *message;
    } cases[] = {{16, 0, 1, "Interpol on: rh\n"}, {16, 1, 2, "Interpol on: crux\n"},
                 {16, 2, 0, "Interpol off\n"},     {16, 7, 0, "Interpol off\n"},
                 {8, 0, 0, ""}};
    for (const auto &c : cases) {
        current_prefs.sound_bits = c.bits;
        current_prefs.sound_interpol = pending_prefs.sound_interpol = c.from;
        LogCapture log;
        toggle_interpolation();
        EXPECT_EQ(pending_prefs.sound_interpol, c.to) << c.bits << " " << c.from;
        EXPECT_EQ(log.text(), c.message);
    }
}

TEST_F(Audio, PreferencesPickTheInterpolatedMixer)
{
    const struct {
        void (*from)();
        int32_t interpol;
        void (*to)();
    } cases[] = {{mix_mono16, 1, mix_mono16_rh},     {mix_mono16_rh, 2, mix_mono16_crux},
                 {mix_mono16_crux, 0, mix_mono16},   {mix_stereo16, 5, mix_stereo16_crux},
                 {mix_stereo16_crux, 1, mix_stereo16_rh}, {mix_mono8, 1, mix_mono8},
                 {mix_stereo8, 2, mix_stereo8}};
    for (const auto &c : cases) {
        sample_mixer = c.from;
        current_prefs.sound_interpol = pending_prefs.sound_interpol = c.interpol;
        audio_apply_pref_changes();
        EXPECT_EQ(sample_mixer, c.to) << c.interpol;
    }
    // With sound output off the audio slot is turned off.
    write(0x0A6, 200);
    ASSERT_EQ(event_table[EV_AUDIO].active, 1u);
    current_prefs.sound_output = pending_prefs.sound_output = 0;
    audio_apply_pref_changes();
    EXPECT_EQ(event_table[EV_AUDIO].active, 0u);
}

TEST(SoundShape, DeviceBufferAndSampleInterval)
{
    std::memset(static_cast<void *>(&current_prefs), 0, sizeof current_prefs);
    const struct {
        int32_t frequency, latency, bits, channels;
        uint32_t frames, bytes;
    } cases[] = {
        {44100, 100, 16, 1, 4410, 17640},   {44100, 100, 16, 0, 4410, 8820},
        {44100, 100, 8, 1, 4410, 8820},     {22050, 50, 8, 0, 1102, 1102},
        {44100, 1000, 16, 1, 22050, 88200}, // held to one fill of the sound buffer
        {44100, 5000, 8, 0, 65535, 65535},  // and to the record's 16-bit field
        {44100, 0, 16, 1, 44, 176},         // a latency below 1 ms counts as 1
        {8000, -5, 16, 1, 8, 32},           {100, 1, 16, 1, 1, 4},
        {0, 100, 16, 1, 0, 0},              {-44100, 100, 16, 1, 0, 0},   // refused
    };
    for (const auto &c : cases) {
        prefs_record p{};
        p.sound_frequency = c.frequency;
        p.sound_latency = c.latency;
        p.sound_bits = c.bits;
        p.sound_channels = c.channels;
        const sound_buffer_shape s = sound_buffer_for(p);
        EXPECT_EQ(s.frames, c.frames) << c.frequency << " " << c.latency;
        EXPECT_EQ(s.bytes, c.bytes) << c.frequency << " " << c.latency;
        EXPECT_LE(s.bytes, SOUND_BUFFER_SIZE);
    }
    // 227 x 312 x 50 x 512 units a second over the frequency; a frequency not above 0 is
    // refused (0).
    EXPECT_EQ(compute_sample_interval(44100, 50), 41113u);
    EXPECT_EQ(compute_sample_interval(48000, 50), 37772u);
    EXPECT_EQ(compute_sample_interval(0, 50), 0u);
    EXPECT_EQ(compute_sample_interval(-1, 50), 0u);
    EXPECT_EQ(compute_sample_interval(1, 50), 1813094399u);   // truncated
    // Paced by the host display: a frame's units times the frame rate over the frequency,
    // rounded up, in 64 bits above 118 Hz.
    current_prefs.gfx_vsync = current_prefs.gfx_fullscreen_amiga = 1;
    EXPECT_EQ(compute_sample_interval(44100, 50), 41114u);
    EXPECT_EQ(compute_sample_interval(44100, 200), 164454u);
    current_prefs.ntsc = 1;
    EXPECT_EQ(compute_sample_interval(44100, 60), 41430u);
    EXPECT_EQ(compute_sample_interval(44100, 0), 0u);
    std::memset(static_cast<void *>(&current_prefs), 0, sizeof current_prefs);
}

} // namespace
