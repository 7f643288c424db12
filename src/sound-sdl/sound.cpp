// The SDL sound driver. A driver thread opens the device on request; SDL's audio thread runs
// the callback, which takes each full sound buffer from the emulation thread. The emulation
// hands a buffer over and waits until the callback has copied it, so with sound on it runs
// in step with the device.
// Entry points: sdl_sound_install (the host's driver installation), audio_probe and
// audio_init_host (start-up), audio_open and audio_close, audio_submit_buffer (the mixers, once
// per full buffer), audio_pause and audio_resume, audio_set_rate, audio_clear_buffer.
#include "sound-sdl/sound.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio.h"
#include "beam.h"
#include "events.h"
#include "log.h"
#include "options.h"

// Opening and closing travel as requests through a small ring to the driver thread, which answers
// on reply_sem, so the caller goes on only once the mixer, sample interval and buffer size are set
// or the open has failed. From then on two semaphores pace playback: audio_submit_buffer posts
// data_ready_sem and sleeps on data_used_sem, while audio_callback waits on the first, copies
// sound_buffer and posts the second. sound_driver carries the open, pause and rate state between
// calls. Closing has to release a waiting callback and join the driver thread before the
// semaphores are destroyed.
sound_driver_state sound_driver;

namespace {

// Filled from the preferences before each SDL_OpenAudio. As no second record is passed for the
// obtained format, SDL converts for the hardware itself, and these values stay true for the
// samples the callback delivers.
SDL_AudioSpec audio_spec;

// Read by SDL's audio thread while the emulation thread writes them.
std::atomic<int> audio_closing;
std::atomic<int> callback_waiting;
// The hand-over semaphores exist: the callback may use them.
std::atomic<int> callback_ready;
// Made afresh with count 0 at each open, so a post left over from an earlier session cannot let a
// wait through.
SDL_sem *data_ready_sem, *data_used_sem, *reply_sem;
SDL_Thread *driver_thread;

enum { AUDIO_REQ_OPEN = 0, AUDIO_REQ_CLOSE = 1 };

// Requests from the emulation thread to the driver thread. Every index and flag is read and
// written under the lock. The ring is made once and kept for later opens.
struct request_ring {
    SDL_sem *lock, *not_empty, *not_full;
    int32_t slots[20];
    int32_t size;
    int32_t read_index, write_index;
    int32_t writer_waiting, reader_waiting;
};
request_ring audio_request_ring;

// Either all three semaphores exist or none does: a partial failure destroys what was made and
// nulls the pointers. That is why a non-null lock alone proves the ring usable, and why a later
// open can try again.
bool ring_ready()
{
    request_ring &r = audio_request_ring;
    if (r.lock != nullptr)
        return true;
    r.size = 20;
    r.lock = SDL_CreateSemaphore(1);
    r.not_empty = SDL_CreateSemaphore(0);
    r.not_full = SDL_CreateSemaphore(0);
    if (r.lock != nullptr && r.not_empty != nullptr && r.not_full != nullptr)
        return true;
    for (SDL_sem **s : {&r.lock, &r.not_empty, &r.not_full}) {
        if (*s != nullptr)
            SDL_DestroySemaphore(*s);
        *s = nullptr;
    }
    return false;
}

void ring_put(int32_t code)
{
    request_ring &r = audio_request_ring;
    SDL_SemWait(r.lock);
    // Equal indices mean an empty ring, so one slot stays unused to tell full from empty: 20 slots
    // hold at most 19 codes. With write_index 19, next wraps to 0, and the ring is full if
    // read_index is 0.
    const int32_t next = (r.write_index + 1) % r.size;
    while (next == r.read_index) {
        // The flag is set under the lock and the lock is released before sleeping, or the reader
        // could never make room. A post that arrives between the release and the wait is kept in
        // the semaphore's count, and the loop tests the indices again after waking.
        r.writer_waiting = 1;
        SDL_SemPost(r.lock);
        SDL_SemWait(r.not_full);
        SDL_SemWait(r.lock);
    }
    r.slots[r.write_index] = code;
    r.write_index = next;
    if (r.reader_waiting) {
        r.reader_waiting = 0;
        SDL_SemPost(r.not_empty);
    }
    SDL_SemPost(r.lock);
}

int32_t ring_get()
{
    request_ring &r = audio_request_ring;
    SDL_SemWait(r.lock);
    while (r.read_index == r.write_index) {
        r.reader_waiting = 1;
        SDL_SemPost(r.lock);
        SDL_SemWait(r.not_empty);
        SDL_SemWait(r.lock);
    }
    const int32_t code = r.slots[r.read_index];
    r.read_index = (r.read_index + 1) % r.size;
    // Clearing the flag before the post gives one wake-up for each announced wait; with no writer
    // waiting, not_full is left alone.
    if (r.writer_waiting) {
        r.writer_waiting = 0;
        SDL_SemPost(r.not_full);
    }
    SDL_SemPost(r.lock);
    return code;
}

// Unsigned 8-bit samples rest at their midpoint, 0x80, signed 16-bit ones at 0. The answer follows
// audio_spec.format, so the record must be filled before a buffer is silenced for a new format.
uint8_t silence_byte() { return audio_spec.format == AUDIO_U8 ? 0x80 : 0x00; }

void audio_callback(void *, Uint8 *stream, int len)
{
    if (len <= 0)
        return;
    const size_t want = static_cast<size_t>(len);
    // Without the semaphores, or during a close, the callback must not wait, so it plays silence
    // and returns.
    if (!callback_ready.load() || audio_closing.load()) {
        std::memset(stream, silence_byte(), want);
        return;
    }
    callback_waiting = 1;
    SDL_SemWait(data_ready_sem);
    // The wake-up may come from audio_close rather than from a full buffer, so the flag is tested
    // again. data_used_sem is not posted here, as no buffer was handed over.
    if (audio_closing.load()) {
        callback_waiting = 0;
        std::memset(stream, silence_byte(), want);
        return;
    }
    // The copy is limited to what SDL asks for and the rest is silence: with 4000 bytes ready and
    // 4096 wanted, the last 96 are filled with the silence byte.
    size_t n = sound_buffer_bytes > 0 ? static_cast<size_t>(sound_buffer_bytes) : 0;
    if (n > want)
        n = want;
    std::memcpy(stream, sound_buffer, n);
    std::memset(stream + n, silence_byte(), want - n);
    // Posted only after the copy, because the emulation thread starts overwriting sound_buffer as
    // soon as it wakes.
    SDL_SemPost(data_used_sem);
    callback_waiting = 0;
}

void fill_audio_spec(const prefs_record &p)
{
    const sound_buffer_shape shape = sound_buffer_for(p);
    std::memset(&audio_spec, 0, sizeof audio_spec);
    audio_spec.freq = p.sound_frequency;
    // 16-bit samples in the host's own byte order, as the mixers write them.
    audio_spec.format = p.sound_bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
    audio_spec.channels = p.sound_channels == 0 ? 1 : 2;
    audio_spec.samples = static_cast<Uint16>(shape.frames);
    audio_spec.callback = audio_callback;
    audio_spec.userdata = nullptr;
}

void set_sample_interval(int32_t frame_rate)
{
    // An answer of 0 means that no interval can be worked out; the previous sample_interval then
    // stays in force.
    const uint32_t interval = compute_sample_interval(static_cast<int32_t>(sound_driver.open_frequency), frame_rate);
    if (interval != 0)
        sample_interval = interval;
}

int audio_thread(void *)
{
    for (;;) {
        const int32_t code = ring_get();
        if (code == AUDIO_REQ_CLOSE) {
            SDL_SemPost(reply_sem);
            return 0;
        }
        if (code != AUDIO_REQ_OPEN)
            continue;
        // The format must be known before the next line, whose silence byte depends on it.
        fill_audio_spec(current_prefs);
        std::memset(sound_buffer, silence_byte(), SOUND_BUFFER_SIZE);
        if (audio_spec.samples == 0 || SDL_OpenAudio(&audio_spec, nullptr) < 0) {
            log_message("Couldn't open audio: %s\n",
                        audio_spec.samples == 0 ? "the sound frequency is not above 0" : SDL_GetError());
            // The emulation thread sees sound_open 0 and waits for this thread's end.
            SDL_SemPost(reply_sem);
            return 0;
        }
        const bool mono = current_prefs.sound_channels == 0;
        if (audio_spec.format == AUDIO_U8)
            sample_mixer = mono ? mix_mono8 : mix_stereo8;
        else
            sample_mixer = mono ? mix_mono16 : mix_stereo16;
        sound_driver.sound_open = 1;
        sound_driver.last_frame_rate = static_cast<int32_t>(beam_frame_rate());
        sound_driver.open_frequency = static_cast<uint32_t>(current_prefs.sound_frequency);
        set_sample_interval(sound_driver.last_frame_rate);
        sound_driver.sound_available = 1;
        const uint32_t bytes_per_sample = current_prefs.sound_bits == 8 ? 1 : 2;
        // For 4410 frames of 16-bit stereo this is 4410 * 2 * 2 = 17640 bytes, the same size that
        // sound_buffer_for gives.
        sound_buffer_bytes = static_cast<int32_t>(audio_spec.samples * bytes_per_sample * audio_spec.channels);
        log_message("SDL sound driver found and configured for %d bits at %d Hz, buffer is %d ms (%d bytes).\n",
                    current_prefs.sound_bits == 8 ? 8 : 16, audio_spec.freq,
                    static_cast<int>(audio_spec.samples * 1000 / audio_spec.freq), sound_buffer_bytes);
        sound_buffer_pos = sound_buffer;
        // The reply comes last, so audio_open finds every setting above in place. The thread then
        // sleeps in ring_get until the close request.
        SDL_SemPost(reply_sem);
    }
}

void destroy_handover_semaphores()
{
    callback_ready = 0;
    for (SDL_sem **s : {&data_ready_sem, &data_used_sem, &reply_sem}) {
        if (*s != nullptr)
            SDL_DestroySemaphore(*s);
        *s = nullptr;
    }
}

} // namespace

// Frames are the frequency times the latency in milliseconds over 1000, then held between 1 and
// the limit. 44100 Hz at 100 ms gives 4410 frames, or 17640 bytes in 16-bit stereo if
// SOUND_BUFFER_SIZE allows it. A latency of 0 or less counts as 1 ms; a frequency of 0 or less
// answers an empty shape, which the openers refuse.
sound_buffer_shape sound_buffer_for(const prefs_record &p)
{
    if (p.sound_frequency <= 0)
        return {0, 0};
    const uint32_t frame_bytes = (p.sound_bits == 8 ? 1u : 2u) * (p.sound_channels == 0 ? 1u : 2u);
    int64_t frames = static_cast<int64_t>(p.sound_frequency) * (p.sound_latency > 0 ? p.sound_latency : 1) / 1000;
    // The device buffer is one fill of the sound buffer and fits the record's 16-bit field.
    const int64_t most = std::min<int64_t>(0xFFFF, SOUND_BUFFER_SIZE / frame_bytes);
    if (frames < 1)
        frames = 1;
    if (frames > most)
        frames = most;
    return {static_cast<uint32_t>(frames), static_cast<uint32_t>(frames) * frame_bytes};
}

uint32_t compute_sample_interval(int32_t frequency, int32_t frame_rate)
{
    if (frequency <= 0)
        return 0;
    // Locked to the display, the interval comes from the frame rate: units per frame (227 * 312
    // colour clocks, or 227 * 262 for NTSC) times frames per second, divided by the frequency and
    // rounded up. The product is formed in 64 bits and the result capped at 32.
    if (current_prefs.gfx_vsync && current_prefs.gfx_fullscreen_amiga) {
        if (frame_rate <= 0)
            return 0;
        const uint64_t units = current_prefs.ntsc ? 227ull * 262 * COLOUR_CLOCK_UNITS : 227ull * 312 * COLOUR_CLOCK_UNITS;
        const uint64_t f = static_cast<uint64_t>(frequency);
        const uint64_t v = (static_cast<uint64_t>(frame_rate) * units + f - 1) / f;
        return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
    }
    // Otherwise the frame rate plays no part: 44100 Hz gives 7987200 * 227 / 44100 = 41113.25, cut
    // to 41113. Results below 1 become 1, since 0 is kept for failure.
    const double v = 7987200.0 / (static_cast<double>(frequency) / 227.0);
    if (!(v >= 1.0))
        return 1;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

int audio_probe()
{
    sound_driver.sound_probe_ok = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        sound_driver.sound_available = 0;
        return 0;
    }
    fill_audio_spec(current_prefs);
    if (audio_spec.samples == 0 || SDL_OpenAudio(&audio_spec, nullptr) < 0) {
        log_message("Couldn't open audio: %s\n",
                    audio_spec.samples == 0 ? "the sound frequency is not above 0" : SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sound_driver.sound_available = 0;
        return 0;
    }
    // The device was opened only to see whether it can be, and it is never unpaused here. The
    // audio subsystem stays initialised after a success.
    SDL_CloseAudio();
    sound_driver.sound_available = 1;
    sound_driver.sound_probe_ok = 1;
    return 1;
}

int audio_init_host() { return audio_open(); }

namespace {

int probe_ok() { return sound_driver.sound_probe_ok != 0; }
int available() { return sound_driver.sound_available; }

} // namespace

void sdl_sound_install()
{
    host_sound = {
        .probe = audio_probe,
        .probe_ok = probe_ok,
        .init_host = audio_init_host,
        .open = audio_open,
        .close = audio_close,
        .available = available,
        .submit_buffer = audio_submit_buffer,
        .clear_buffer = audio_clear_buffer,
        .pause = audio_pause,
        .resume = audio_resume,
        .set_rate = audio_set_rate,
        .volume = sound_driver_volume,
        .defaults = sound_driver_defaults,
        .save = sound_driver_save,
        .parse = sound_driver_parse,
    };
}

int audio_open()
{
    if (sound_driver.sound_open.load())
        return 1;
    audio_closing = 0;
    callback_waiting = 0;
    sound_driver.device_paused = 0;
    sound_driver.pause_holds = 0;
    if (!ring_ready())
        return 0;
    // With sound_open 0 no driver thread is running, so the ring can be emptied without its lock.
    audio_request_ring.read_index = audio_request_ring.write_index = 0;
    audio_request_ring.writer_waiting = audio_request_ring.reader_waiting = 0;
    data_ready_sem = SDL_CreateSemaphore(0);
    data_used_sem = SDL_CreateSemaphore(0);
    reply_sem = SDL_CreateSemaphore(0);
    if (data_ready_sem == nullptr || data_used_sem == nullptr || reply_sem == nullptr) {
        destroy_handover_semaphores();
        return 0;
    }
    callback_ready = 1;
    driver_thread = SDL_CreateThread(audio_thread, nullptr);
    if (driver_thread == nullptr) {
        destroy_handover_semaphores();
        return 0;
    }
    ring_put(AUDIO_REQ_OPEN);
    SDL_SemWait(reply_sem);
    // The reply itself does not tell success from failure; sound_open does.
    if (!sound_driver.sound_open.load()) {
        // The driver thread ended after its failed open.
        SDL_WaitThread(driver_thread, nullptr);
        driver_thread = nullptr;
        destroy_handover_semaphores();
        return 0;
    }
    // SDL opens a device paused, so callbacks begin only here, after the hand-over state is
    // complete.
    SDL_PauseAudio(0);
    return 1;
}

void audio_close()
{
    if (!sound_driver.sound_open.load())
        return;
    SDL_PauseAudio(1);
    audio_clear_buffer();
    // The closing flag comes first and the data semaphore is always posted, so a callback
    // that waits, or has entered and is about to wait, takes the post and returns.
    audio_closing = 1;
    SDL_SemPost(data_ready_sem);
    ring_put(AUDIO_REQ_CLOSE);
    SDL_SemWait(reply_sem);
    // The reply shows only that the request was taken. Joining makes sure the thread has finished
    // with reply_sem before it is destroyed.
    SDL_WaitThread(driver_thread, nullptr);
    driver_thread = nullptr;
    SDL_CloseAudio();
    destroy_handover_semaphores();
    sound_driver.sound_open = 0;
    sound_driver.device_paused = 0;
    sound_driver.pause_holds = 0;
}

void audio_submit_buffer()
{
    // A closed or paused device runs no callback to post data_used_sem, so waiting for one would
    // stall the emulation; the buffer is dropped instead.
    if (!sound_driver.sound_open.load() || sound_driver.device_paused.load() || data_ready_sem == nullptr)
        return;
    SDL_SemPost(data_ready_sem);
    SDL_SemWait(data_used_sem);
}

int audio_pause(uint32_t hold)
{
    // Each reason for pausing has its own bit, and repeating a hold changes nothing. With holds 1
    // and 2 set, releasing 1 leaves the device paused until 2 is released too.
    sound_driver.pause_holds |= hold;
    sound_driver.device_paused = 1;
    if (sound_driver.sound_open.load())
        SDL_PauseAudio(1);
    return 1;
}

int audio_resume(uint32_t hold)
{
    sound_driver.pause_holds &= ~hold;
    // Releasing the warp hold silences the old samples even when another hold keeps the device
    // paused.
    if (hold & SOUND_HOLD_WARP)
        audio_clear_buffer();
    if (sound_driver.pause_holds != 0)
        return 0;
    sound_driver.device_paused = 0;
    if (sound_driver.sound_open.load())
        SDL_PauseAudio(0);
    return 0;
}

void audio_clear_buffer()
{
    // Only the contents change; the mixers' position in the buffer stays where it was.
    std::memset(sound_buffer, silence_byte(), SOUND_BUFFER_SIZE);
}

void audio_set_rate(int32_t frame_rate)
{
    // A negative rate asks for the last one again, which recomputes the interval after another
    // setting has changed. The rate is remembered even while sound is closed, but the next open
    // replaces it with beam_frame_rate().
    if (frame_rate < 0)
        frame_rate = sound_driver.last_frame_rate;
    sound_driver.last_frame_rate = frame_rate;
    if (!sound_driver.sound_open.load())
        return;
    set_sample_interval(frame_rate);
}

void sound_driver_volume(int) {}
void sound_driver_defaults(prefs_record *) {}
void sound_driver_save(FILE *, const prefs_record *) {}
int sound_driver_parse(prefs_record *, const char *, const char *) { return 0; }
