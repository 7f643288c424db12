// What the blitter's two files share and no other component uses: the word operations of the
// whole-blit engine, line mode and the colour-clock blitter (minterm, A/B barrel shift, fill),
// the calls the colour-clock blitter (blitter_ce.cpp) makes into blit control and line mode
// (blitter.cpp), and those blit control makes into it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "blitter.h"
#include "custom.h"

// ---- Word operations ------------------------------------------------------------------------

// The minterm M of the words a, b, c: each output bit is bit (4a + 2b + c) of M. The terms
// are expanded at compile time, and those of M's clear bits vanish.
template <int M, int K>
inline uint32_t minterm_term(uint32_t a, uint32_t b, uint32_t c)
{
    if constexpr (M & (1 << K))
        return ((K & 4) ? a : ~a) & ((K & 2) ? b : ~b) & ((K & 1) ? c : ~c);
    else
        return 0;
}

template <int M, std::size_t... K>
inline uint32_t minterm_terms(uint32_t a, uint32_t b, uint32_t c, std::index_sequence<K...>)
{
    return (minterm_term<M, static_cast<int>(K)>(a, b, c) | ... | 0u);
}

template <int M>
inline uint32_t minterm(uint32_t a, uint32_t b, uint32_t c)
{
    return minterm_terms<M>(a, b, c, std::make_index_sequence<8>()) & 0xFFFF;
}

using minterm_fn = uint32_t (*)(uint32_t, uint32_t, uint32_t);
template <std::size_t... M>
constexpr std::array<minterm_fn, 256> make_minterm_table(std::index_sequence<M...>)
{
    return {{&minterm<static_cast<int>(M)>...}};
}
// The minterm of BLTCON0's low byte, for the loops that take it at run time.
inline constexpr std::array<minterm_fn, 256> minterm_table = make_minterm_table(std::make_index_sequence<256>());

// The A or B barrel shift: the channel's new word w and the word before it, prev, form one
// 32-bit run whose low 16 bits are the shifted word. Ascending, prev lies to the left and
// shift is the channel's shift; descending, prev lies to the right (the word processed
// before) and shift is 16 minus it (a_shift_inv, b_shift_inv).
inline uint32_t blit_barrel_shift(bool desc, uint32_t prev, uint32_t w, int shift)
{
    return desc ? ((w << 16) | prev) >> shift : ((prev << 16) | w) >> shift;
}

// The area fill table: (result byte, carry out) at byte x 4 + inclusive x 2 + carry in. The
// bits are taken from bit 0 up; with the carry on, an inclusive fill sets the output bit and
// an exclusive fill inverts it; every set input bit toggles the carry after its own output bit.
struct blit_fill_entries {
    uint8_t entry[256 * 4][2];
};
constexpr blit_fill_entries make_blit_fill_table()
{
    blit_fill_entries t{};
    for (int j = 0; j < 256; j++) {
        for (int k = 0; k < 4; k++) {
            int carry = k & 1, out = 0;
            for (int bit = 0; bit < 8; bit++) {
                int in = (j >> bit) & 1;
                out |= ((k & 2) ? (in | carry) : (in ^ carry)) << bit;
                carry ^= in;
            }
            t.entry[j * 4 + k][0] = static_cast<uint8_t>(out);
            t.entry[j * 4 + k][1] = static_cast<uint8_t>(carry);
        }
    }
    return t;
}
inline constexpr blit_fill_entries blit_fill_table = make_blit_fill_table();

// The area fill of one 16-bit D word, low byte first: mode 0 exclusive, 2 inclusive; carry
// is the fill carry going in and coming out.
inline uint32_t blit_fill_word(uint32_t d, int mode, int &carry)
{
    const uint8_t *lo = blit_fill_table.entry[(d & 0xFF) * 4 + mode + carry];
    const uint8_t *hi = blit_fill_table.entry[(d >> 8) * 4 + mode + lo[1]];
    carry = hi[1];
    return static_cast<uint32_t>(hi[0] << 8) | lo[0];
}

// A row's end for the source channels among channels (bit 3 A, bit 2 B, bit 1 C, as
// BLTCON0's enables >> 8; bit 0 is not looked at): each pointer moves on by its modulo in the
// blit's direction.
inline void blit_source_row_end(int channels, uint32_t &a, uint32_t &b, uint32_t &c)
{
    if (channels & 8)
        a += blt.amod_signed;
    if (channels & 4)
        b += blt.bmod_signed;
    if (channels & 2)
        c += blt.cmod_signed;
}

// ---- Between blit control and the colour-clock blitter --------------------------------------

inline bool blitter_dma_on() { return dma_channel_on(DMAF_BLTEN); }

// Ends the blit: the blitter idle, the copper told, the BLIT interrupt raised, slot 4 off.
void blitter_finished();
// One line pixel: its D word into ddat, the step to the next pixel, the texture turned on,
// one pixel fewer to go.
void blit_line_pixel();

// At every blit start: the colour-clock blitter's cursor to hpos, its pipeline emptied, and
// whether this blit runs colour clock by colour clock (the setting as it stands now).
void blitter_ce_start(int hpos);
// A blit that runs colour clock by colour clock, set up and not ended at once: its counters
// from the decoded registers.
void blitter_ce_arm();
// The current blit runs colour clock by colour clock.
bool blitter_ce_active();
// The blit ended: the D words still waiting are dropped.
void blitter_ce_clear_pending();
// BLTCON0 or BLTCON1 changed for the blit (its start, or a write during it): the idle-cycle
// limit follows the channels. The D words still waiting are kept for their D cycles; they are
// dropped only when the blit went from area to line mode or back (mode_changed), whose D
// cycles have other meanings. A word whose reads have begun keeps the diagram it began with
// to its completion.
void blitter_ce_decoded(bool mode_changed);
// A state save: the colour-clock blit runs to its end with every slot of the line free, for
// at most 10000 lines ("blitter froze!?" when it has not ended by then).
void blitter_ce_run_to_end();
