// The area blit engine: its generic loop, its fast routines and a bit-by-bit model of the
// blitter agree on memory, BZERO, the final pointers and the data registers over random
// registers, shifts, masks, modulos, fills, directions and overlapping areas; and the
// engine's own cases (the A shift carried across rows, a copy onto itself, the fast table).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blitter.h"
#include "custom.h"
#include "memory_fixture.h"
#include "support.h"

namespace {

constexpr uint32_t AREA = 0x10000, AREA_SIZE = 0x2000;

// Everything a blit starts from.
struct blit_setup_state {
    uint16_t con0, con1;
    uint32_t pt[4];   // A, B, C, D
    blit_params p;
};

struct blit_outcome {
    std::vector<uint8_t> area;
    uint32_t pt[4];
    int zero;
    uint16_t adat, bdat, cdat, ddat, bhold;
    int fill_carry;
};

int bit(uint32_t v, int n) { return (v >> n) & 1; }

// The blitter modelled one bit at a time, on its own copy of chip RAM.
blit_outcome model(const blit_setup_state &s, std::vector<uint8_t> ram)
{
    const uint32_t mask = static_cast<uint32_t>(ram.size() - 1);
    auto rd = [&](uint32_t a) {
        a &= mask & ~1u;
        return static_cast<uint16_t>((ram[a] << 8) | ram[a + 1]);
    };
    auto wr = [&](uint32_t a, uint16_t v) {
        a &= mask & ~1u;
        ram[a] = static_cast<uint8_t>(v >> 8);
        ram[a + 1] = static_cast<uint8_t>(v);
    };
    const bool desc = s.con1 & 2, fill = s.con1 & 0x18;
    const bool inclusive = (s.con1 & 0x18) == 0x08;
    const int ch = (s.con0 >> 8) & 15, m = s.con0 & 0xFF;
    const int ash = s.con0 >> 12, bsh = s.con1 >> 12;
    const int mods[4] = {s.p.amod, s.p.bmod, s.p.cmod, s.p.dmod};
    uint32_t addr[4];
    std::memcpy(addr, s.pt, sizeof addr);
    const int step = desc ? -2 : 2;
    uint16_t adat = s.p.adat, bdat = s.p.bdat, cdat = s.p.cdat, ddat = s.p.ddat, bval = s.p.bhold;
    uint16_t prev_a = 0, prev_b = 0;
    int zero = 1, carry = 0;
    bool pending = false;
    uint32_t pending_at = 0;
    // Bit j of a source shifted by sh, taking the bits shifted in from the word before.
    auto shifted = [&](uint16_t now, uint16_t before, int sh) {
        uint16_t out = 0;
        for (int j = 0; j < 16; j++) {
            int b;
            if (!desc) {
                int idx = j + sh;
                b = idx < 16 ? bit(now, idx) : bit(before, idx - 16);
            } else {
                int idx = j + 16 - sh;
                b = idx >= 16 ? bit(now, idx - 16) : bit(before, idx);
            }
            out = static_cast<uint16_t>(out | (b << j));
        }
        return out;
    };
    for (int y = 0; y < s.p.vblitsize; y++) {
        carry = bit(s.con1, 2);
        for (int i = 0; i < s.p.hblitsize; i++) {
            uint16_t aw = adat;
            if (ch & 8) {
                aw = adat = rd(addr[0]);
                addr[0] += step;
            }
            uint16_t wmask = 0xFFFF;
            if (i == 0)
                wmask &= s.p.afwm;
            if (i == s.p.hblitsize - 1)
                wmask &= s.p.alwm;
            uint16_t am = aw & wmask;
            uint16_t aval = shifted(am, prev_a, ash);
            prev_a = am;
            if (ch & 4) {
                uint16_t bw = bdat = rd(addr[1]);
                addr[1] += step;
                bval = shifted(bw, prev_b, bsh);
                prev_b = bw;
            }
            if (ch & 2) {
                cdat = rd(addr[2]);
                addr[2] += step;
            }
            if (pending)
                wr(pending_at, ddat);
            uint16_t d = 0;
            for (int j = 0; j < 16; j++) {
                int k = 4 * bit(aval, j) + 2 * bit(bval, j) + bit(cdat, j);
                d = static_cast<uint16_t>(d | (bit(m, k) << j));
            }
            if (fill) {
                uint16_t out = 0;
                for (int j = 0; j < 16; j++) {
                    int in = bit(d, j);
                    out = static_cast<uint16_t>(out | ((inclusive ? (in | carry) : (in ^ carry)) << j));
                    carry ^= in;
                }
                d = out;
            }
            ddat = d;
            if (d)
                zero = 0;
            if (ch & 1) {
                pending = true;
                pending_at = addr[3];
                addr[3] += step;
            }
        }
        for (int c = 0; c < 4; c++) {
            if (ch & (8 >> c))
                addr[c] += desc ? -mods[c] : mods[c];
        }
    }
    if (pending)
        wr(pending_at, ddat);
    blit_outcome o;
    o.area.assign(ram.begin() + AREA, ram.begin() + AREA + AREA_SIZE);
    std::memcpy(o.pt, addr, sizeof addr);
    o.zero = zero;
    o.adat = adat;
    o.bdat = bdat;
    o.cdat = cdat;
    o.ddat = ddat;
    o.bhold = bval;
    o.fill_carry = carry;
    return o;
}

struct BlitEngineRun {
    // The engine run with routine (nullptr: the one blit_whole picks) from the set-up state
    // and the memory image.
    static blit_outcome run(const blit_setup_state &s, const std::vector<uint8_t> &ram, blit_routine routine);
};

class BlitEngine : public MemoryMap, protected BlitEngineRun {
protected:
    void SetUp() override
    {
        MemoryMap::SetUp();
        build_blit_tables();
    }
    void TearDown() override
    {
        blt.blitter_state = 0;
        MemoryMap::TearDown();
    }
    static std::vector<uint8_t> ram_image() { return std::vector<uint8_t>(mem.chip_ram, mem.chip_ram + 0x80000); }
    LogCapture quiet_;
};

blit_outcome BlitEngineRun::run(const blit_setup_state &s, const std::vector<uint8_t> &ram, blit_routine routine)
{
    std::memcpy(mem.chip_ram, ram.data(), ram.size());
    blt.bltcon0 = s.con0;
    blt.bltcon1 = s.con1;
    blt.bltapt = s.pt[0];
    blt.bltbpt = s.pt[1];
    blt.bltcpt = s.pt[2];
    blt.bltdpt = s.pt[3];
    blit_info = s.p;
    blt.blitter_state = 3;
    blit_setup(3);
    blit_area(routine ? routine : blit_area_routine());
    blit_outcome o;
    o.area.assign(mem.chip_ram + AREA, mem.chip_ram + AREA + AREA_SIZE);
    o.pt[0] = blt.bltapt;
    o.pt[1] = blt.bltbpt;
    o.pt[2] = blt.bltcpt;
    o.pt[3] = blt.bltdpt;
    o.zero = blit_info.zero_flag;
    o.adat = blit_info.adat;
    o.bdat = blit_info.bdat;
    o.cdat = blit_info.cdat;
    o.ddat = blit_info.ddat;
    o.bhold = blit_info.bhold;
    o.fill_carry = blt.blit_fill_carry;
    return o;
}

// The data registers, B's hold and the fill carry of an outcome, for the failure messages.
std::string registers(const blit_outcome &o)
{
    char text[80];
    std::snprintf(text, sizeof text, " adat %04x bdat %04x cdat %04x ddat %04x bhold %04x carry %d", o.adat, o.bdat,
                  o.cdat, o.ddat, o.bhold, o.fill_carry);
    return text;
}

constexpr uint8_t FAST_MINTERMS[] = {0x00, 0x0A, 0x2A, 0x30, 0x3A, 0x3C, 0x4A, 0x6A, 0x8A, 0x8C, 0x9A,
                                     0xA8, 0xAA, 0xB1, 0xCA, 0xCC, 0xD8, 0xE2, 0xEA, 0xF0, 0xFA, 0xFC};

bool uses_a(int m) { return ((m >> 4) & 0x0F) != (m & 0x0F); }
bool uses_b(int m) { return ((m >> 2) & 0x33) != (m & 0x33); }
bool uses_c(int m) { return ((m >> 1) & 0x55) != (m & 0x55); }

TEST_F(BlitEngine, FastTableHoldsTheTwentyTwoMintermsBothWays)
{
    int filled = 0;
    for (int dir = 0; dir < 2; dir++) {
        for (int m = 0; m < 256; m++)
            filled += blit_fast_table[dir][m] != nullptr;
        for (uint8_t m : FAST_MINTERMS)
            EXPECT_NE(blit_fast_table[dir][m], nullptr) << dir << " " << int(m);
    }
    EXPECT_EQ(filled, BLIT_FAST_ROUTINES);
    // The channels each fast minterm reads, as the table of routines lists them.
    const struct {
        uint8_t m;
        const char *reads;
    } reads[] = {{0x00, ""},    {0x0A, "AC"},  {0x2A, "ABC"}, {0x30, "AB"},  {0x3A, "ABC"}, {0x3C, "AB"},
                 {0x4A, "ABC"}, {0x6A, "ABC"}, {0x8A, "ABC"}, {0x8C, "ABC"}, {0x9A, "ABC"}, {0xA8, "ABC"},
                 {0xAA, "C"},   {0xB1, "ABC"}, {0xCA, "ABC"}, {0xCC, "B"},   {0xD8, "ABC"}, {0xE2, "ABC"},
                 {0xEA, "ABC"}, {0xF0, "A"},   {0xFA, "AC"},  {0xFC, "AB"}};
    for (const auto &r : reads) {
        std::string got = std::string(uses_a(r.m) ? "A" : "") + (uses_b(r.m) ? "B" : "") + (uses_c(r.m) ? "C" : "");
        EXPECT_EQ(got, r.reads) << std::hex << int(r.m);
    }
}

TEST_F(BlitEngine, GenericLoopFastRoutinesAndModelAgree)
{
    std::mt19937 rng(1234);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int fast_runs = 0;
    for (int n = 0; n < 6000; n++) {
        for (uint32_t a = AREA; a < AREA + AREA_SIZE; a += 2)
            chip_dma_write(a, static_cast<uint16_t>(pick(0, 3) == 0 ? 0 : pick(0, 0xFFFF)));
        blit_setup_state s{};
        const bool fast = n % 2 == 0;
        const int m = fast ? FAST_MINTERMS[pick(0, 21)] : pick(0, 255);
        const bool desc = pick(0, 1);
        int fill = fast ? 0 : (pick(0, 2) == 0 ? 0 : pick(1, 3) << 3);
        s.con0 = static_cast<uint16_t>((pick(0, 15) << 12) | (pick(0, 15) << 8) | m);
        s.con1 = static_cast<uint16_t>((pick(0, 15) << 12) | fill | (pick(0, 1) << 2) | (desc ? 2 : 0));
        for (auto &pt : s.pt) {
            // Pointers close together, so that sources and destination overlap often.
            pt = AREA + 0x800 + static_cast<uint32_t>(pick(0, 0x100) * 2);
        }
        s.p.hblitsize = pick(0, 9) == 0 ? pick(12, 40) : pick(1, 6);
        s.p.vblitsize = pick(1, 8);
        s.p.amod = pick(-8, 8) * 2;
        s.p.bmod = pick(-8, 8) * 2;
        s.p.cmod = pick(-8, 8) * 2;
        s.p.dmod = pick(-8, 8) * 2;
        s.p.afwm = static_cast<uint16_t>(pick(0, 3) == 0 ? 0xFFFF : pick(0, 0xFFFF));
        s.p.alwm = static_cast<uint16_t>(pick(0, 3) == 0 ? 0xFFFF : pick(0, 0xFFFF));
        s.p.adat = static_cast<uint16_t>(pick(0, 0xFFFF));
        s.p.bdat = static_cast<uint16_t>(pick(0, 0xFFFF));
        s.p.cdat = static_cast<uint16_t>(pick(0, 0xFFFF));
        s.p.ddat = static_cast<uint16_t>(pick(0, 0xFFFF));
        s.p.bhold = static_cast<uint16_t>(pick(0, 0xFFFF));
        s.p.zero_flag = 1;
        const auto ram = ram_image();
        const blit_outcome want = model(s, ram);
        const blit_outcome generic = run(s, ram, blit_generic);
        const std::string what = "case " + std::to_string(n) + " con0 " + std::to_string(s.con0) + " con1 " +
                                 std::to_string(s.con1) + " size " + std::to_string(s.p.hblitsize) + "x" +
                                 std::to_string(s.p.vblitsize);
        ASSERT_EQ(generic.area, want.area) << what;
        ASSERT_EQ(generic.zero, want.zero) << what;
        const int ch = (s.con0 >> 8) & 15;
        for (int c = 0; c < 4; c++) {
            if (ch & (8 >> c)) {
                ASSERT_EQ(generic.pt[c], want.pt[c]) << what << " channel " << c;
            } else {
                ASSERT_EQ(generic.pt[c], s.pt[c]) << what << " unused channel " << c;
            }
        }
        // The data registers, B's hold and the fill carry as the model leaves them.
        auto registers_as_wanted = [&](const blit_outcome &got) {
            return got.adat == want.adat && got.bdat == want.bdat && got.cdat == want.cdat &&
                   got.ddat == want.ddat && got.bhold == want.bhold && got.fill_carry == want.fill_carry;
        };
        ASSERT_TRUE(registers_as_wanted(generic)) << what << registers(generic) << " want" << registers(want);
        if (!fast)
            continue;
        // What blit_whole picks for these registers is the fast routine.
        ASSERT_NE(blit_area_routine(), blit_generic) << what;
        const blit_outcome quick = run(s, ram, nullptr);
        fast_runs++;
        ASSERT_EQ(quick.area, want.area) << what;
        ASSERT_EQ(quick.zero, want.zero) << what;
        for (int c = 0; c < 4; c++)
            ASSERT_EQ(quick.pt[c], generic.pt[c]) << what;
        // Also those of the enabled channels the minterm ignores, and without D.
        ASSERT_TRUE(registers_as_wanted(quick)) << what << registers(quick) << " want" << registers(want);
    }
    EXPECT_EQ(fast_runs, 3000);
}

TEST_F(BlitEngine, FillSelectsTheGenericLoop)
{
    blt.bltcon0 = 0x0BCA;
    blt.blitter_state = 3;
    for (uint16_t con1 : {0x0000, 0x0002}) {
        blt.bltcon1 = con1;
        blit_setup(3);
        EXPECT_EQ(blit_area_routine(), blit_fast_table[con1 ? 1 : 0][0xCA]);
    }
    for (uint16_t con1 : {0x0008, 0x0012, 0x001A}) {
        blt.bltcon1 = con1;
        blit_setup(3);
        EXPECT_EQ(blit_area_routine(), blit_generic);
    }
}

// An A-to-D copy (shift in con0) of width x height words from src at AREA to the D address,
// run through the generic loop and through the routine blit_whole picks; both leave expect
// at the D address.
void check_copy(uint16_t con0, uint32_t d, int width, int height, const std::vector<uint16_t> &src,
                const std::vector<uint16_t> &expect)
{
    for (size_t i = 0; i < src.size(); i++)
        chip_dma_write(AREA + 2 * static_cast<uint32_t>(i), src[i]);
    const std::vector<uint8_t> ram(mem.chip_ram, mem.chip_ram + 0x80000);
    blit_setup_state s{};
    s.con0 = con0;
    s.pt[0] = AREA;
    s.pt[3] = d;
    s.p.hblitsize = width;
    s.p.vblitsize = height;
    s.p.afwm = s.p.alwm = 0xFFFF;
    for (blit_routine r : {blit_generic, static_cast<blit_routine>(nullptr)}) {
        BlitEngineRun::run(s, ram, r);
        for (size_t i = 0; i < expect.size(); i++)
            EXPECT_EQ(chip_dma_read(d + 2 * static_cast<uint32_t>(i)), expect[i]) << (r ? "generic " : "fast ") << i;
    }
}

TEST_F(BlitEngine, AShiftCarriesIntoTheNextRow)
{
    // Two rows of two words, A shifted by 4: the last 4 bits of row 0 lead row 1.
    check_copy(0x49F0, AREA + 0x100, 2, 2, {0x1234, 0x5678, 0x9ABC, 0xDEF0}, {0x0123, 0x4567, 0x89AB, 0xCDEF});
}

TEST_F(BlitEngine, CopyOntoItselfOneWordOnWritesLate)
{
    // A row copied one word to the right over itself: each D word lands after the next
    // source word was read, so the row moves intact instead of smearing its first word.
    check_copy(0x09F0, AREA + 2, 4, 1, {0x1111, 0x2222, 0x3333, 0x4444, 0}, {0x1111, 0x2222, 0x3333, 0x4444});
}

} // namespace
