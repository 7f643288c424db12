// Colour tables for the host's pixel format, and the palette of 8-bit hosts.
// Entry points: build_colour_tables (true-colour hosts), palette_alloc_colours (8-bit hosts),
// host_value_24 (gfxutil.h).
#include "gfxutil.h"

#include <cstdlib>

#include "log.h"
#include "missing.h"


// Turns Amiga colours into host pixel values ahead of time, so that drawing needs only table
// look-ups. True-colour hosts get values assembled from channel widths and shifts, while 8-bit
// hosts get palette indices handed out by the driver's allocator. Either builder fills the shared
// colour_tables and sets the flag that tells host_value_24 which form they hold, so the last
// builder run decides.
colour_table_state colour_tables;

uint32_t colour_byte_to_mask(uint32_t value, int bits, int shift)
{
    if (bits <= 0)
        return 0;
    // Repeating the byte fills fields wider than 8 bits as well. Value 0xAB with 5 bits at shift
    // 11 keeps the top bits 10101 and gives 0xA800.
    uint32_t v = (value & 0xFF) * 0x01010101u;
    if (bits < 32)
        v >>= 32 - bits;
    return v << shift;
}

// The top w bits of an 8-bit component at shift (all 8 bits when w is 8 or more).
static uint32_t component_bits(uint32_t c8, int w, int shift)
{
    if (w <= 0)
        return 0;
    if (w >= 8)
        return c8 << shift;
    return (c8 >> (8 - w)) << shift;
}

static uint32_t table_entry(uint32_t value, bool wide, int byte_swap)
{
    if (wide)
        return byte_swap ? __builtin_bswap32(value) : value;
    // A 16-bit pixel is doubled after any swap: 0x1234 becomes 0x12341234, or 0x34123412 when
    // swapped.
    uint32_t v = value & 0xFFFF;
    if (byte_swap)
        v = ((v & 0xFF) << 8) | (v >> 8);
    return v | (v << 16);
}

void build_colour_tables(int red_bits, int green_bits, int blue_bits, int red_shift, int green_shift,
                         int blue_shift, int alpha_bits, int alpha_shift, int alpha_value, int byte_swap)
{
    bool wide = red_bits + green_bits + blue_bits + alpha_bits > 16;
    // Shifting a 32-bit value by 32 is undefined, so a full-width alpha gets its mask directly.
    uint32_t alpha_mask = alpha_bits >= 32 ? 0xFFFFFFFFu : alpha_bits <= 0 ? 0 : (1u << alpha_bits) - 1;
    uint32_t alpha = (static_cast<uint32_t>(alpha_value) & alpha_mask) << alpha_shift;
    for (uint32_t rgb = 0; rgb < 4096; rgb++) {
        // Multiplying by 0x11 widens a 4-bit level to 8 bits, 0xF to 0xFF. In 5-6-5, colour 0xF80
        // gives red 0xF800 and green 0x0440, stored as 0xFC40FC40.
        uint32_t v = component_bits(((rgb >> 8) & 0xF) * 0x11, red_bits, red_shift) |
                     component_bits(((rgb >> 4) & 0xF) * 0x11, green_bits, green_shift) |
                     component_bits((rgb & 0xF) * 0x11, blue_bits, blue_shift) | alpha;
        colour_tables.colour12_pixels[rgb] = table_entry(v, wide, byte_swap);
    }
    colour_table_state &t = colour_tables;
    for (uint32_t i = 0; i < 256; i++) {
        // Alpha sits in all three tables; ORing the same bits together changes nothing.
        t.aga_red_pixels[i] = table_entry(component_bits(i, red_bits, red_shift) | alpha, wide, byte_swap);
        t.aga_green_pixels[i] = table_entry(component_bits(i, green_bits, green_shift) | alpha, wide, byte_swap);
        t.aga_blue_pixels[i] = table_entry(component_bits(i, blue_bits, blue_shift) | alpha, wide, byte_swap);
    }
    colour_tables.colour_tables_are_palette = 0;
}

void palette_alloc_colours(colour_alloc_fn alloc)
{
    constexpr int host_colours = 256;
    uint32_t *cube_entries = static_cast<uint32_t *>(std::malloc(sizeof(uint32_t) * host_colours));
    int32_t *distance = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * 4096));
    if (cube_entries == nullptr || distance == nullptr) {
        log_message("Not enough mem for colormap!\n");
        internal_error(__FILE__, 162);
    }
    // Finds the largest cube that fits: 6 x 6 x 6 is 216, while 7 x 7 x 7 is 343. So n is 6, steps
    // is 5 and the levels are 0, 3, 6, 9, 12 and 15.
    int n = 1;
    while ((n + 1) * (n + 1) * (n + 1) <= host_colours)
        n++;
    int steps = n - 1;
    int taken = 0;
    for (int r = 0; r < n; r++)
        for (int g = 0; g < n; g++)
            for (int b = 0; b < n; b++)
                alloc(r * 15 / steps, g * 15 / steps, b * 15 / steps, &cube_entries[taken++]);
    // Rounds to the nearest cube level: 2 gives 10 / 15, remainder 10, and moves up to step 1
    // (level 3), while 1 leaves remainder 5 and stays at 0.
    auto level = [steps](int c) {
        int q = c * steps / 15;
        if ((c * steps) % 15 > 8 && q < steps)
            q++;
        return q;
    };
    int largest = 0;
    for (int rgb = 0; rgb < 4096; rgb++) {
        int c[3] = {(rgb >> 8) & 0xF, (rgb >> 4) & 0xF, rgb & 0xF};
        int q[3], d = 0;
        for (int k = 0; k < 3; k++) {
            q[k] = level(c[k]);
            d += std::abs(q[k] * 15 / steps - c[k]);
        }
        colour_tables.colour12_pixels[rgb] = cube_entries[(q[0] * n + q[1]) * n + q[2]];
        distance[rgb] = d;
        if (d > largest)
            largest = d;
    }
    // The 40 entries left after the cube go to the colours with the largest summed error, from
    // 0xEEE downwards. Clearing each handled distance, even once the palette is full, lets the
    // loop end; colours left over keep their cube entry.
    while (largest > 0 && taken < host_colours) {
        for (int rgb = 4095; rgb >= 0; rgb--) {
            if (distance[rgb] != largest)
                continue;
            if (taken < host_colours) {
                alloc(rgb >> 8, (rgb >> 4) & 0xF, rgb & 0xF, &colour_tables.colour12_pixels[rgb]);
                taken++;
            }
            distance[rgb] = 0;
        }
        largest = 0;
        for (int rgb = 0; rgb < 4096; rgb++)
            if (distance[rgb] > largest)
                largest = distance[rgb];
    }
    std::free(cube_entries);
    std::free(distance);
    for (uint32_t &entry : colour_tables.colour12_pixels)
        entry = (entry & 0xFF) * 0x01010101u;
    colour_tables.colour_tables_are_palette = 1;
}
