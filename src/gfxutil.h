// Colour tables: the host pixel value of every 12-bit colour and of every 8-bit component of a
// 24-bit colour, for true-colour hosts or through an allocated palette.
#pragma once
#include <cstdint>

// The tables, written by build_colour_tables and palette_alloc_colours when the host screen
// opens, read by drawing, the status line and the line records on their per-pixel and
// per-colour-write paths.
struct colour_table_state {
    // Host value of a 12-bit colour 0xRGB. With pixels of 16 bits or less the value is held
    // twice (low half first pixel), on palette screens the index is in all four bytes, so one
    // 32-bit store writes two or four host pixels. Values are in the host's native byte order.
    uint32_t colour12_pixels[4096];
    // Host value of a 24-bit colour 0xRRGGBB: red[RR] | green[GG] | blue[BB] (true-colour
    // hosts).
    uint32_t aga_red_pixels[256], aga_green_pixels[256], aga_blue_pixels[256];
    // Set while the tables hold palette indices (8-bit hosts): 24-bit colours then go through
    // the 12-bit table, since palette indices cannot be ORed.
    int colour_tables_are_palette;
};
extern colour_table_state colour_tables;

// The component replicated into all four bytes, the top `bits` bits of it moved to `shift`.
uint32_t colour_byte_to_mask(uint32_t value, int bits, int shift);
void build_colour_tables(int red_bits, int green_bits, int blue_bits, int red_shift, int green_shift,
                         int blue_shift, int alpha_bits, int alpha_shift, int alpha_value, int byte_swap);

// Takes a host colour of the levels (0-15 each) and stores its host value into *slot.
using colour_alloc_fn = int (*)(int red, int green, int blue, uint32_t *slot);
// Palette screens: a 6x6x6 cube, then exact colours for the colours farthest from it, until
// 256 host colours are taken.
void palette_alloc_colours(colour_alloc_fn alloc);

// Host value of a 24-bit colour.
inline uint32_t host_value_24(uint32_t rgb)
{
    const colour_table_state &t = colour_tables;
    if (t.colour_tables_are_palette)
        return t.colour12_pixels[((rgb >> 12) & 0xF00) | ((rgb >> 8) & 0x0F0) | ((rgb >> 4) & 0x00F)];
    return t.aga_red_pixels[(rgb >> 16) & 0xFF] | t.aga_green_pixels[(rgb >> 8) & 0xFF] |
           t.aga_blue_pixels[rgb & 0xFF];
}
