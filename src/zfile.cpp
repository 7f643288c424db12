#include "zfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <minizip/unzip.h>
#include <zlib.h>

#include "log.h"
#include "missing.h"

// A handle is either a plain file (reads and writes go to the file) or the unpacked data
// of an archive held in memory (read-only).
struct zfile {
    zfile *next;
    FILE *file;
    uint8_t *data;
    size_t size;
    size_t pos;
};

static zfile *open_handles;

// Unpacked data larger than this is refused rather than exhausting memory.
static constexpr size_t ZFILE_UNPACKED_MAX = static_cast<size_t>(1) << 30;

static zfile *register_handle(FILE *file, uint8_t *data, size_t size)
{
    zfile *z = static_cast<zfile *>(xcalloc(1, sizeof(zfile)));
    z->file = file;
    z->data = data;
    z->size = size;
    z->next = open_handles;
    open_handles = z;
    return z;
}

// Reads the whole (packed) file into memory.
static uint8_t *slurp(FILE *f, size_t *len)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return nullptr;
    long n = std::ftell(f);
    if (n < 0 || std::fseek(f, 0, SEEK_SET) != 0)
        return nullptr;
    uint8_t *buf = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(n) + 1));
    if (buf == nullptr)
        return nullptr;
    if (std::fread(buf, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n)) {
        std::free(buf);
        return nullptr;
    }
    *len = static_cast<size_t>(n);
    return buf;
}

// Inflates every gzip member of the block. Answers null for damaged or truncated data.
static uint8_t *gunzip_block(const uint8_t *in, size_t in_len, size_t *out_len)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
        return nullptr;
    size_t cap = in_len * 4 + 4096, used = 0;
    uint8_t *out = static_cast<uint8_t *>(std::malloc(cap));
    bool ok = out != nullptr;
    zs.next_in = const_cast<Bytef *>(in);
    size_t in_left = in_len;
    while (ok) {
        if (used == cap) {
            if (cap >= ZFILE_UNPACKED_MAX) {
                ok = false;
                break;
            }
            cap *= 2;
            uint8_t *bigger = static_cast<uint8_t *>(std::realloc(out, cap));
            if (bigger == nullptr) {
                ok = false;
                break;
            }
            out = bigger;
        }
        // zlib counts in 32-bit units; feed and drain in bounded steps.
        uInt in_step = in_left > 0x40000000u ? 0x40000000u : static_cast<uInt>(in_left);
        size_t room = cap - used;
        uInt out_step = room > 0x40000000u ? 0x40000000u : static_cast<uInt>(room);
        zs.avail_in = in_step;
        zs.next_out = out + used;
        zs.avail_out = out_step;
        int rc = inflate(&zs, Z_NO_FLUSH);
        in_left -= in_step - zs.avail_in;
        used += out_step - zs.avail_out;
        if (rc == Z_STREAM_END) {
            // Another member may follow (concatenated gzip files).
            if (in_left == 0)
                break;
            if (inflateReset(&zs) != Z_OK)
                ok = false;
        } else if (rc == Z_BUF_ERROR && zs.avail_out != 0) {
            ok = false;   // input ended inside a member: truncated
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            ok = false;
        }
    }
    inflateEnd(&zs);
    if (!ok) {
        std::free(out);
        return nullptr;
    }
    *out_len = used;
    return out;
}

// Unpacks the first entry of a zip archive. Answers null when the archive is damaged or
// holds no file.
static uint8_t *unzip_first(const char *name, size_t *out_len)
{
    unzFile uz = unzOpen64(name);
    if (uz == nullptr) {
        log_message("zfile: '%s' is not a readable zip archive\n", name);
        return nullptr;
    }
    uint8_t *out = nullptr;
    bool ok = false;
    unz_file_info64 info;
    if (unzGoToFirstFile(uz) != UNZ_OK) {
        log_message("zfile: zip archive '%s' holds no file\n", name);
    } else if (unzGetCurrentFileInfo64(uz, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
               info.uncompressed_size > ZFILE_UNPACKED_MAX || unzOpenCurrentFile(uz) != UNZ_OK) {
        log_message("zfile: cannot read the first entry of zip archive '%s'\n", name);
    } else {
        size_t size = static_cast<size_t>(info.uncompressed_size);
        out = static_cast<uint8_t *>(std::malloc(size + 1));
        size_t used = 0;
        int rc = 1;
        while (out != nullptr && used < size && rc > 0) {
            size_t want = size - used > 0x10000 ? 0x10000 : size - used;
            rc = unzReadCurrentFile(uz, out + used, static_cast<unsigned>(want));
            if (rc > 0)
                used += static_cast<size_t>(rc);
        }
        // One more read must find the end; closing checks the CRC.
        uint8_t extra;
        bool at_end = out != nullptr && rc >= 0 && used == size && unzReadCurrentFile(uz, &extra, 1) == 0;
        int close_rc = unzCloseCurrentFile(uz);
        ok = at_end && close_rc == UNZ_OK;
        if (!ok)
            log_message("zfile: zip archive '%s' is damaged\n", name);
        *out_len = used;
    }
    unzClose(uz);
    if (!ok) {
        std::free(out);
        return nullptr;
    }
    return out;
}

static bool is_read_mode(const char *mode)
{
    return mode[0] == 'r';
}

zfile *zfile_open(const char *name, const char *mode)
{
    if (name == nullptr || name[0] == '\0' || mode == nullptr)
        return nullptr;
    FILE *f = std::fopen(name, mode);
    if (f == nullptr)
        return nullptr;
    if (!is_read_mode(mode))
        return register_handle(f, nullptr, 0);

    uint8_t magic[4] = {};
    size_t got = std::fread(magic, 1, sizeof magic, f);
    std::rewind(f);
    bool gzip = got >= 2 && magic[0] == 0x1F && magic[1] == 0x8B;
    bool zip = got == 4 && std::memcmp(magic, "PK\x03\x04", 4) == 0;
    // An archive with no entries starts with its end record.
    bool empty_zip = got == 4 && std::memcmp(magic, "PK\x05\x06", 4) == 0;
    if (!gzip && !zip && !empty_zip)
        return register_handle(f, nullptr, 0);

    uint8_t *data = nullptr;
    size_t size = 0;
    if (gzip) {
        size_t packed_len = 0;
        uint8_t *packed = slurp(f, &packed_len);
        if (packed != nullptr)
            data = gunzip_block(packed, packed_len, &size);
        std::free(packed);
        if (data == nullptr)
            log_message("zfile: '%s' is a damaged gzip file\n", name);
    }
    std::fclose(f);
    if (empty_zip)
        log_message("zfile: zip archive '%s' holds no file\n", name);
    if (zip)
        data = unzip_first(name, &size);
    if (data == nullptr)
        return nullptr;
    return register_handle(nullptr, data, size);
}

size_t zfile_read(void *buf, size_t size, size_t count, zfile *f)
{
    if (f == nullptr || size == 0 || count == 0)
        return 0;
    if (f->file != nullptr)
        return std::fread(buf, size, count, f->file);
    size_t left = f->pos < f->size ? f->size - f->pos : 0;
    size_t n = left / size < count ? left / size : count;
    std::memcpy(buf, f->data + f->pos, n * size);
    f->pos += n * size;
    return n;
}

size_t zfile_write(const void *buf, size_t size, size_t count, zfile *f)
{
    if (f == nullptr || f->file == nullptr || size == 0 || count == 0)
        return 0;
    size_t n = std::fwrite(buf, size, count, f->file);
    std::fflush(f->file);
    return n;
}

int zfile_seek(zfile *f, long offset, int origin)
{
    if (f == nullptr)
        return -1;
    if (f->file != nullptr)
        return std::fseek(f->file, offset, origin == 2 ? SEEK_END : origin == 1 ? SEEK_CUR : SEEK_SET);
    long base = origin == 2 ? static_cast<long>(f->size) : origin == 1 ? static_cast<long>(f->pos) : 0;
    if (offset < 0 && -offset > base)
        return -1;
    f->pos = static_cast<size_t>(base + offset);
    return 0;
}

long zfile_tell(zfile *f)
{
    if (f == nullptr)
        return -1;
    if (f->file != nullptr)
        return std::ftell(f->file);
    return static_cast<long>(f->pos);
}

void zfile_close(zfile *f)
{
    if (f == nullptr)
        return;
    for (zfile **p = &open_handles; *p != nullptr; p = &(*p)->next) {
        if (*p == f) {
            *p = f->next;
            break;
        }
    }
    if (f->file != nullptr)
        std::fclose(f->file);
    std::free(f->data);
    std::free(f);
}

int zfile_test_exists(const char *name)
{
    zfile *f = zfile_open(name, "rb");
    if (f == nullptr)
        return 0;
    zfile_close(f);
    return 1;
}

void zfile_close_all()
{
    while (open_handles != nullptr)
        zfile_close(open_handles);
}
