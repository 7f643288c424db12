// Paula's four audio channels: records stepped at their own event times on the chipset clock,
// DMA word fetches at line ends, the catch-up that advances channels and sample output, the
// mixers into host frames, and the state chunk bodies.
// Entry points: the channel register handlers audio_write_lch ... audio_write_dat,
// audio_event_handler (event slot 2), audio_dma_change (DMACON writes and the line end),
// audio_set_modulation (ADKCON writes), audio_clear_channels (reset and state restore),
// audio_state_save and audio_state_restore (the "AUD0"-"AUD3" chunks), the mixers called
// through sample_mixer, audio_apply_pref_changes (the frame end).
#include "audio.h"

#include <cstdlib>
#include <cstring>

#include "chipbus.h"
#include "custom.h"
#include "beam.h"
#include "pacing.h"
#include "debug.h"
#include "events.h"
#include "log.h"
#include "options.h"
#include "savestate.h"
#include "shortcuts.h"
#include "host_drivers.h"

audio_state paula;
// 44,100 frames a second until a device is opened; never 0.
uint32_t sample_interval = 41113;

uint8_t sound_buffer[SOUND_BUFFER_SIZE];
uint8_t *sound_buffer_pos = sound_buffer;
int32_t sound_buffer_bytes;
void (*sample_mixer)();

// ---- Channels ----

uint32_t audio_minimum_period()
{
    return (beam_cck_per_line() << 8) & 0x7FFFFF00u;
}

static bool sound_on() { return current_prefs.sound_output > 0; }

static void raise_interrupt(int n)
{
    intreq_write(static_cast<uint16_t>(0x8000 | (0x80 << n)));
}

// The audio slot armed for the nearest channel event. A channel event lies at most a period
// ahead, which for a period never written is nearly the clock's whole range: the slot is then
// armed for the scheduler's horizon, where the handler catches up and arms it again. Without
// sound output the catch-up steps nothing, so the slot stays off.
static void update_audio_slot()
{
    event_disarm(EV_AUDIO);
    event_start_interval(EV_AUDIO);
    if (!sound_on())
        return;
    uint32_t m = 0xFFFFFFFFu;
    bool any = false;
    for (const paula_channel &c : paula.audio_channel) {
        if (c.event_time != AUDIO_NONE && c.event_time < m) {
            m = c.event_time;
            any = true;
        }
    }
    if (m > EVENT_HORIZON)
        m = EVENT_HORIZON;
    if (any)
        event_arm(EV_AUDIO, cycle_clock + m);
    else
        event_move_due(EV_AUDIO, cycle_clock + m);
}

void audio_event_handler()
{
    audio_catch_up();
    update_audio_slot();
}

// Slot 2 is the audio channels'.
static const event_registration audio_event(EV_AUDIO, audio_event_handler);

void audio_write_lch(int n, uint16_t value)
{
    audio_catch_up();
    paula_channel &c = paula.audio_channel[n & 3];
    c.location = (static_cast<uint32_t>(value) << 16) | (c.location & 0xFFFF);
}

void audio_write_lcl(int n, uint16_t value)
{
    audio_catch_up();
    paula_channel &c = paula.audio_channel[n & 3];
    c.location = (c.location & 0xFFFF0000u) | (value & 0xFFFE);
}

void audio_write_len(int n, uint16_t value)
{
    audio_catch_up();
    paula.audio_channel[n & 3].length = value;
}

void audio_write_vol(int n, uint16_t value)
{
    audio_catch_up();
    paula.audio_channel[n & 3].volume = (value & 0x40) ? 63 : (value & 0x3F);
}

// A period in colour clocks as the channel keeps it: 0 means none, below half a line it is
// raised to half a line unless sound output is exact.
static uint32_t raised_period(uint32_t p)
{
    if (p < audio_minimum_period() && current_prefs.sound_output <= 2)
        return audio_minimum_period();
    return p;
}

void audio_write_per(int n, uint16_t value)
{
    audio_catch_up();
    paula_channel &c = paula.audio_channel[n & 3];
    uint32_t p = static_cast<uint32_t>(value) * COLOUR_CLOCK_UNITS;
    p = p == 0 ? AUDIO_PERIOD_UNSET : raised_period(p);
    if (c.period == AUDIO_PERIOD_UNSET && p != AUDIO_PERIOD_UNSET) {
        c.event_time = COLOUR_CLOCK_UNITS;
        if (sound_on()) {
            update_audio_slot();
            schedule_next_event();
        }
    }
    c.period = p;
}

void audio_write_dat(int n, uint16_t value)
{
    audio_catch_up();
    paula_channel &c = paula.audio_channel[n & 3];
    c.data_latch = value;
    c.fetch_request = -1;
    c.fetch_defer = 0;
    if (c.state == 0) {
        c.state = 2;
        audio_channel_step(n & 3);
        update_audio_slot();
        schedule_next_event();
    }
}

void audio_set_modulation()
{
    const uint32_t b = irq_dma.adkcon | (irq_dma.adkcon >> 4);
    for (int n = 0; n < 4; n++)
        paula.audio_channel[n].output_mask = (b & (1u << n)) ? 0u : 0xFFFFFFFFu;
}

void audio_stub(uint16_t) {}

// The sample clock reached 0: it starts its next interval and the mixer takes a sample.
static inline void sample_clock_tick()
{
    paula.sample_countdown = sample_interval != 0 ? sample_interval : 1;
    if (sample_mixer != nullptr)
        sample_mixer();
}

// No channel has an event pending.
static inline bool channels_idle()
{
    for (const paula_channel &c : paula.audio_channel)
        if (c.event_time != AUDIO_NONE)
            return false;
    return true;
}

void audio_catch_up()
{
    if (current_prefs.sound_output == 0 || state_mode == STATE_MODE_RESTORING)
        return;
    const bool output = current_prefs.sound_output > 1;
    uint32_t n = cycle_clock - paula.audio_last_cycle;
    // While no channel has an event, only the sample clock runs: its steps in one loop (with
    // the speed shortcuts off, in the loop below like every other step).
    while (!speed_shortcuts_off && channels_idle()) {
        if (!output || paula.sample_countdown > n) {
            if (output)
                paula.sample_countdown -= n;
            paula.audio_last_cycle = cycle_clock;
            return;
        }
        n -= paula.sample_countdown;
        sample_clock_tick();
    }
    for (;;) {
        uint64_t best = static_cast<uint64_t>(n) + 1;
        for (const paula_channel &c : paula.audio_channel)
            if (c.event_time != AUDIO_NONE && c.event_time < best)
                best = c.event_time;
        if (output && paula.sample_countdown < best)
            best = paula.sample_countdown;
        // The time left before the next step is passed too, so that the event times count
        // from the present, as the audio slot's due time does.
        const uint32_t step = best > n ? n : static_cast<uint32_t>(best);
        for (paula_channel &c : paula.audio_channel)
            if (c.event_time != AUDIO_NONE)
                c.event_time -= step;
        if (output)
            paula.sample_countdown -= step;
        if (best > n) {
            paula.audio_last_cycle = cycle_clock;
            return;
        }
        n -= step;
        if (output && paula.sample_countdown == 0)
            sample_clock_tick();
        for (int k = 0; k < 4; k++)
            if (paula.audio_channel[k].event_time == 0)
                audio_channel_step(k);
    }
}

// A counted word: the length counter runs down, and on its last word reloads and rewinds.
static void count_word(paula_channel &c)
{
    c.fetch_request = 0;
    if (c.length_left == 1) {
        c.length_left = c.length;
        c.pointer = c.location;
        c.wrap_pending = 1;
    } else {
        c.length_left = (c.length_left - 1) & 0xFFFF;
    }
}

static int32_t next_sample(int n, uint16_t data)
{
    return (debugger.channel_enable_mask & (1u << n)) ? static_cast<int8_t>(data >> 8) : 0;
}

void audio_channel_step(int n)
{
    paula_channel &c = paula.audio_channel[n];
    uint32_t old = c.event_time;
    c.event_time = AUDIO_NONE;
    const bool volume_modulator = (irq_dma.adkcon >> n) & 1;
    const bool period_modulator = (irq_dma.adkcon >> (n + 4)) & 1;
    const bool plays_samples = !period_modulator || volume_modulator;
    for (;;) {
        switch (c.state) {
        case 0:
            c.wrap_pending = 0;
            c.fetch_request = 0;
            c.fetch_defer = 0;
            if (!c.dma_on)
                return;
            c.state = 1;
            c.length_left = c.length;
            if (current_prefs.cpu_type > 1)
                c.pointer = c.location;
            old = AUDIO_NONE;
            continue;
        case 1:
            if (!c.dma_on) {
                c.state = 0;
                return;
            }
            c.state = 5;
            if (c.length_left != 1)
                c.length_left = (c.length_left - 1) & 0xFFFF;
            c.fetch_request = 2;
            if (static_cast<uint32_t>(current_hpos()) > beam_cck_per_line() - 20)
                c.fetch_defer = 1;
            return;
        case 5:
            if (c.fetch_request == 0) {
                c.fetch_request = 2;
                return;
            }
            raise_interrupt(n);
            if (!c.dma_on) {
                c.fetch_request = 0;
                c.state = 0;
                return;
            }
            c.state = 2;
            c.fetch_request = plays_samples ? 2 : 3;
            c.data = c.data_latch;
            return;
        case 2:
            if (current_prefs.sound_output == 0)
                c.period = AUDIO_NONE;
            if (!c.dma_on && (intreq_read() & (0x80 << n)) &&
                (c.period <= 30 || old == 0 || old == AUDIO_NONE || old == c.period)) {
                c.fetch_request = 0;
                c.event_time = AUDIO_NONE;
                c.state = 0;
                return;
            }
            if (c.dma_on && c.fetch_request < 0)
                count_word(c);
            c.event_time = c.period;
            c.state = 3;
            c.previous_sample = c.sample;
            c.sample = next_sample(n, c.data);
            c.data = static_cast<uint16_t>(c.data << 8);
            if (period_modulator) {
                if (c.wrap_pending && c.dma_on)
                    raise_interrupt(n);
                c.wrap_pending = 0;
                c.fetch_request = 1;
                c.data = c.data_latch;
                if (n < 3)
                    paula.audio_channel[n + 1].period =
                        c.data_latch == 0 ? AUDIO_NONE : raised_period(c.data_latch * COLOUR_CLOCK_UNITS);
            }
            return;
        case 3:
            if (current_prefs.sound_output == 0)
                c.period = AUDIO_NONE;
            if (c.dma_on && c.fetch_request < 0)
                count_word(c);
            c.state = 2;
            c.event_time = c.period;
            c.previous_sample = c.sample;
            c.sample = next_sample(n, c.data);
            c.data = c.data_latch;
            if (c.dma_on) {
                if (plays_samples) {
                    c.fetch_request = 1;
                    if (c.wrap_pending)
                        raise_interrupt(n);
                }
            } else if (plays_samples) {
                raise_interrupt(n);
            }
            c.wrap_pending = 0;
            if (volume_modulator && n < 3)
                paula.audio_channel[n + 1].volume = c.data;
            return;
        default:
            return;
        }
    }
}

void audio_dma_change(int at_line_end)
{
    if (current_prefs.sound_output == 0)
        return;
    audio_catch_up();
    bool stepped = false;
    for (int n = 0; n < 4; n++) {
        paula_channel &c = paula.audio_channel[n];
        const bool on = dma_channel_on(static_cast<uint16_t>(1u << n));
        bool step = false;
        if (at_line_end && c.fetch_request > 0) {
            if (c.fetch_defer) {
                c.fetch_defer = 0;
                continue;
            }
            if (c.state == 5)
                c.pointer = c.location;
            c.data_latch = chip_dma_read(c.pointer);
            step = c.fetch_request > 1;
            if (on) {
                chip_bus_mark_dma_slot(13 + 2 * n, SLOT_AUDIO);
                if (c.fetch_request != 3)
                    c.pointer += 2;
            }
            c.fetch_request = -1;
        }
        if (c.dma_on != on) {
            c.dma_on = on;
            if (on)
                step = true;
        }
        if (step) {
            audio_channel_step(n);
            stepped = true;
        }
    }
    if (stepped) {
        update_audio_slot();
        schedule_next_event();
    }
}

void audio_clear_channels()
{
    host_sound.clear_buffer();
    if (state_mode == STATE_MODE_RESTORING) {
        for (int n = 0; n < 4; n++)
            paula.audio_channel[n].dma_on = dma_channel_on(static_cast<uint16_t>(1u << n));
    } else {
        for (paula_channel &c : paula.audio_channel) {
            c = {};
            c.output_mask = 0;
        }
    }
    paula.audio_last_cycle = cycle_clock;
    paula.sample_countdown = sample_interval;
    update_audio_slot();
    schedule_next_event();
}

// ---- State chunks ----

// The "AUDn" body of channel n. The period is kept in colour clocks, 0 for none.
static void describe_audio_chunk(state_io &io, int n)
{
    paula_channel &c = paula.audio_channel[n & 3];
    io.u8(c.state);
    io.u8(c.volume);
    io.u8(c.wrap_pending);
    const uint32_t fetch_request = io.value_u8(static_cast<uint32_t>(c.fetch_request));
    if (io.restoring())
        c.fetch_request = static_cast<int8_t>(fetch_request);
    io.u16(c.length);
    io.u16(c.length_left);
    const uint32_t period = io.value_u16(c.period == AUDIO_NONE ? 0 : static_cast<uint16_t>(c.period >> COLOUR_CLOCK_SHIFT));
    if (io.restoring())
        c.period = period == 0 ? AUDIO_NONE : period * COLOUR_CLOCK_UNITS;
    io.u16(c.data_latch);
    io.u32(c.location);
    io.u32(c.pointer);
    io.u32(c.event_time);
}

uint8_t *audio_state_save(int n, size_t *length, uint8_t *buffer)
{
    if (buffer == nullptr)
        buffer = static_cast<uint8_t *>(std::calloc(1, 100));
    if (buffer == nullptr)
        return nullptr;
    return state_save_body(buffer, length, [n](state_io &io) { describe_audio_chunk(io, n); });
}

const uint8_t *audio_state_restore(int n, const uint8_t *body, size_t length)
{
    static const char *const names[4] = {"AUD0", "AUD1", "AUD2", "AUD3"};
    return state_restore_body(names[n & 3], body, length, AUDIO_CHUNK_BYTES,
                              [n](state_io &io) { describe_audio_chunk(io, n); });
}

// ---- Mixers ----

namespace {

// The channel's contribution for a sample value.
inline int32_t term(const paula_channel &c, int32_t s)
{
    return static_cast<int32_t>(static_cast<uint32_t>(s * c.volume) & c.output_mask);
}

struct plain_term {
    static int32_t of(const paula_channel &c) { return term(c, c.sample); }
};

// From the previous sample to the current one as the channel's event time runs down.
struct rh_term {
    static int32_t of(const paula_channel &c)
    {
        if (c.period == 0)
            return term(c, c.sample);
        const uint64_t r = (static_cast<uint64_t>(c.event_time % c.period) * 256) / c.period;
        const int64_t v = static_cast<int64_t>(term(c, c.sample)) * static_cast<int64_t>(256 - r) +
                          static_cast<int64_t>(term(c, c.previous_sample)) * static_cast<int64_t>(r);
        return static_cast<int32_t>(v >> 8);
    }
};

// The step from one sample to the next spread over three output frames.
struct crux_term {
    static int32_t of(const paula_channel &c)
    {
        const uint64_t three = 3ull * sample_interval;
        const uint64_t d = static_cast<uint32_t>(c.period - c.event_time);
        if (c.event_time < sample_interval || d >= three)
            return term(c, c.sample);
        const int64_t w = static_cast<int64_t>((d * 4096) / three);
        const int64_t v = static_cast<int64_t>(term(c, c.sample)) * w +
                          static_cast<int64_t>(term(c, c.previous_sample)) * (4096 - w);
        return static_cast<int32_t>(v >> 12);
    }
};

// One frame of the given bytes is written at sound_buffer_pos; a full fill goes to the device.
inline uint8_t *frame_slot(size_t bytes)
{
    if (sound_buffer_pos < sound_buffer || sound_buffer_pos + bytes > sound_buffer + SOUND_BUFFER_SIZE)
        sound_buffer_pos = sound_buffer;
    return sound_buffer_pos;
}

inline void frame_written(size_t bytes)
{
    sound_buffer_pos += bytes;
    if (sound_buffer_pos - sound_buffer >= sound_buffer_bytes) {
        host_sound.submit_buffer();
        sound_buffer_pos = sound_buffer;
    }
}

// 16-bit samples in the host's own byte order, the low 16 bits of the sum.
inline void put_sample16(uint8_t *p, int64_t v)
{
    const uint16_t s = static_cast<uint16_t>(static_cast<uint64_t>(v));
    std::memcpy(p, &s, 2);
}

template <class Term> void mono16()
{
    const paula_channel *c = paula.audio_channel;
    const int64_t sum = static_cast<int64_t>(Term::of(c[0])) + Term::of(c[1]) + Term::of(c[2]) + Term::of(c[3]);
    put_sample16(frame_slot(2), sum);
    frame_written(2);
}

template <class Term> void stereo16()
{
    const paula_channel *c = paula.audio_channel;
    const int64_t l = 2 * (static_cast<int64_t>(Term::of(c[0])) + Term::of(c[3]));
    const int64_t r = 2 * (static_cast<int64_t>(Term::of(c[1])) + Term::of(c[2]));
    uint8_t *p = frame_slot(4);
    stereo_stage &stereo = paula.stereo;
    if (!stereo.mix_on) {
        put_sample16(p, l);
        put_sample16(p + 2, r);
    } else {
        const uint32_t i = stereo.ring_index, j = (i + 1) & stereo.delay_mask;
        stereo.ring_left[i] = static_cast<int32_t>(l);
        const int64_t own = stereo.weight_own, cross = stereo.weight_cross;
        put_sample16(p, (stereo.ring_right[i] * cross + stereo.ring_left[j] * own) >> 5);
        put_sample16(p + 2, (static_cast<int32_t>(l) * cross + stereo.ring_right[j] * own) >> 5);
        stereo.ring_index = j;
        stereo.ring_right[j] = static_cast<int32_t>(r);
    }
    frame_written(4);
}

} // namespace

void mix_mono8()
{
    const paula_channel *c = paula.audio_channel;
    const int64_t sum = static_cast<int64_t>(plain_term::of(c[0])) + plain_term::of(c[1]) +
                        plain_term::of(c[2]) + plain_term::of(c[3]);
    *frame_slot(1) = static_cast<uint8_t>((sum + 0x8000) >> 8);
    frame_written(1);
}

void mix_stereo8()
{
    const paula_channel *c = paula.audio_channel;
    const int64_t l = static_cast<int64_t>(plain_term::of(c[0])) + plain_term::of(c[3]);
    const int64_t r = static_cast<int64_t>(plain_term::of(c[1])) + plain_term::of(c[2]);
    uint8_t *p = frame_slot(2);
    p[0] = static_cast<uint8_t>((l + 0x4000) >> 7);
    p[1] = static_cast<uint8_t>((r + 0x4000) >> 7);
    frame_written(2);
}

void mix_mono16() { mono16<plain_term>(); }
void mix_mono16_rh() { mono16<rh_term>(); }
void mix_mono16_crux() { mono16<crux_term>(); }
void mix_stereo16() { stereo16<plain_term>(); }
void mix_stereo16_rh() { stereo16<rh_term>(); }
void mix_stereo16_crux() { stereo16<crux_term>(); }

// Weights outside 0-32 would turn the mix into an amplifier or swap the sides, so separations
// beyond the full one are held there; the rings hold 1,024 entries, so the delay stops at 11.
void stereo_stage_setup(int32_t separation, int32_t delay)
{
    stereo_stage &stereo = paula.stereo;
    int32_t own = 16 + (3 * separation) / 2;
    if (own < 0)
        own = 0;
    if (own > 32)
        own = 32;
    if (delay > 11)
        delay = 11;
    stereo.weight_own = own;
    stereo.weight_cross = 32 - own;
    stereo.delay_mask = delay > 0 ? (1u << (delay - 1)) - 1 : 0;
    stereo.ring_index &= stereo.delay_mask;
    stereo.mix_on = separation > 0 || delay > 0;
}

void toggle_interpolation()
{
    if (current_prefs.sound_bits == 8)
        return;
    switch (current_prefs.sound_interpol) {
    case 0:
        pending_prefs.sound_interpol = 1;
        log_message("Interpol on: rh\n");
        break;
    case 1:
        pending_prefs.sound_interpol = 2;
        log_message("Interpol on: crux\n");
        break;
    default:
        pending_prefs.sound_interpol = 0;
        log_message("Interpol off\n");
        break;
    }
}

namespace {

// The sound preferences whose change reopens the device.
constexpr int32_t prefs_record::*sound_fields[] = {
    &prefs_record::sound_output,     &prefs_record::sound_channels, &prefs_record::sound_stereo_separation,
    &prefs_record::sound_stereo_mixing_delay, &prefs_record::sound_latency, &prefs_record::sound_frequency,
    &prefs_record::sound_bits,       &prefs_record::sound_adjust,   &prefs_record::sound_interpol,
    &prefs_record::sound_volume};

bool sound_prefs_differ(const prefs_record &a, const prefs_record &b)
{
    for (auto field : sound_fields)
        if (a.*field != b.*field)
            return true;
    return false;
}

void copy_sound_prefs(prefs_record &to, const prefs_record &from)
{
    for (auto field : sound_fields)
        to.*field = from.*field;
}

// The interpolation variant of a 16-bit mixer; 8-bit mixers have none.
void (*with_interpolation(void (*mixer)(), int32_t interpol))()
{
    static void (*const mono[])() = {mix_mono16, mix_mono16_rh, mix_mono16_crux};
    static void (*const stereo_mixers[])() = {mix_stereo16, mix_stereo16_rh, mix_stereo16_crux};
    const int k = interpol == 0 ? 0 : interpol == 1 ? 1 : 2;
    for (auto *const *family : {mono, stereo_mixers})
        for (int i = 0; i < 3; i++)
            if (family[i] == mixer)
                return family[k];
    return mixer;
}

} // namespace

void audio_apply_pref_changes()
{
    if (host_sound.available() && sound_prefs_differ(pending_prefs, current_prefs)) {
        host_sound.close();
        copy_sound_prefs(current_prefs, pending_prefs);
        if (current_prefs.sound_output > 1 && !host_sound.open()) {
            log_message("Sorry, can't initialize sound.\n");
            current_prefs.sound_output = pending_prefs.sound_output = 0;
        }
        paula.audio_last_cycle = cycle_clock - 1;
        paula.sample_countdown = sample_interval;
        setup_frame_rate();
    }
    stereo_stage_setup(current_prefs.sound_stereo_separation, current_prefs.sound_stereo_mixing_delay);
    sample_mixer = with_interpolation(sample_mixer, current_prefs.sound_interpol);
    if (current_prefs.sound_output == 0) {
        event_disarm(EV_AUDIO);
        schedule_next_event();
    }
}
