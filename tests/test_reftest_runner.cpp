// The reference test runner (tools/m68k-reftest) on reference files made here: which
// departure rules it applies to a test decides what it compares.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "rom_maker.h"

namespace {

struct ref_state {
    uint32_t d[8] = {}, a[7] = {}, usp = 0, ssp = 0, sr = 0, pc = 0;
    uint32_t prefetch[2] = {};
    std::vector<std::pair<uint32_t, uint16_t>> ram;
};

struct ref_access {
    uint8_t kind;   // 1 write, 2 read
    uint32_t fc, address, data;
};

// The little-endian record format the runner reads.
struct le_bytes {
    std::string out;
    void u8(uint8_t v) { out += static_cast<char>(v); }
    void u16(uint16_t v)
    {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void state(const ref_state &s)
    {
        u32(0);
        u32(0x01234567);
        for (uint32_t v : s.d)
            u32(v);
        for (uint32_t v : s.a)
            u32(v);
        for (uint32_t v : {s.usp, s.ssp, s.sr, s.pc, s.prefetch[0], s.prefetch[1]})
            u32(v);
        u32(static_cast<uint32_t>(s.ram.size()));
        for (const auto &[addr, word] : s.ram) {
            u32(addr);
            u16(word);
        }
    }
};

std::string test_record(const std::string &name, const ref_state &initial, const ref_state &final,
                        const std::vector<ref_access> &accesses)
{
    le_bytes b;
    b.u32(0xABC12367);
    b.u32(0);
    b.u32(0x89ABCDEF);
    b.u32(static_cast<uint32_t>(name.size()));
    b.out += name;
    b.state(initial);
    b.state(final);
    b.u32(0);
    b.u32(0x456789AB);
    b.u32(static_cast<uint32_t>(4 * accesses.size()));
    b.u32(static_cast<uint32_t>(accesses.size()));
    for (const ref_access &x : accesses) {
        b.u8(x.kind);
        b.u32(4);
        for (uint32_t v : {x.fc, x.address, x.data, 1u, 1u})
            b.u32(v);
    }
    le_bytes record;
    record.u32(static_cast<uint32_t>(b.out.size() + 4));
    return record.out + b.out;
}

std::string reference_file(const std::vector<std::string> &records)
{
    le_bytes b;
    b.u32(0x1A3F5D71);
    b.u32(static_cast<uint32_t>(records.size()));
    for (const std::string &r : records)
        b.out += r;
    return b.out;
}

std::string run_runner(const std::string &dir, const char *model)
{
    std::string cmd = std::string(ORVO_BINARY_DIR) + "/m68k-reftest " + dir + " --model " + model + " 2>&1";
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return "popen failed";
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// CHK.W -(A7),D0 in supervisor mode with D0 inside the bound: the operand moves A7 (so the
// supervisor stack pointer changes) but nothing traps. The 68000 clears N there, which is
// undefined; the core keeps it, and the "within bounds" rule must be what forgives that.
TEST(ReferenceRunner, ChkWithinBoundsIsToldByTheMissingExceptionNotByTheStack)
{
    ref_state initial;
    initial.d[0] = 5;
    initial.ssp = 0x1000;
    initial.sr = 0x2708;   // supervisor, mask 7, N set
    initial.pc = 0x2004;
    initial.prefetch[0] = 0x41A7;
    initial.prefetch[1] = 0x4E71;
    initial.ram = {{0x0FFE, 0x0010}, {0x2000, 0x41A7}, {0x2002, 0x4E71}, {0x2004, 0x4E71}};
    ref_state final = initial;
    final.ssp = 0x0FFE;
    final.sr = 0x2700;
    final.pc = 0x2006;
    final.prefetch[0] = 0x4E71;
    std::vector<ref_access> reads = {{2, 5, 0x0FFE, 0x0010}, {2, 6, 0x2004, 0x4E71}};

    TempDir dir;
    std::string file = reference_file({test_record("chk -(a7),d0", initial, final, reads)});
    write_plain(dir.file("CHK.json.bin"), bytes(file.begin(), file.end()));
    std::string out = run_runner(dir.path(), "fast");
    EXPECT_NE(out.find("\n1 passed, 0 failed, 0 skipped\n"), std::string::npos) << out;
    EXPECT_NE(out.find("      1 tests: CHK within bounds"), std::string::npos) << out;
}

} // namespace
