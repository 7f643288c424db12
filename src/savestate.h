// Save states: the state mode word, the requested state file, and the big-endian value
// writers and readers that every chunk body is built from.
#pragma once
#include <cstddef>
#include <cstdint>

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
