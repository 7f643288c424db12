// ROM images and files made by the tests themselves: plain, gzip (zlib) and zip (minizip).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <minizip/zip.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

using bytes = std::vector<uint8_t>;

inline uint32_t be32_at(const bytes &b, size_t off)
{
    return (uint32_t{b[off]} << 24) | (uint32_t{b[off + 1]} << 16) | (uint32_t{b[off + 2]} << 8) | b[off + 3];
}

inline void set_be32(bytes &b, size_t off, uint32_t v)
{
    b[off] = static_cast<uint8_t>(v >> 24);
    b[off + 1] = static_cast<uint8_t>(v >> 16);
    b[off + 2] = static_cast<uint8_t>(v >> 8);
    b[off + 3] = static_cast<uint8_t>(v);
}

// The Kickstart sum: big-endian longs added with the carry out of bit 31 added back in.
inline uint32_t test_rom_sum(const bytes &b)
{
    uint64_t sum = 0;
    for (size_t i = 0; i + 4 <= b.size(); i += 4) {
        sum += be32_at(b, i);
        sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
    }
    return static_cast<uint32_t>(sum);
}

// Stores the checksum at size - 0x18 of an image of 256 KB or more, so that it sums correctly.
inline void set_rom_sum(bytes &b)
{
    set_be32(b, b.size() - 0x18, 0);
    set_be32(b, b.size() - 0x18, ~test_rom_sum(b));
}

// A Kickstart-like image of the given size with version.revision at offset 12; images of
// 256 KB and more carry a correct checksum at size - 0x18.
inline bytes make_rom(size_t size, uint32_t seed, uint16_t version = 40, uint16_t revision = 63)
{
    bytes b(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto &c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<uint8_t>(x);
    }
    set_be32(b, 0, 0x11144EF9);
    set_be32(b, 4, 0x00F800D2);
    set_be32(b, 12, (uint32_t{version} << 16) | revision);
    if (size >= 262144)
        set_rom_sum(b);
    return b;
}

class TempDir {
public:
    TempDir()
    {
        std::snprintf(path_, sizeof path_, "/tmp/orvo-rom-XXXXXX");
        if (mkdtemp(path_) == nullptr)
            path_[0] = '\0';
    }
    ~TempDir()
    {
        std::string cmd = std::string("rm -rf '") + path_ + "'";
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", path_);
    }
    std::string file(const std::string &name) const { return std::string(path_) + "/" + name; }
    const char *path() const { return path_; }

private:
    char path_[64];
};

inline void write_plain(const std::string &path, const bytes &data)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!data.empty()) {
        ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
    }
    std::fclose(f);
}

inline void write_gzip(const std::string &path, const bytes &data)
{
    gzFile g = gzopen(path.c_str(), "wb");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(gzwrite(g, data.data(), static_cast<unsigned>(data.size())), static_cast<int>(data.size()));
    ASSERT_EQ(gzclose(g), Z_OK);
}

// A gzip file unpacking to count zero bytes in each of its members (a "gzip bomb": a
// small file with a large content), written piece by piece.
inline void write_gzip_zeros(const std::string &path, size_t count, int members = 1)
{
    std::vector<uint8_t> zeros(1 << 20, 0);
    for (int m = 0; m < members; m++) {
        gzFile g = gzopen(path.c_str(), m == 0 ? "wb1" : "ab1");
        ASSERT_NE(g, nullptr);
        for (size_t left = count; left > 0;) {
            unsigned n = static_cast<unsigned>(left < zeros.size() ? left : zeros.size());
            ASSERT_EQ(gzwrite(g, zeros.data(), n), static_cast<int>(n));
            left -= n;
        }
        ASSERT_EQ(gzclose(g), Z_OK);
    }
}

// A sparse file of the given size (no blocks are written) beginning with the gzip magic.
inline void write_sparse_gzip_head(const std::string &path, off_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite("\x1F\x8B", 1, 2, f), 2u);
    ASSERT_EQ(ftruncate(fileno(f), size), 0);
    ASSERT_EQ(std::fclose(f), 0);
}

// A zip archive holding the given entries in order.
inline void write_zip(const std::string &path, const std::vector<std::pair<std::string, bytes>> &entries)
{
    zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(z, nullptr);
    for (const auto &e : entries) {
        zip_fileinfo info;
        std::memset(&info, 0, sizeof info);
        ASSERT_EQ(zipOpenNewFileInZip(z, e.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(z, e.second.data(), static_cast<unsigned>(e.second.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(z), ZIP_OK);
    }
    ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
}

inline bytes read_all(const std::string &path)
{
    bytes out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return out;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return out;
}
