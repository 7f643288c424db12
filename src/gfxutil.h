// Colour tables: host pixel values for the chipset's colours.
#pragma once
#include <cstdint>

// Host pixel value of every 12-bit colour 0xRGB; 16-bit values twice, palette indexes in
// all four bytes.
extern uint32_t colour12_pixels[4096];

// A host colour for the levels red, green, blue (0-15); stores its host value in *slot and
// answers non-zero on success.
using colour_alloc_fn = int (*)(int red, int green, int blue, uint32_t *slot);

void build_colour_tables(int red_bits, int green_bits, int blue_bits, int red_shift, int green_shift,
                         int blue_shift, int alpha_bits, int alpha_shift, int alpha_value, int byte_swap);
// For palette hosts: fills colour12_pixels with palette indexes taken through alloc.
void palette_alloc_colours(colour_alloc_fn alloc);
