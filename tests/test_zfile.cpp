/*
 * Exercises zfile, which opens plain files, gzip files and zip archives behind one stdio-like
 * handle, by writing small files into a temporary folder and reading them back. Test data comes
 * from sample(), so a test can rebuild the expected bytes instead of storing them, and
 * read_through() drains a handle for comparison. Failure cases expect a null handle, and several
 * also read the log text through a LogCapture that must exist before the open. Open handles are
 * state shared inside zfile, so the fixture closes whatever a test leaves behind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>

#include "rom_maker.h"
#include "support.h"
#include "zfile.h"

namespace {

// Gives a repeatable pattern that depends only on the index, so a shorter sample is a prefix of a
// longer one. The high part of the index is mixed in so that neighbouring 256-byte blocks differ:
// i * 7 alone gives 0 in the low byte at both 0 and 256, but the shift turns the second into 1.
bytes sample(size_t n)
{
    bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = static_cast<uint8_t>((i * 7) ^ (i >> 8));
    return b;
}

// Reads from the current position, not from the start, until a read returns 0. The odd buffer size
// makes reads straddle round block boundaries: 100000 bytes take 128 full reads and one of 544.
bytes read_through(zfile *f)
{
    bytes out;
    uint8_t buf[777];
    size_t n;
    while ((n = zfile_read(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    return out;
}

class ZFile : public ::testing::Test {
protected:
    TempDir dir;
    // Runs before the fixture's members are destroyed, so handles are closed while dir still
    // exists. It also covers a test that a failed ASSERT leaves before its own zfile_close.
    void TearDown() override { zfile_close_all(); }
};

TEST_F(ZFile, PlainGzipAndZipGiveTheSameBytesWhateverTheName)
{
    bytes data = sample(100000);
    // Recognised by content: the names deliberately say nothing or mislead.
    write_plain(dir.file("plain.zip"), data);
    write_gzip(dir.file("packed.adf"), data);
    // Only the first entry may come back; the ten bytes of the second would show up as a wrong
    // length.
    write_zip(dir.file("archive.gz"), {{"first.bin", data}, {"second.bin", sample(10)}});
    for (const char *name : {"plain.zip", "packed.adf", "archive.gz"}) {
        zfile *f = zfile_open(dir.file(name).c_str(), "rb");
        ASSERT_NE(f, nullptr) << name;
        EXPECT_TRUE(read_through(f) == data) << name;
        // The third argument follows the stdio values: 0 counts from the start, 1 from the current
        // position, 2 from the end.
        EXPECT_EQ(zfile_seek(f, 0, 2), 0);
        EXPECT_EQ(zfile_tell(f), 100000) << name;
        EXPECT_EQ(zfile_seek(f, 1000, 0), 0);
        uint8_t four[12];
        EXPECT_EQ(zfile_read(four, 2, 2, f), 2u);
        EXPECT_EQ(std::memcmp(four, data.data() + 1000, 4), 0) << name;
        // Two elements of two bytes moved the position from 1000 to 1004, so going back 4 must
        // land on 1000 again.
        EXPECT_EQ(zfile_seek(f, -4, 1), 0);
        EXPECT_EQ(zfile_tell(f), 1000) << name;
        EXPECT_EQ(zfile_seek(f, -10, 2), 0);
        // Ten bytes remain and twelve are asked for: two elements of 4 fit, and the 2 bytes left
        // over are not counted.
        EXPECT_EQ(zfile_read(four, 4, 3, f), 2u) << "only whole elements: " << name;
        zfile_close(f);
    }
}

TEST_F(ZFile, ConcatenatedGzipMembersReadAsOneStream)
{
    bytes a = sample(3000), b = sample(500);
    write_gzip(dir.file("a.gz"), a);
    write_gzip(dir.file("b.gz"), b);
    // The packed files are joined byte for byte, giving two complete gzip members in a row. A
    // reader that stopped after the first would return 3000 bytes instead of 3500.
    bytes both = read_all(dir.file("a.gz"));
    bytes second = read_all(dir.file("b.gz"));
    both.insert(both.end(), second.begin(), second.end());
    write_plain(dir.file("ab.gz"), both);
    zfile *f = zfile_open(dir.file("ab.gz").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    bytes expect = a;
    expect.insert(expect.end(), b.begin(), b.end());
    EXPECT_TRUE(read_through(f) == expect);
    zfile_close(f);
}

TEST_F(ZFile, DamagedArchivesAnswerNullWithAMessage)
{
    write_gzip(dir.file("full.gz"), sample(200000));
    bytes gz = read_all(dir.file("full.gz"));
    write_zip(dir.file("full.zip"), {{"x", sample(200000)}});
    bytes zip = read_all(dir.file("full.zip"));

    struct damaged {
        std::string name;
        bytes content;
        std::string message;
    };
    bytes gz_cut(gz.begin(), gz.begin() + static_cast<long>(gz.size() / 2));
    // Ten bytes are just the fixed gzip header, with no compressed data after it.
    bytes gz_header_only(gz.begin(), gz.begin() + 10);
    bytes gz_flipped = gz;
    gz_flipped[gz.size() / 2] ^= 0xFF;
    bytes zip_cut(zip.begin(), zip.begin() + static_cast<long>(zip.size() / 2));
    bytes zip_flipped = zip;
    zip_flipped[zip.size() / 3] ^= 0x55;
    // Covers files that end too early as well as files of full length with one byte changed. In
    // magic.gz the two magic bytes alone are enough to count as gzip, so it must be refused rather
    // than opened as a two-byte plain file.
    const std::vector<damaged> cases = {
        {"cut.gz", gz_cut, "damaged gzip"},
        {"header.gz", gz_header_only, "damaged gzip"},
        {"magic.gz", {0x1F, 0x8B}, "damaged gzip"},
        {"flipped.gz", gz_flipped, "damaged gzip"},
        {"cut.zip", zip_cut, "zip"},
        {"flipped.zip", zip_flipped, "zip"},
    };
    for (const auto &c : cases) {
        write_plain(dir.file(c.name), c.content);
        LogCapture cap;
        EXPECT_EQ(zfile_open(dir.file(c.name).c_str(), "rb"), nullptr) << c.name;
        EXPECT_NE(cap.text().find(c.message), std::string::npos) << c.name << ": " << cap.text();
        EXPECT_NE(cap.text().find(c.name), std::string::npos) << "the message names the file";
        // The file is on disk, yet the answer is 0: an archive that cannot be unpacked counts as
        // not there.
        EXPECT_EQ(zfile_test_exists(dir.file(c.name).c_str()), 0) << c.name;
    }
}

TEST_F(ZFile, ZipHoldingNoFileAnswersNullWithAMessage)
{
    write_zip(dir.file("empty.zip"), {});
    LogCapture cap;
    EXPECT_EQ(zfile_open(dir.file("empty.zip").c_str(), "rb"), nullptr);
    EXPECT_NE(cap.text().find("holds no file"), std::string::npos) << cap.text();
}

// Folder entries (names ending in '/') before the first file are passed over; an archive of
// folders only holds no file.
TEST_F(ZFile, ZipGivesItsFirstFilePassingOverFolders)
{
    const bytes data = sample(5000);
    const struct {
        const char *name;
        std::vector<std::pair<std::string, bytes>> entries;
        bool opens;
    } cases[] = {
        {"folder-first.zip", {{"roms/", {}}, {"roms/kick.rom", data}, {"roms/other.rom", sample(10)}}, true},
        {"nested.zip", {{"a/", {}}, {"a/b/", {}}, {"a/b/kick.rom", data}}, true},
        {"file-then-folder.zip", {{"kick.rom", data}, {"roms/", {}}}, true},
        {"folders-only.zip", {{"a/", {}}, {"a/b/", {}}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_zip(dir.file(c.name), c.entries);
        LogCapture cap;
        zfile *f = zfile_open(dir.file(c.name).c_str(), "rb");
        if (!c.opens) {
            EXPECT_EQ(f, nullptr);
            EXPECT_NE(cap.text().find("holds no file"), std::string::npos) << cap.text();
            continue;
        }
        ASSERT_NE(f, nullptr) << cap.text();
        EXPECT_TRUE(read_through(f) == data);
        zfile_close(f);
    }
}

TEST_F(ZFile, ReadWriteOnAPlainFileWritesThrough)
{
    write_plain(dir.file("disk.adf"), sample(4096));
    zfile *f = zfile_open(dir.file("disk.adf").c_str(), "rb+");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(zfile_seek(f, 100, 0), 0);
    const uint8_t patch[3] = {0xAA, 0xBB, 0xCC};
    EXPECT_EQ(zfile_write(patch, 1, 3, f), 3u);
    // Read through a separate open while f is still open, so the patch must already have left any
    // buffer of the handle.
    bytes on_disk = read_all(dir.file("disk.adf"));   // before closing
    ASSERT_EQ(on_disk.size(), 4096u);
    EXPECT_EQ(on_disk[100], 0xAA);
    EXPECT_EQ(on_disk[102], 0xCC);
    uint8_t next;
    // A move by zero keeps the position at 103, just after the patch. C streams opened for update
    // need such a seek between a write and a following read.
    EXPECT_EQ(zfile_seek(f, 0, 1), 0);
    EXPECT_EQ(zfile_read(&next, 1, 1, f), 1u);
    EXPECT_EQ(next, sample(4096)[103]);
    zfile_close(f);
}

TEST_F(ZFile, ArchivesAreReadOnly)
{
    write_gzip(dir.file("disk.gz"), sample(1024));
    bytes before = read_all(dir.file("disk.gz"));
    zfile *f = zfile_open(dir.file("disk.gz").c_str(), "rb+");
    // Asking for write access does not make the open fail; it is the write that is refused, by
    // returning 0 elements.
    ASSERT_NE(f, nullptr);
    uint8_t b = 1;
    EXPECT_EQ(zfile_write(&b, 1, 1, f), 0u);
    zfile_close(f);
    EXPECT_TRUE(read_all(dir.file("disk.gz")) == before);
}

TEST_F(ZFile, WriteModeCreatesAPlainFile)
{
    zfile *f = zfile_open(dir.file("new.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The cast is needed because 0x8B does not fit a signed char, and narrowing inside braces is
    // an error.
    const char text[] = {0x1F, static_cast<char>(0x8B), 'x'};   // gzip magic, but written
    EXPECT_EQ(zfile_write(text, 1, 3, f), 3u);
    zfile_close(f);
    EXPECT_EQ(read_all(dir.file("new.bin")).size(), 3u);
}

TEST_F(ZFile, MissingFilesAndBadArgumentsAnswerNull)
{
    EXPECT_EQ(zfile_open(dir.file("none").c_str(), "rb"), nullptr);
    EXPECT_EQ(zfile_open("", "rb"), nullptr);
    EXPECT_EQ(zfile_open(nullptr, "rb"), nullptr);
    EXPECT_EQ(zfile_test_exists(dir.file("none").c_str()), 0);
    write_plain(dir.file("there"), {1});
    EXPECT_NE(zfile_test_exists(dir.file("there").c_str()), 0);
    // A null handle is accepted by these calls: read gives 0, tell gives -1 and close does
    // nothing.
    EXPECT_EQ(zfile_read(nullptr, 1, 1, nullptr), 0u);
    EXPECT_EQ(zfile_tell(nullptr), -1);
    zfile_close(nullptr);
}

TEST_F(ZFile, SeekBeforeTheStartOfUnpackedDataFails)
{
    write_gzip(dir.file("a.gz"), sample(10));
    zfile *f = zfile_open(dir.file("a.gz").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Eleven back from the end of ten bytes would be position -1. The seek fails and must leave
    // the position at 0.
    EXPECT_NE(zfile_seek(f, -11, 2), 0);
    EXPECT_EQ(zfile_tell(f), 0);
    // Moving past the end is allowed, unlike moving before the start; only the read that follows
    // comes back empty.
    EXPECT_EQ(zfile_seek(f, 50, 0), 0);
    uint8_t b;
    EXPECT_EQ(zfile_read(&b, 1, 1, f), 0u) << "past the end reads nothing";
    zfile_close(f);
}

TEST_F(ZFile, EmptyFilesAreEmptyPlainFiles)
{
    write_plain(dir.file("empty"), {});
    zfile *f = zfile_open(dir.file("empty").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    uint8_t b;
    EXPECT_EQ(zfile_read(&b, 1, 1, f), 0u);
    zfile_close(f);
}

TEST_F(ZFile, CloseAllReleasesEveryOpenHandle)
{
    write_plain(dir.file("p"), sample(10));
    write_gzip(dir.file("g"), sample(10));
    for (int i = 0; i < 5; i++) {
        // The returned pointers are not kept, so these ten handles can only be reached through
        // zfile's own list.
        ASSERT_NE(zfile_open(dir.file("p").c_str(), "rb"), nullptr);
        ASSERT_NE(zfile_open(dir.file("g").c_str(), "rb"), nullptr);
    }
    zfile *kept = zfile_open(dir.file("p").c_str(), "rb");
    zfile_close(kept);   // closed handles leave the list
    zfile_close_all();
    zfile_close_all();   // nothing left: a no-op
}

// Archives are unpacked into memory only up to the caps; beyond them the refusal says
// "too large", not "damaged".
TEST_F(ZFile, ArchivesBeyondTheSizeCapsAreRefusedAsTooLarge)
{
    struct size_case {
        const char *name;
        std::function<void(const std::string &)> make;
        const char *message;   // null: opens, unpacking to expect_size bytes
        size_t expect_size;
    };
    const size_t max = ZFILE_UNPACKED_MAX;
    // The cap applies to the total of all gzip members: two of max / 2 just fit, while two of max
    // / 2 + 1 come to max + 2 and are refused, though either would fit alone. The packed size has
    // a cap of its own, which packed-over.gz passes by one byte.
    const std::vector<size_case> cases = {
        {"at.gz", [&](const std::string &p) { write_gzip_zeros(p, max); }, nullptr, max},
        {"over.gz", [&](const std::string &p) { write_gzip_zeros(p, max + 1); }, "is too large", 0},
        {"bomb.gz", [&](const std::string &p) { write_gzip_zeros(p, max * 16); }, "is too large", 0},
        {"members.gz", [&](const std::string &p) { write_gzip_zeros(p, max / 2, 2); }, nullptr, max},
        {"members-over.gz", [&](const std::string &p) { write_gzip_zeros(p, max / 2 + 1, 2); },
         "is too large", 0},
        {"sparse.gz", [](const std::string &p) { write_sparse_gzip_head(p, off_t{2} << 30); },
         "is too large", 0},
        {"packed-over.gz",
         [](const std::string &p) { write_sparse_gzip_head(p, static_cast<off_t>(ZFILE_PACKED_MAX) + 1); },
         "is too large", 0},
        {"over.zip", [&](const std::string &p) { write_zip(p, {{"big", bytes(max + 1, 0)}}); },
         "is too large", 0},
        {"at.zip", [&](const std::string &p) { write_zip(p, {{"big", bytes(max, 0)}}); }, nullptr, max},
    };
    for (const auto &c : cases) {
        std::string path = dir.file(c.name);
        c.make(path);
        LogCapture cap;
        zfile *f = zfile_open(path.c_str(), "rb");
        if (c.message == nullptr) {
            ASSERT_NE(f, nullptr) << c.name << ": " << cap.text();
            // Seeking to the end and asking for the position gives the unpacked size without
            // copying the data out.
            EXPECT_EQ(zfile_seek(f, 0, 2), 0);
            EXPECT_EQ(zfile_tell(f), static_cast<long>(c.expect_size)) << c.name;
            zfile_close(f);
            EXPECT_EQ(cap.text(), "") << c.name;
        } else {
            EXPECT_EQ(f, nullptr) << c.name;
            EXPECT_NE(cap.text().find(c.message), std::string::npos) << c.name << ": " << cap.text();
            EXPECT_NE(cap.text().find(path), std::string::npos) << c.name << ": " << cap.text();
            EXPECT_EQ(cap.text().find("damaged"), std::string::npos) << c.name << ": " << cap.text();
        }
        // Removed inside the loop so that these large files do not pile up on disk until the
        // fixture goes.
        unlink(path.c_str());
    }
}

// Only regular files are opened, in every mode; devices and folders are refused with a
// message naming them. (FIFOs are tried end to end with the program, which cannot hang.)
TEST_F(ZFile, NonRegularFilesAreRefusedWithAMessage)
{
    for (const char *mode : {"rb", "rb+", "wb"}) {
        for (std::string path : {std::string("/dev/zero"), std::string(dir.path())}) {
            LogCapture cap;
            EXPECT_EQ(zfile_open(path.c_str(), mode), nullptr) << path << " " << mode;
            // The exact text is compared for plain reading only; for the other modes the null
            // result is what is checked.
            if (std::string(mode) == "rb") {
                EXPECT_EQ(cap.text(), "zfile: '" + path + "' is not a regular file\n") << mode;
            }
        }
    }
    LogCapture cap;
    EXPECT_EQ(zfile_test_exists("/dev/zero"), 0);
    bool not_regular = false;
    EXPECT_EQ(open_regular_file("/dev/null", "r", &not_regular), nullptr);
    EXPECT_TRUE(not_regular);
    // The flag is still true from /dev/null, so this call must clear it itself for the next check
    // to hold.
    EXPECT_EQ(open_regular_file(dir.file("missing").c_str(), "r", &not_regular), nullptr);
    EXPECT_FALSE(not_regular) << "a missing file is not refused for its type";
    FILE *f = open_regular_file(dir.file("made").c_str(), "w", &not_regular);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(not_regular);
    EXPECT_EQ(std::fputs("x", f), 1);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(read_all(dir.file("made")), bytes{'x'});
}

}  // namespace
