// The demo ROM's picture, as the tests that look at it expect it.
#pragma once
#include <algorithm>
#include <cstdint>

// Host x of the playfield's first pixel (horizontal position 0x81) in a 720-pixel-wide hires
// window; a sprite at horizontal position H shows from DEMO_PICTURE_LEFT + 2 (H - 0x81).
constexpr int DEMO_PICTURE_LEFT = 42;

// The demo's picture, in 12-bit colours, at raster line `line` and host x: COLOR00 bands of
// 32 lines from line 0x2C behind the lores window of 320 x 256 pixels from host x `left`
// (stripes of 16 pixels in colour 1, the blitter's rectangle in colour 2, 3 where they
// meet), the sprite's ring of 16 x 16 pixels in front from host x `sprite_left`.
inline uint16_t demo_picture_colour(int line, int x, int left, int sprite_left)
{
    static const uint16_t ring[16] = {0x07e0, 0x1ff8, 0x3ffc, 0x7ffe, 0x7c3e, 0xf81f, 0xf00f, 0xf00f,
                                      0xf00f, 0xf00f, 0xf81f, 0x7c3e, 0x7ffe, 0x3ffc, 0x1ff8, 0x07e0};
    static const uint16_t sprite_colours[4] = {0, 0xF00, 0xFF0, 0x00F};
    static const uint16_t playfield_colours[4] = {0, 0xFFF, 0xF80, 0x840};
    if (line >= 0x80 && line < 0x90 && x >= sprite_left && x < sprite_left + 32) {
        int bit = 15 - (x - sprite_left) / 2;
        int n = ((ring[line - 0x80] >> bit) & 1) | (((0x07e0 >> bit) & 1) << 1);
        if (n != 0)
            return sprite_colours[n];
    }
    if (line >= 0x2C && line < 0x2C + 256 && x >= left && x < left + 640) {
        int p = (x - left) / 2, row = line - 0x2C;
        int n = ((p / 16) % 2 == 0 ? 1 : 0) | (p >= 96 && p < 224 && row >= 64 && row < 192 ? 2 : 0);
        if (n != 0)
            return playfield_colours[n];
    }
    if (line < 0x2C)
        return 0;
    return static_cast<uint16_t>(2 + 0x110 * std::min((line - 0x2C) / 32, 7));
}
