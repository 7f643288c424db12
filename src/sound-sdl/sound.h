// The SDL sound driver: plays the mixers' frames through SDL's callback audio, in step with
// the device.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "host_drivers.h"

struct prefs_record;

// The driver's state shared with its tests: the probe's answer, whether a device could be and
// is open, its frequency, the last frame rate given, and the pause (the hand-over drops full
// buffers while the device is paused) with the holds now taken (emulation thread only).
struct sound_driver_state {
    uint32_t sound_probe_ok;   // set by a successful probe
    int32_t sound_available;
    std::atomic<int> sound_open;
    uint32_t open_frequency;
    int32_t last_frame_rate = 50;
    std::atomic<int> device_paused;
    uint32_t pause_holds;      // the SOUND_HOLD_ bits (host_drivers.h)
};
extern sound_driver_state sound_driver;

// Fills in the core's sound record (host_drivers.h) with this driver.
void sdl_sound_install();

int audio_probe();
int audio_init_host();
int audio_open();
void audio_close();
// Hands the full sound buffer to the device; returns once it has been copied, or at once
// while the device is paused or closed (the buffer is then dropped).
void audio_submit_buffer();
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
