// The file-access layer: regular files only, with gzip files and zip archives unpacked
// into memory when opened for reading.
// Entry points: open_regular_file, zfile_open (and zfile_open_failure), zfile_read,
// zfile_write, zfile_seek, zfile_tell, zfile_close, zfile_test_exists, zfile_close_all
// (shut-down).
#include "zfile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>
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

// Why the last zfile_open that answered null failed, for a caller that reports it to the
// user: a phrase such as "there is no such file".
static const char *open_failure = "";
static char open_failure_text[160];

// Logs the refusal (message holds one %s, the file name) and notes its reason.
static void refuse(const char *message, const char *name, const char *why)
{
    log_message(message, name);
    open_failure = why;
}

const char *zfile_open_failure()
{
    return open_failure;
}

// The open(2) flags of a stdio mode; -1 for a mode that is not one.
static int open_flags(const char *mode)
{
    bool update = std::strchr(mode, '+') != nullptr;
    int access = update ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    switch (mode[0]) {
    case 'r': return access;
    case 'w': return access | O_CREAT | O_TRUNC;
    case 'a': return access | O_CREAT | O_APPEND;
    default: return -1;
    }
}

FILE *open_regular_file(const char *name, const char *mode, bool *not_regular)
{
    if (not_regular != nullptr)
        *not_regular = false;
    int flags = name != nullptr && mode != nullptr ? open_flags(mode) : -1;
    if (flags < 0 || name[0] == '\0')
        return nullptr;
    // Non-blocking, so that a FIFO without a writer cannot hold the open; regular files
    // ignore the flag, and it is cleared before the stream is used.
    int fd = open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    int status = regular ? fcntl(fd, F_GETFL) : -1;
    FILE *f = nullptr;
    if (status >= 0 && fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0)
        f = fdopen(fd, mode);
    if (f == nullptr)
        close(fd);
    if (!regular && not_regular != nullptr)
        *not_regular = true;
    return f;
}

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

enum class unpack_result { ok, damaged, too_large };

// Grows the output buffer of an unpacker, never beyond ZFILE_UNPACKED_MAX.
static bool grow_output(uint8_t **out, size_t *cap)
{
    size_t bigger = *cap == 0 ? 65536 : *cap * 2;
    if (bigger > ZFILE_UNPACKED_MAX)
        bigger = ZFILE_UNPACKED_MAX;
    uint8_t *p = static_cast<uint8_t *>(std::realloc(*out, bigger));
    if (p == nullptr)
        return false;
    *out = p;
    *cap = bigger;
    return true;
}

// Inflates every gzip member of the stream, reading it piece by piece. The output grows
// with the data and stops at ZFILE_UNPACKED_MAX: one byte more is "too large".
static unpack_result gunzip_stream(FILE *f, uint8_t **data, size_t *out_len)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
        return unpack_result::damaged;
    static constexpr size_t CHUNK = 65536;
    uint8_t *in = static_cast<uint8_t *>(std::malloc(CHUNK));
    uint8_t *out = nullptr;
    size_t cap = 0, used = 0;
    bool at_eof = false;       // the file has no more bytes
    bool member_done = false;  // the last member ended where the input stands
    unpack_result result =
        in != nullptr && grow_output(&out, &cap) ? unpack_result::ok : unpack_result::damaged;
    while (result == unpack_result::ok) {
        if (zs.avail_in == 0 && !at_eof) {
            size_t n = std::fread(in, 1, CHUNK, f);
            at_eof = n < CHUNK;
            if (std::ferror(f)) {
                result = unpack_result::damaged;
                break;
            }
            zs.next_in = in;
            zs.avail_in = static_cast<uInt>(n);
        }
        if (zs.avail_in == 0 && at_eof) {
            if (!member_done)
                result = unpack_result::damaged;   // input ended inside a member: truncated
            break;
        }
        if (member_done) {
            // Another member follows (concatenated gzip files).
            if (inflateReset(&zs) != Z_OK) {
                result = unpack_result::damaged;
                break;
            }
            member_done = false;
        }
        uint8_t spill;
        if (used == cap && cap < ZFILE_UNPACKED_MAX && !grow_output(&out, &cap)) {
            result = unpack_result::damaged;
            break;
        }
        // At the cap, one byte of room is enough to see whether more would come.
        bool full = used == cap;
        zs.next_out = full ? &spill : out + used;
        zs.avail_out = full ? 1 : static_cast<uInt>(cap - used);
        uInt room = zs.avail_out;
        int rc = inflate(&zs, Z_NO_FLUSH);
        size_t produced = room - zs.avail_out;
        if (full && produced > 0) {
            result = unpack_result::too_large;
            break;
        }
        used += produced;
        if (rc == Z_STREAM_END)
            member_done = true;
        else if (rc != Z_OK && !(rc == Z_BUF_ERROR && zs.avail_in == 0))
            result = unpack_result::damaged;
    }
    inflateEnd(&zs);
    std::free(in);
    if (result != unpack_result::ok) {
        std::free(out);
        return result;
    }
    *data = out;
    *out_len = used;
    return result;
}

// Unpacks the first file of a zip archive, passing over folder entries (their names end in
// '/'). Answers null (with a message) when the archive is damaged, holds no file or a first
// file larger than ZFILE_UNPACKED_MAX.
// The zip reader opens the archive by name again; it does so through open_regular_file as
// well, so that a file replaced by a FIFO in between cannot block it.
static voidpf open_zip_stream(voidpf, const void *filename, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    return open_regular_file(static_cast<const char *>(filename), "rb");
}

static const char ZIP_EMPTY[] = "it is a zip archive that holds no file";
static const char ZIP_ENTRY_UNREADABLE[] = "the first file in the zip archive cannot be read";

static uint8_t *unzip_first(const char *name, size_t *out_len)
{
    zlib_filefunc64_def io;
    fill_fopen64_filefunc(&io);
    io.zopen64_file = open_zip_stream;
    unzFile uz = unzOpen2_64(name, &io);
    if (uz == nullptr) {
        refuse("zfile: '%s' is not a readable zip archive\n", name, "it is not a readable zip archive");
        return nullptr;
    }
    uint8_t *out = nullptr;
    bool ok = false;
    unz_file_info64 info;
    // An entry's name is at most 65,535 bytes long; its last one tells a folder.
    std::vector<char> entry_name(0x10000);
    // An archive without a first entry holds no file.
    int at = unzGoToFirstFile(uz) == UNZ_OK ? UNZ_OK : UNZ_END_OF_LIST_OF_FILE;
    bool info_ok = false;
    while (at == UNZ_OK) {
        info_ok = unzGetCurrentFileInfo64(uz, &info, entry_name.data(), entry_name.size(), nullptr, 0, nullptr, 0) ==
                  UNZ_OK;
        bool folder = info_ok && info.size_filename > 0 && entry_name[info.size_filename - 1] == '/';
        if (!folder)
            break;
        at = unzGoToNextFile(uz);
    }
    if (at == UNZ_END_OF_LIST_OF_FILE) {
        refuse("zfile: zip archive '%s' holds no file\n", name, ZIP_EMPTY);
    } else if (at != UNZ_OK || !info_ok) {
        refuse("zfile: cannot read the first entry of zip archive '%s'\n", name, ZIP_ENTRY_UNREADABLE);
    } else if (info.uncompressed_size > ZFILE_UNPACKED_MAX || info.compressed_size > ZFILE_PACKED_MAX) {
        refuse("zfile: the first entry of zip archive '%s' is too large\n", name,
               "the first file in the zip archive is larger than 16 MB");
    } else if (unzOpenCurrentFile(uz) != UNZ_OK) {
        refuse("zfile: cannot read the first entry of zip archive '%s'\n", name, ZIP_ENTRY_UNREADABLE);
    } else {
        // The entry's recorded size is bounded above; reading more than it is damage.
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
            refuse("zfile: zip archive '%s' is damaged\n", name, "it is a damaged zip archive");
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

// Unpacks a gzip file whose first bytes were seen; answers null with a message on failure.
static uint8_t *gunzip_file(FILE *f, const char *name, size_t *size)
{
    struct stat st;
    static const char too_large[] = "it is a gzip file that unpacks to more than 16 MB";
    if (fstat(fileno(f), &st) != 0 || static_cast<uint64_t>(st.st_size) > ZFILE_PACKED_MAX) {
        refuse("zfile: gzip file '%s' is too large\n", name, too_large);
        return nullptr;
    }
    uint8_t *data = nullptr;
    unpack_result r = gunzip_stream(f, &data, size);
    if (r == unpack_result::too_large)
        refuse("zfile: gzip file '%s' is too large\n", name, too_large);
    else if (r != unpack_result::ok)
        refuse("zfile: '%s' is a damaged gzip file\n", name, "it is a damaged gzip file");
    return data;
}

zfile *zfile_open(const char *name, const char *mode)
{
    if (name == nullptr || name[0] == '\0' || mode == nullptr) {
        open_failure = "no file is named";
        return nullptr;
    }
    bool not_regular = false;
    errno = 0;
    FILE *f = open_regular_file(name, mode, &not_regular);
    if (not_regular) {
        refuse("zfile: '%s' is not a regular file\n", name,
               "it is not a regular file (it is a directory, a device or a FIFO)");
    } else if (f == nullptr) {
        if (errno == ENOENT) {
            open_failure = "there is no such file";
        } else {
            std::snprintf(open_failure_text, sizeof open_failure_text, "it cannot be opened (%s)",
                          std::strerror(errno != 0 ? errno : EINVAL));
            open_failure = open_failure_text;
        }
    }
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
    if (gzip)
        data = gunzip_file(f, name, &size);
    std::fclose(f);
    if (empty_zip)
        refuse("zfile: zip archive '%s' holds no file\n", name, ZIP_EMPTY);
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
