// Save states: the big-endian writers and bounded readers every chunk body is built from,
// the state mode, and the restore, rewind and quick-slot requests (this build holds no state
// file, so a restore ends before anything is changed).
// Entry points: state_put_u8 ... state_put_string and state_reader_make, state_get_u8 ...
// state_get_string, state_body_fits, state_io (the components' chunk descriptions), crc32_block,
// savestate_restore_file and savestate_restore_capture (the main loop), savestate_close,
// savestate_restore_failed, savestate_load_ram (the memory map), savestate_take_capture (the
// frame end), savestate_request_rewind, savestate_quick_slot (the state hotkeys).
#include "savestate.h"

#include <cstring>
#include <zlib.h>

#include "byteorder.h"
#include "log.h"
#include "zfile.h"

uint32_t state_mode;
char state_file_path[STATE_FILE_PATH_SIZE];

void state_put_u8(uint8_t **dst, uint32_t v)
{
    **dst = static_cast<uint8_t>(v);
    *dst += 1;
}

void state_put_u16(uint8_t **dst, uint32_t v)
{
    put_be16(*dst, v);
    *dst += 2;
}

void state_put_u32(uint8_t **dst, uint32_t v)
{
    put_be32(*dst, v);
    *dst += 4;
}

void state_put_u64(uint8_t **dst, uint64_t v)
{
    put_be32(*dst, static_cast<uint32_t>(v >> 32));
    put_be32(*dst + 4, static_cast<uint32_t>(v));
    *dst += 8;
}

void state_put_string(uint8_t **dst, const char *s)
{
    size_t n = std::strlen(s) + 1;
    std::memcpy(*dst, s, n);
    *dst += n;
}

bool state_body_fits(const char *name, const uint8_t *body, size_t len, size_t need)
{
    if (body != nullptr && len == need)
        return true;
    log_message("State chunk %s is %zu bytes, %zu expected: not restored\n", name,
                body == nullptr ? static_cast<size_t>(0) : len, need);
    savestate_restore_failed();
    return false;
}

state_reader state_reader_make(const uint8_t *body, size_t len)
{
    state_reader r;
    r.pos = body;
    r.end = body + len;
    r.overrun = 0;
    return r;
}

// True when n more bytes can be read; marks the overrun otherwise.
static bool reader_has(state_reader *r, size_t n)
{
    if (static_cast<size_t>(r->end - r->pos) < n) {
        r->overrun = 1;
        return false;
    }
    return true;
}

uint8_t state_get_u8(state_reader *r)
{
    if (!reader_has(r, 1))
        return 0;
    return *r->pos++;
}

uint16_t state_get_u16(state_reader *r)
{
    if (!reader_has(r, 2))
        return 0;
    uint16_t v = get_be16(r->pos);
    r->pos += 2;
    return v;
}

uint32_t state_get_u32(state_reader *r)
{
    if (!reader_has(r, 4))
        return 0;
    uint32_t v = get_be32(r->pos);
    r->pos += 4;
    return v;
}

uint64_t state_get_u64(state_reader *r)
{
    if (!reader_has(r, 8))
        return 0;
    uint64_t v = (static_cast<uint64_t>(get_be32(r->pos)) << 32) | get_be32(r->pos + 4);
    r->pos += 8;
    return v;
}

void state_get_string(state_reader *r, char *out, size_t out_size)
{
    if (out_size > 0)
        out[0] = '\0';
    size_t avail = static_cast<size_t>(r->end - r->pos);
    const void *zero = avail > 0 ? std::memchr(r->pos, 0, avail) : nullptr;
    if (zero == nullptr) {
        r->overrun = 1;
        return;
    }
    size_t n = static_cast<size_t>(static_cast<const uint8_t *>(zero) - r->pos);
    if (out_size > 0) {
        size_t copy = n < out_size - 1 ? n : out_size - 1;
        std::memcpy(out, r->pos, copy);
        out[copy] = '\0';
    }
    r->pos += n + 1;
}

state_io state_io::saver(uint8_t *buffer)
{
    state_io io;
    io.direction_ = direction::save;
    io.start_ = io.out_ = buffer;
    return io;
}

state_io state_io::restorer(const uint8_t *body, size_t len)
{
    state_io io;
    io.direction_ = direction::restore;
    io.in_ = state_reader_make(body, len);
    return io;
}

uint32_t state_io::value_u8(uint32_t v)
{
    if (saving()) {
        state_put_u8(&out_, v);
        return v & 0xFF;
    }
    return state_get_u8(&in_);
}

uint32_t state_io::value_u16(uint32_t v)
{
    if (saving()) {
        state_put_u16(&out_, v);
        return v & 0xFFFF;
    }
    return state_get_u16(&in_);
}

uint32_t state_io::value_u32(uint32_t v)
{
    if (saving()) {
        state_put_u32(&out_, v);
        return v;
    }
    return state_get_u32(&in_);
}

void state_io::string(char *text, size_t size)
{
    if (saving())
        state_put_string(&out_, text);
    else if (restoring())
        state_get_string(&in_, text, size);
    else
        state_get_string(&in_, nullptr, 0);
}

void state_io::zeros(size_t bytes)
{
    for (size_t i = 0; i < bytes; i++)
        value_u8(0);
}

uint32_t crc32_block(const void *p, uint32_t len)
{
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), static_cast<const Bytef *>(p), len));
}

// No state file is ever open: the chunk readers that would fill the machine are not part of
// this build, so every restore ends before anything is changed.
uint32_t savestate_load_ram(uint32_t, uint8_t *, uint32_t)
{
    return 0;
}

// A restore that cannot be done leaves the machine as it is; the reset that called it then
// goes on as a plain reset.
void savestate_restore_failed()
{
    state_mode = STATE_MODE_IDLE;
}

void savestate_restore_file(const char *name)
{
    if (name == nullptr || name[0] == '\0') {
        log_message("No state file named: restore cancelled\n");
    } else {
        zfile *f = zfile_open(name, "rb");
        if (f == nullptr) {
            log_message("Cannot open state file %s: restore cancelled\n", name);
        } else {
            zfile_close(f);
            log_message("State file %s not restored: state files are not part of this build\n",
                        name);
        }
    }
    savestate_restore_failed();
}

void savestate_restore_capture()
{
    log_message("No rewind capture to restore\n");
    savestate_restore_failed();
}

void savestate_close()
{
    if (state_mode == STATE_MODE_RESTORING || state_mode == STATE_MODE_REWINDING)
        state_mode = STATE_MODE_IDLE;
}

// No capture is ever taken, so there is never one to rewind to.
void savestate_init_capture() {}
void savestate_free_capture() {}
void savestate_take_capture(int) {}
void savestate_request_rewind(int) {}

void savestate_quick_slot(int slot, int save)
{
    if (slot < 0 || slot > 9)
        return;
    log_message("State slot %d not %s: state files are not part of this build\n", slot,
                save ? "saved" : "restored");
}
