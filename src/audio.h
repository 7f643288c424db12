// Paula's four audio channels, the sample output and the mixers.
#pragma once
#include <cstdint>
#include <cstddef>

// An event time or period that means "none"; a period never written since reset.
constexpr uint32_t AUDIO_NONE = 0xFFFFFFFFu;
constexpr uint32_t AUDIO_PERIOD_UNSET = 0xFFFFFFFEu;

struct paula_channel {
    uint32_t output_mask = 0xFFFFFFFFu;   // 0 while the channel modulates its neighbour
    uint32_t event_time = AUDIO_NONE;     // cycle units to the next step; AUDIO_NONE: none
    uint8_t dma_on;
    uint8_t wrap_pending;
    uint32_t location;
    uint32_t pointer;
    int32_t sample;
    int32_t previous_sample;
    int32_t state;          // 0 idle, 1 DMA starting, 5 waiting for the first word, 2 high, 3 low
    uint32_t period = AUDIO_PERIOD_UNSET;   // AUDxPER x 512, or AUDIO_NONE
    int32_t volume;
    uint32_t length;
    uint32_t length_left;
    uint16_t data;
    uint16_t data_latch;
    int32_t fetch_request;
    int32_t fetch_defer;
};

extern uint32_t sample_interval;

// Handler of event slot 2.
void audio_event_handler();
// Channel register writes (channel 0-3).
void audio_write_lch(int channel, uint16_t value);
void audio_write_lcl(int channel, uint16_t value);
void audio_write_len(int channel, uint16_t value);
void audio_write_per(int channel, uint16_t value);
void audio_write_vol(int channel, uint16_t value);
void audio_write_dat(int channel, uint16_t value);
// DMA changed (0) or the per-line DMA step (1).
void audio_dma_change(int at_line_end);
void audio_catch_up();
void audio_channel_step(int channel);
void audio_set_modulation();
// Called with every INTREQ value that touches the audio bits.
void audio_stub(uint16_t value);
void audio_clear_channels();
// The shortest period the channels play at below sound output 3, in cycle units.
uint32_t audio_minimum_period();

// The "AUD0"-"AUD3" chunk bodies (24 bytes). Save writes into buffer, or into a new 100-byte
// buffer (freed with free) when buffer is null, and returns it. Restore answers the position
// after the body, or null (nothing restored, the restore under way cancelled) when it is not
// its size.
constexpr size_t AUDIO_CHUNK_BYTES = 24;
uint8_t *audio_state_save(int channel, size_t *length, uint8_t *buffer);
const uint8_t *audio_state_restore(int channel, const uint8_t *body, size_t length);

// ---- Sample output ----
constexpr size_t SOUND_BUFFER_SIZE = 88200;
extern uint8_t sound_buffer[SOUND_BUFFER_SIZE];
extern uint8_t *sound_buffer_pos;
extern int32_t sound_buffer_bytes;
extern void (*sample_mixer)();

void mix_mono8();
void mix_stereo8();
void mix_mono16();
void mix_mono16_rh();
void mix_mono16_crux();
void mix_stereo16();
void mix_stereo16_rh();
void mix_stereo16_crux();

// The stereo separation and mixing-delay stage of the 16-bit stereo mixers.
struct stereo_stage {
    int32_t mix_on;
    int32_t weight_own;
    int32_t weight_cross;
    uint32_t delay_mask;
    uint32_t ring_index;
    int32_t ring_left[1024];
    int32_t ring_right[1024];
};

// The channels, the catch-up's clocks and the stereo stage. Written and read by audio.cpp
// alone; tests and the audio bench inspect and set it.
struct audio_state {
    paula_channel audio_channel[4];
    // The cycle_clock value up to which channels and sample output have been advanced.
    uint32_t audio_last_cycle;
    // Cycle units until the next output sample, reloaded from sample_interval.
    uint32_t sample_countdown;
    stereo_stage stereo;
};
extern audio_state paula;

// Sets the weights and delay from a separation and a mixing delay (weights 0-32, delay 0-11).
void stereo_stage_setup(int32_t separation, int32_t delay);

void toggle_interpolation();
void audio_apply_pref_changes();
// Steps to the next sound interpolation method.
void toggle_interpolation();
