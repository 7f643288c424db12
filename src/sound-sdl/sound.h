// The SDL sound driver: plays the mixers' frames through SDL's callback audio, in step with
// the device.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>

struct prefs_record;

// Set by a successful probe.
extern uint32_t sound_probe_ok;
extern int32_t sound_available;
extern std::atomic<int> sound_open;
extern uint32_t open_frequency;
extern int32_t last_frame_rate;

int audio_probe();
int audio_init_host();
int audio_open();
void audio_close();
// Hands the full sound buffer to the device; returns once it has been copied, or at once
// while the device is paused or closed (the buffer is then dropped).
void audio_submit_buffer();
// Set while the host sound is paused; full buffers are then dropped.
extern std::atomic<int> device_paused;
// Who holds the device paused: warp mode (and a debugger holding the console), and the
// paused emulation. The device plays again once no hold is left.
enum : uint32_t { SOUND_HOLD_WARP = 1, SOUND_HOLD_EMULATION_PAUSE = 2 };
// Takes the hold; answers 1.
int audio_pause(uint32_t hold = SOUND_HOLD_WARP);
// Gives the hold back; answers 0. The warp hold's release silences the sound buffer, whose
// frames are stale after warp mode dropped buffers; the pause's release keeps the frames
// mixed before the pause.
int audio_resume(uint32_t hold = SOUND_HOLD_WARP);
void audio_clear_buffer();
// A negative frame rate means the last one given.
void audio_set_rate(int32_t frame_rate);
// The emulated time between two output frames, in cycle units, for a device frequency and a
// frame rate; 0 when either is not above 0.
uint32_t compute_sample_interval(int32_t frequency, int32_t frame_rate);

// Frames per device buffer and the buffer's bytes for the preferences, held within the
// sound buffer; frames 0 when the preferences are refused (a frequency not above 0).
struct sound_buffer_shape {
    uint32_t frames;
    uint32_t bytes;
};
sound_buffer_shape sound_buffer_for(const prefs_record &p);

void sound_driver_volume(int step);
void sound_driver_defaults(prefs_record *p);
void sound_driver_save(FILE *f, const prefs_record *p);
int sound_driver_parse(prefs_record *p, const char *key, const char *value);
