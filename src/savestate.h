// Save states: the state mode word, the requested state file, the big-endian value writers
// and readers, and state_io, on which every chunk body is described once for its save and
// its restore.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

constexpr uint32_t STATE_MODE_IDLE = 0;
constexpr uint32_t STATE_MODE_RESTORING = 2;
constexpr uint32_t STATE_MODE_RESTORE_REQUESTED = 8;
constexpr uint32_t STATE_MODE_REWINDING = 16;
constexpr uint32_t STATE_MODE_REWIND_REQUESTED = 32;
constexpr int STATE_FILE_PATH_SIZE = 2560;

extern uint32_t state_mode;
extern char state_file_path[STATE_FILE_PATH_SIZE];

// Writers: store the value big-endian at *dst and advance *dst. The caller sizes the
// buffer for the body it builds.
void state_put_u8(uint8_t **dst, uint32_t v);
void state_put_u16(uint8_t **dst, uint32_t v);
void state_put_u32(uint8_t **dst, uint32_t v);
void state_put_u64(uint8_t **dst, uint64_t v);
// Stores the text with its terminating zero byte.
void state_put_string(uint8_t **dst, const char *s);

// A bounded read cursor over one chunk body. Readers never read at or past end: a read
// that does not fit answers 0 (an empty text), consumes nothing and sets overrun, so a
// chunk reader checks overrun once after its reads.
struct state_reader {
    const uint8_t *pos;
    const uint8_t *end;
    int overrun;
};

state_reader state_reader_make(const uint8_t *body, size_t len);
// The length check of every fixed-size chunk body: true when body holds exactly need bytes.
// A short or oversized body restores nothing: it logs "State chunk NAME is LEN bytes, NEED
// expected: not restored" and cancels the restore under way (savestate_restore_failed).
bool state_body_fits(const char *name, const uint8_t *body, size_t len, size_t need);
uint8_t state_get_u8(state_reader *r);
uint16_t state_get_u16(state_reader *r);
uint32_t state_get_u32(state_reader *r);
uint64_t state_get_u64(state_reader *r);
// Copies a zero-terminated text into out (at most out_size - 1 characters, always
// terminated) and consumes it with its zero byte. A text without a zero byte before the
// end is an overrun.
void state_get_string(state_reader *r, char *out, size_t out_size);

// One description of a chunk body, walked in both directions, so that no field is saved
// and not restored. A component describes its body once, field by field, on a state_io:
// saving, each call writes at the cursor; restoring, each call reads the value there (through
// the bounded reader) and stores it. What a restore does beyond storing a value (a register
// write, a value worked out again) the description does as a step of its own under
// restoring(); what only a save does, under saving().
class state_io {
public:
    // Saving into buffer, which the caller sizes for the body.
    static state_io saver(uint8_t *buffer);
    // Restoring from a body of len bytes.
    static state_io restorer(const uint8_t *body, size_t len);

    bool saving() const { return direction_ == direction::save; }
    bool restoring() const { return direction_ == direction::restore; }
    // The bytes written (saving), or the position after the bytes read (restoring).
    size_t saved_length() const { return static_cast<size_t>(out_ - start_); }
    const uint8_t *read_end() const { return in_.pos; }

    // A field: saved as it stands at the width given; restored as the value read, masked.
    template <class T> void u8(T &field, uint32_t mask = 0xFF) { store(field, value_u8(field_bits(field)), mask); }
    template <class T> void u16(T &field, uint32_t mask = 0xFFFF) { store(field, value_u16(field_bits(field)), mask); }
    template <class T> void u32(T &field, uint32_t mask = 0xFFFFFFFFu) { store(field, value_u32(field_bits(field)), mask); }
    // A value: saving writes v and answers it as written; restoring answers the value read
    // (the description then says where it goes).
    uint32_t value_u8(uint32_t v);
    uint32_t value_u16(uint32_t v);
    uint32_t value_u32(uint32_t v);
    // A value that is only saved (a register as a read gives it): get runs when saving;
    // restoring passes over its bytes.
    template <class F> void saved_u16(F &&get) { value_u16(saving() ? static_cast<uint32_t>(get()) : 0u); }
    template <class F> void saved_u32(F &&get) { value_u32(saving() ? static_cast<uint32_t>(get()) : 0u); }
    // A zero-terminated text in text (size bytes): saved with its zero byte; restored into
    // text, cut to size - 1 characters (state_get_string).
    void string(char *text, size_t size);
    // Restoring: a read did not fit in the body (the values it answered are 0).
    bool overrun() const { return in_.overrun != 0; }
    // Unassigned bytes: saved as zeros, passed over by a restore.
    void zeros(size_t bytes);
    // Fields that are saved but not restored: restoring, describe's bytes are passed over,
    // nothing is stored and its restore steps do not run.
    template <class F> void saved_only(F &&describe)
    {
        const direction was = direction_;
        if (was == direction::restore)
            direction_ = direction::pass_over;
        describe(*this);
        direction_ = was;
    }

private:
    enum class direction { save, restore, pass_over };
    template <class T> static uint32_t field_bits(const T &field) { return static_cast<uint32_t>(field); }
    template <class T> void store(T &field, uint32_t v, uint32_t mask)
    {
        if (restoring())
            field = static_cast<T>(v & mask);
    }
    direction direction_ = direction::save;
    uint8_t *start_ = nullptr;
    uint8_t *out_ = nullptr;
    state_reader in_{};
};

// A restore of a body whose first need bytes are its own (the caller has checked that there are
// that many): answers the position after them.
template <class F> const uint8_t *state_restore_leading(const uint8_t *body, size_t need, F &&describe)
{
    state_io io = state_io::restorer(body, need);
    describe(io);
    return io.read_end();
}

// The two ends of a chunk: a save describes the body into buffer and stores its length; a
// restore takes a body only at its exact size (state_body_fits: otherwise nothing is
// restored) and answers the position after it.
template <class F> uint8_t *state_save_body(uint8_t *buffer, size_t *length, F &&describe)
{
    state_io io = state_io::saver(buffer);
    describe(io);
    if (length != nullptr)
        *length = io.saved_length();
    return buffer;
}

template <class F>
const uint8_t *state_restore_body(const char *name, const uint8_t *body, size_t length, size_t need, F &&describe)
{
    if (!state_body_fits(name, body, length, need))
        return nullptr;
    return state_restore_leading(body, need, std::forward<F>(describe));
}

// CRC-32 of a block (the zlib polynomial).
uint32_t crc32_block(const void *p, uint32_t len);

// Reads the RAM chunk body at file_pos of the open state file into dest (at most capacity
// bytes), inflating it when the chunk is compressed. Answers the bytes stored.
uint32_t savestate_load_ram(uint32_t file_pos, uint8_t *dest, uint32_t capacity);

// Restoring: the whole named state file, or the newest rewind capture; then closing it.
void savestate_restore_file(const char *name);
void savestate_restore_capture();
void savestate_close();
// A chunk that could not be read cancels the restore under way: the reset that completes it
// goes on as a plain reset, and the restore is not reported as done.
void savestate_restore_failed();

// The rewind capture buffer.
void savestate_init_capture();
void savestate_free_capture();
// The periodic rewind capture, at every frame end that does not quit (argument 0); it
// decides itself whether a capture is due.
void savestate_take_capture(int forced);
// Asks for a rewind to the previous capture; acted upon at the frame end.
void savestate_request_rewind(int steps);
// Quick-saves (save 1) or quick-restores (save 0) state slot 0-9.
void savestate_quick_slot(int slot, int save);
