// The demo ROM: a Kickstart image with a correct checksum, and what its program does in the
// whole machine (the copper's colour bands and pointers, the two planes, the blitter's
// rectangle, the sprite moving one pixel per frame).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitplanes.h"
#include "byteorder.h"
#include "custom.h"
#include "copper.h"
#include "custom_beam.h"
#include "guest_machine.h"
#include "main.h"
#include "memory.h"
#include "options.h"
#include "rom_maker.h"
#include "standins.h"
#include "support.h"

namespace {

constexpr uint32_t PLANE1 = 0x10000, PLANE2 = 0x18000, ROW_BYTES = 40, ROWS = 256;
constexpr uint32_t SPRITE0 = 0x3000, FRAMES = 0x100;

TEST(DemoRom, ImageIsAKickstartWithACorrectChecksumHoldingTheProgram)
{
    bytes rom = read_all(std::string(ORVO_BINARY_DIR) + "/demo/demo.rom");
    bytes program = read_all(std::string(ORVO_BINARY_DIR) + "/demo/demo_rom.bin");
    ASSERT_EQ(rom.size(), ROM_SPACE_SIZE);
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(rom_checksum_sum(rom.data(), ROM_SPACE_SIZE), 0xFFFFFFFFu);
    EXPECT_TRUE(std::equal(program.begin(), program.end(), rom.begin()));
    EXPECT_EQ(be32_at(rom, 4), 0xF80008u) << "execution starts right after the vectors";
}

struct frame_seen {
    uint32_t frames, pos_ctl, bplpt1, bplpt2;
};
struct colour_write {
    int n;
    uint16_t value;
    uint32_t line;
};

std::vector<frame_seen> *seen_frames;
std::vector<colour_write> *seen_colours;
int *seen_sprite_pointers;
bytes *chip_at_end;   // chip RAM up to the end of plane 2, taken at the last frame
constexpr size_t FRAMES_TO_RUN = 12;

void observe(const char *name, int a, int b)
{
    if (std::strcmp(name, "write_color_register") == 0) {
        seen_colours->push_back({a, static_cast<uint16_t>(b), vpos});
    } else if (std::strcmp(name, "write_sprite_pointer") == 0) {
        ++*seen_sprite_pointers;
    } else if (std::strcmp(name, "sdl_poll_events") == 0) {
        seen_frames->push_back({get_be32(chip_ram + FRAMES), get_be32(chip_ram + SPRITE0), bpl.bplpt[0], bpl.bplpt[1]});
        if (seen_frames->size() == FRAMES_TO_RUN) {
            chip_at_end->assign(chip_ram, chip_ram + PLANE2 + ROWS * ROW_BYTES);
            request_quit();
        }
    }
}

TEST(DemoRom, DrawsBandsPlanesABlitAndAMovingSprite)
{
    LogCapture log;
    std::vector<frame_seen> frames;
    std::vector<colour_write> colours;
    int sprite_pointers = 0;
    seen_frames = &frames;
    seen_colours = &colours;
    seen_sprite_pointers = &sprite_pointers;
    bytes chip;
    chip_at_end = &chip;
    standin_call_hook = observe;
    TempDir dir;
    static prefs_record defaults;
    std::memset(static_cast<void *>(&defaults), 0, sizeof defaults);
    bool ran = run_guest_machine("demo_rom", dir.file("kick.rom"), defaults, [](prefs_record &p) {
        p.chipset = 1;
        p.gfx_framerate = 1;
        p.cpu_24bit_addressing = 1;
        p.gfx_vsync = 1;
        p.gfx_fullscreen_amiga = 1;
    });
    standin_call_hook = nullptr;
    ASSERT_TRUE(ran);
    ASSERT_EQ(frames.size(), FRAMES_TO_RUN) << log.text();
    ASSERT_EQ(chip.size(), PLANE2 + ROWS * ROW_BYTES);

    // The copper list and the display set-up.
    EXPECT_EQ(cop1lc, 0x1000u);
    EXPECT_EQ(dmacon & 0x3E0, 0x3E0) << "DMAEN, BPLEN, COPEN, BLTEN and SPREN";
    EXPECT_EQ(bplcon0, 0x2200);
    EXPECT_FALSE(custom_shadow_word(0x002) & 0x4000) << "the blit is over";

    // Plane 1: stripes of 16 pixels; plane 2: the blitter's rectangle of words 6-13 of rows
    // 64-191, every other word still clear.
    for (uint32_t row = 0; row < ROWS; row++) {
        for (uint32_t w = 0; w < ROW_BYTES / 2; w++) {
            uint32_t off = row * ROW_BYTES + 2 * w;
            ASSERT_EQ(get_be16(&chip[PLANE1 + off]), (w & 1) ? 0 : 0xFFFF) << row << " " << w;
            bool inside = row >= 64 && row < 192 && w >= 6 && w < 14;
            ASSERT_EQ(get_be16(&chip[PLANE2 + off]), inside ? 0xFFFF : 0) << row << " " << w;
        }
    }

    // Every whole frame the copper set the plane pointers at the top and both planes fetched their
    // 256 rows of 20 words; it set all eight sprite pointers.
    for (size_t i = 2; i < frames.size(); i++) {
        EXPECT_EQ(frames[i].bplpt1, PLANE1 + ROWS * ROW_BYTES) << i;
        EXPECT_EQ(frames[i].bplpt2, PLANE2 + ROWS * ROW_BYTES) << i;
    }
    EXPECT_GE(sprite_pointers, static_cast<int>(16 * (FRAMES_TO_RUN - 1)));

    // The sprite moves one pixel to the right per vertical blank: SPR0POS holds VSTART 0x80
    // and HSTART bits 8-1, SPR0CTL VSTOP 0x90 and HSTART bit 0.
    for (size_t i = 2; i < frames.size(); i++) {
        uint32_t x = 0x80 + frames[i].frames;
        EXPECT_EQ(frames[i].pos_ctl, (0x80u << 24) | ((x >> 1) << 16) | 0x9000u | (x & 1))
            << std::hex << frames[i].pos_ctl << " frame " << std::dec << frames[i].frames;
        EXPECT_EQ(frames[i].frames, frames[i - 1].frames + 1);
    }

    // The colour bands: COLOR00 changes every 32 lines from line 0x2C, written by the copper
    // at the band's first line, in the same way every frame.
    std::vector<colour_write> bands;
    for (const colour_write &c : colours)
        if (c.n == 0 && c.value != 0)
            bands.push_back(c);
    ASSERT_GE(bands.size(), 8 * (FRAMES_TO_RUN - 2));
    for (size_t i = 0; i < bands.size(); i++) {
        size_t band = (bands[i].value - 2) / 0x110;
        EXPECT_EQ(bands[i].value, 2 + 0x110 * band) << i;
        EXPECT_EQ(bands[i].line, 0x2C + 32 * band) << i;
        if (i > 0 && band > 0) {
            EXPECT_EQ(bands[i - 1].value, 2 + 0x110 * (band - 1)) << i;
        }
    }
    const struct {
        int n;
        uint16_t value;
    } fixed[] = {{1, 0xFFF}, {2, 0xF80}, {3, 0x840}, {17, 0xF00}, {18, 0xFF0}, {19, 0x00F}};
    for (const auto &f : fixed) {
        bool found = false;
        for (const colour_write &c : colours)
            found |= c.n == f.n && c.value == f.value;
        EXPECT_TRUE(found) << "COLOR" << f.n;
    }
}

}   // namespace
