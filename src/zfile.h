// The file-access layer: ROMs, disk images, state files and cartridge images are opened
// through it. gzip files and zip archives (first entry) are unpacked transparently when a
// file is opened for reading; they are recognised by their first bytes, not by their names.
#pragma once
#include <cstddef>
#include <cstdio>

struct zfile;

// Archives are unpacked into memory, so their sizes are bounded: ROM images, key files and
// disk images fit with room to spare. A larger one is refused as "too large".
constexpr size_t ZFILE_UNPACKED_MAX = static_cast<size_t>(16) << 20;
// A gzip file longer than this cannot unpack to ZFILE_UNPACKED_MAX or less.
constexpr size_t ZFILE_PACKED_MAX = ZFILE_UNPACKED_MAX + (ZFILE_UNPACKED_MAX >> 6);

// Opens a regular file with a stdio mode without ever waiting: the file is opened
// non-blocking and examined first, so a FIFO or device is refused instead of blocking the
// open or feeding endless data. Answers null on failure; not_regular (when given) tells
// whether the refusal was for that reason, for the caller's message. Every reader of files
// (ROMs, key files, archives, configuration files) opens through this.
FILE *open_regular_file(const char *name, const char *mode, bool *not_regular = nullptr);

// Opens a file with a stdio mode. Read modes look at the content: a gzip file or a zip
// archive answers its unpacked data, read-only. "rb+" on a plain file writes through to
// the file. Answers null (with a log message for a damaged, too large or non-regular file)
// on failure.
zfile *zfile_open(const char *name, const char *mode);
// Why the last zfile_open that answered null failed, as a phrase for the user ("there is no
// such file", "it is a damaged gzip file", ...).
const char *zfile_open_failure();
// Answers the number of whole elements read or written.
size_t zfile_read(void *buf, size_t size, size_t count, zfile *f);
size_t zfile_write(const void *buf, size_t size, size_t count, zfile *f);
// origin: 0 from the start, 1 from the current position, 2 from the end. Answers 0 on success.
int zfile_seek(zfile *f, long offset, int origin);
long zfile_tell(zfile *f);
void zfile_close(zfile *f);
// Non-zero when the file can be opened for reading.
int zfile_test_exists(const char *name);
// Closes every handle still open.
void zfile_close_all();
