// Bitplane DMA: the display window, the bitplane control registers, the fetch of plane words
// at the colour clocks the fetch mode and resolution give, and the shifter that turns them
// into the line's plane rows. The fetch runs lazily: whoever could observe it brings it up to
// the current colour clock first (display_catch_up).
// Entry points: display_catch_up and decide_fetch_start (the catch-ups), bitplane_slot_owner
// (the copper's and the cycle-exact bus's slot test), the write_* register handlers,
// bitplane_dma_changed (DMACON), bitplanes_line_start, bitplanes_frame_start and
// bitplanes_reset (the beam, the reset), build_fetch_patterns, compute_display_window, and
// the CHIP-chunk descriptions describe_window_and_fetch_registers, _bitplane_registers,
// _diwhigh and _fmode. Its state is bpl; the fetch tables are file-static.
#include "bitplanes.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "beam.h"
#include "blitter.h"
#include "chipbus.h"
#include "copper.h"
#include "custom.h"
#include "drawing.h"
#include "linerec.h"
#include "log.h"
#include "options.h"
#include "savestate.h"
#include "shortcuts.h"
#include "sprites.h"

bitplane_state bpl;

namespace {

fetch_table_set tables;
// Stretches fetched by the bulk shortcut.
uint32_t bulk_fetches;

// [fetchmode][res]
constexpr int unit_lengths[3][3] = {{8, 8, 8}, {16, 8, 8}, {32, 16, 8}};
constexpr int pattern_lengths[3][3] = {{8, 4, 2}, {16, 8, 4}, {32, 16, 8}};
constexpr int active_slot_counts[3][3] = {{8, 4, 2}, {8, 8, 4}, {8, 8, 8}};
constexpr uint8_t order8[8] = {8, 4, 6, 2, 7, 3, 5, 1};
constexpr uint8_t order4[8] = {4, 2, 3, 1};
constexpr uint8_t order2[8] = {2, 1};

const uint8_t *plane_order(int active)
{
    return active == 8 ? order8 : active == 4 ? order4 : order2;
}

uint32_t ddf_strange_count, ddf_strange_stop_count;


inline bool frame_recorded() { return drawing.frame_skip_count == 0 || current_prefs.cpu_cycle_exact; }
inline bool bitplane_dma_on()
{
    return dma_channel_on(DMAF_BPLEN);
}

inline int plane_resolution(uint16_t con0) { return (con0 & 0x8000) ? 1 : (con0 & 0x0040) ? 2 : 0; }
// BPLCON0 bits 12-14, plus 8 with bit 4.
inline int line_plane_count(uint16_t con0) { return ((con0 >> 12) & 7) + ((con0 & 0x0010) ? 8 : 0); }

// x rounded down to a multiple of u (u > 0), for negative x as well.
inline int floor_to(int x, int u)
{
    int r = x % u;
    return x - (r < 0 ? r + u : r);
}

void vertical_update()
{
    int v = static_cast<int>(beam_line());
    if (v == bpl.display_window_first_line)
        bpl.display_window_open = 1;
    if (v == bpl.display_window_last_line)
        bpl.display_window_open = 0;
}

// The fetch geometry and the current pattern for the registers in force.
void compute_fetch_geometry()
{
    int res = plane_resolution(bpl.bplcon0);
    int fm = bpl.fetchmode;
    bpl.unit_length = unit_lengths[fm][res];
    bpl.pattern_length = pattern_lengths[fm][res];
    bpl.active_slots = active_slot_counts[fm][res];
    bpl.current_pattern = tables.fetch_pattern[fm][res][line_plane_count(bpl.bplcon0)];
}

int fetch_end_from(int p)
{
    int u = bpl.unit_length, c = bpl.fetch_clock;
    if (bpl.fetch_end_state == 0) {
        int stop = bpl.ddfstop_effective;
        if (stop < p || stop > 212)
            stop = 212;
        return p + u + floor_to(stop - p + c + u - 1, u) - c;
    }
    return p + floor_to(u + c - 1, u) - c + (bpl.fetch_end_state == 1 ? u : 0);
}

void compute_delays()
{
    int fm = bpl.fetchmode, res = bpl.shifter_res;
    int mask = ((16 << fm) - 1) >> res;
    int d1 = (bpl.bplcon1 & 0x0F) | (((bpl.bplcon1 >> 10) & 3) << 4);
    int d2 = ((bpl.bplcon1 >> 4) & 0x0F) | (((bpl.bplcon1 >> 14) & 3) << 4);
    bpl.pf1_delay = ((d1 + bpl.delay_offset) & mask) << res;
    bpl.pf2_delay = ((d2 + bpl.delay_offset) & mask) << res;
}

// Shifter planes from the registers in force; rows of planes the line had not used yet are
// cleared up to the output position.
void take_plane_count()
{
    int res = plane_resolution(bpl.bplcon0);
    bpl.shifter_res = res;
    bpl.shifter_planes = tables.real_plane_count[bpl.fetchmode][res][line_plane_count(bpl.bplcon0)];
    compute_delays();
    if (!frame_recorded())
        return;
    const line_playfield_record &rec = line_records.line_in_progress;
    uint32_t(*rows)[PLANE_ROW_WORDS] = current_plane_rows();
    int words = std::min(bpl.out_word_index, PLANE_ROW_WORDS);
    for (int k = rec.plane_count; k < bpl.shifter_planes; k++) {
        for (int w = 0; w < words; w++) {
            if (rows[k][w] != 0)
                line_records_mark_changed();
            rows[k][w] = 0;
        }
    }
    line_records_note_plane_count(bpl.shifter_planes);
}

// ---- Shifter ----------------------------------------------------------------------------------

// The 32-pixel words are complete: store each plane's into its row (0 for planes the line has
// but the shifter does not), noting a difference from what the row held.
void store_output_words()
{
    int index = bpl.out_word_index++;
    bpl.out_nbits = 0;
    // A row holds 50 words; output beyond it (a wide superhires fetch, a second fetch start
    // late in the line) is dropped.
    if (index >= PLANE_ROW_WORDS)
        return;
    uint32_t(*rows)[PLANE_ROW_WORDS] = current_plane_rows();
    int count = line_records.line_in_progress.plane_count;
    for (int k = 0; k < count && k < PLANE_ROWS; k++) {
        if (k >= bpl.shifter_planes)
            bpl.plane_out[k] = 0;
        uint32_t v = bpl.plane_out[k];
        if (rows[k][index] != v) {
            line_records_mark_changed();
            rows[k][index] = v;
        }
    }
}

// Outputs n pixels (at most 16, not past the output words' end) of every shifted plane.
void shift_out_part(int n)
{
    int w = 16 << bpl.fetchmode;
    uint32_t mask = (1u << n) - 1;
    for (int k = 0; k < bpl.shifter_planes; k++) {
        int delay = (k & 1) ? bpl.pf2_delay_applied : bpl.pf1_delay_applied;
        uint32_t bits = static_cast<uint32_t>(bpl.plane_shift[k] >> (w + delay - n)) & mask;
        bpl.plane_out[k] = (bpl.plane_out[k] << n) | bits;
        bpl.plane_shift[k] <<= n;
    }
    bpl.out_nbits += n;
    if (bpl.out_nbits == 32)
        store_output_words();
}

void toscr_shift(int n)
{
    while (n > 0) {
        int part = std::min({n, 16, 32 - bpl.out_nbits});
        shift_out_part(part);
        n -= part;
    }
}

// The pending pixels out, when the playfield has started.
void output_pending()
{
    if (line_records.line_in_progress.plfleft != -1 && bpl.toscr_nbits > 0)
        toscr_shift(bpl.toscr_nbits);
    bpl.toscr_nbits = 0;
}

// Empties the shift registers at the fetch end; answers the colour clocks that takes.
int toscr_flush()
{
    int pixels = 0;
    if (bpl.out_nbits <= 16) {
        toscr_shift(16);
        pixels += 16;
    }
    if (bpl.out_nbits != 0) {
        int n = 32 - bpl.out_nbits;
        toscr_shift(n);
        pixels += n;
    }
    toscr_shift(16);
    toscr_shift(16);
    return (pixels + 32) >> (bpl.shifter_res + 1);
}

// The words of all planes go into the low halves of the shift registers.
void load_shift_registers()
{
    int w = 16 << bpl.fetchmode;
    unsigned __int128 low = (static_cast<unsigned __int128>(1) << w) - 1;
    for (int k = 0; k < 8; k++)
        bpl.plane_shift[k] = (bpl.plane_shift[k] & ~low) | bpl.fetched_word[k];
}

// ---- Fetch ------------------------------------------------------------------------------------

// The fetch of the line ends with a playfield.
void finish_playfield(int pos)
{
    const line_playfield_record &rec = line_records.line_in_progress;
    bpl.fetch_end_state = 3;
    bpl.had_bitplane_dma = 0;
    // The pixels still pending were made before pos: out first, so that the flush's extent
    // counts only its own. Left pending, they would move playfield_end by as much as the last
    // catch-up left behind, which depends on who brought the fetch up and when.
    output_pending();
    const int32_t end = pos + toscr_flush();
    line_records_set_playfield_end(end, std::min(bpl.out_word_index, PLANE_ROW_WORDS));
    line_records_note_bitplane_line(static_cast<int32_t>(beam_line()), beam_line() >= beam_first_display_line());
    const line_playfield_record *old = stored_line_playfield();
    if (old->playfield_words != rec.playfield_words || old->plfleft != rec.plfleft ||
        old->bplcon0 != rec.bplcon0 || old->bplcon2 != rec.bplcon2 || old->bplcon3 != rec.bplcon3 ||
        old->bplcon4 != rec.bplcon4)
        line_records_mark_changed();
}

void add_modulo(int k)
{
    int16_t mod = (k & 1) ? bpl.bpl2mod : bpl.bpl1mod;
    if (bpl.fmode & 0x4000)
        mod = ((beam_line() ^ (bpl.diwstrt >> 8)) & 1) ? bpl.bpl2mod : bpl.bpl1mod;
    bpl.bplpt[k] += static_cast<uint32_t>(static_cast<int32_t>(mod));
}

// One colour clock of the fetch; answers 1 when the line's fetch has ended.
int fetch_cycle(int pos, int stop, bool dma)
{
    int u = bpl.unit_length;
    if (bpl.fetch_end_state == 0 && pos == stop)
        bpl.fetch_end_state = 1;
    if (bpl.fetch_clock % u == 0) {
        if (bpl.fetch_end_state == 2) {
            if (line_records.line_in_progress.plfleft == -1)
                return 1;
            finish_playfield(pos);
            return 1;
        }
        if (bpl.fetch_end_state == 1)
            bpl.fetch_end_state = 2;
    }
    if (dma) {
        int s = bpl.fetch_clock & (bpl.pattern_length - 1);
        if (s < bpl.active_slots) {
            int plane = plane_order(bpl.active_slots)[s];
            if (plane <= bpl.shifter_planes) {
                int k = plane - 1;
                int words = 1 << bpl.fetchmode;
                uint64_t data = 0;
                uint16_t w = 0;
                for (int i = 0; i < words; i++) {
                    w = chip_dma_read(bpl.bplpt[k] + 2 * static_cast<uint32_t>(i));
                    data = (data << 16) | w;
                }
                bpl.fetched_word[k] = data;
                drive_bus_value(w);
                bpl.bplpt[k] += 2u << bpl.fetchmode;
                if (bpl.fetch_end_state == 2 && bpl.fetch_clock % u >= u - bpl.pattern_length)
                    add_modulo(k);
                if (plane == 1)
                    bpl.fetch_state = fetch_plane1_loaded;
            }
        }
    }
    bpl.fetch_clock++;
    bpl.toscr_nbits += 2 << bpl.shifter_res;
    if (bpl.toscr_nbits > 16) {
        chipset_error_requester("toscr_nbits > 16 (%d)", bpl.toscr_nbits);
        bpl.toscr_nbits = 0;
    } else if (bpl.toscr_nbits == 16) {
        if (line_records.line_in_progress.plfleft != -1)
            toscr_shift(16);
        bpl.toscr_nbits = 0;
    }
    return 0;
}

// The playfield starts at p: the delays are computed with the offset of the fetch start.
void start_playfield_delays(int p)
{
    line_records_set_playfield_start(p);
    bpl.delay_offset = (16 << bpl.fetchmode) - 2 * ((bpl.ddfstrt_effective - 24) & (bpl.pattern_length - 1));
    compute_delays();
}

// Fetches and outputs words 16-bit words of every shifted plane at once, as the per-cycle
// path would over the same whole patterns: each plane's pending word is loaded, shifted out
// in 16-pixel groups while the next fetch unit is read. Every word read is masked like any DMA
// read, so a plane running past the end of chip RAM wraps as in the per-cycle path.
template <int FetchMode> void bulk_fetch_plane_words(int words)
{
    constexpr int w = 16 << FetchMode, groups = w / 16;
    const int units = words / groups;
    constexpr unsigned __int128 low = (static_cast<unsigned __int128>(1) << w) - 1;
    uint32_t(*rows)[PLANE_ROW_WORDS] = current_plane_rows();
    int index = 0, nbits = 0;
    // Plane 1 last, so that the bus keeps its last word as after the per-cycle fetch.
    for (int k = bpl.shifter_planes - 1; k >= 0; k--) {
        const int delay = (k & 1) ? bpl.pf2_delay_applied : bpl.pf1_delay_applied;
        unsigned __int128 shift = bpl.plane_shift[k];
        uint64_t fetched = bpl.fetched_word[k];
        uint32_t out = bpl.plane_out[k], pt = bpl.bplpt[k];
        uint32_t *row = rows[k];
        index = bpl.out_word_index;
        nbits = bpl.out_nbits;
        uint16_t word = 0;
        for (int u = 0; u < units; u++) {
            shift = (shift & ~low) | fetched;
            for (int g = 0; g < groups; g++) {
                uint32_t m = static_cast<uint32_t>(shift >> (w + delay - 16)) & 0xFFFF;
                shift <<= 16;
                int first = std::min(16, 32 - nbits);
                out = (out << first) | (m >> (16 - first));
                nbits += first;
                if (nbits == 32) {
                    if (index < PLANE_ROW_WORDS && row[index] != out) {
                        line_records_mark_changed();
                        row[index] = out;
                    }
                    index++;
                    // The output word keeps its last 32 pixels, as in the per-cycle path: a
                    // plane that stops shifting mid-word (a plane count of 0) shows them.
                    nbits = 16 - first;
                    out = (out << nbits) | (m & ((1u << nbits) - 1));
                }
            }
            fetched = 0;
            for (int i = 0; i < groups; i++) {
                word = chip_dma_read(pt);
                fetched = (fetched << 16) | word;
                pt += 2;
            }
        }
        bpl.plane_shift[k] = shift;
        bpl.fetched_word[k] = fetched;
        bpl.plane_out[k] = out;
        bpl.bplpt[k] = pt;
        if (units > 0)
            drive_bus_value(word);
    }
    if (bpl.shifter_planes > 0) {
        bpl.out_word_index = index;
        bpl.out_nbits = nbits;
        bpl.fetch_state = fetch_plane1_loaded;
    }
}

void bulk_fetch_planes(int words)
{
    output_pending();
    // The fetch mode as a constant: the word and group loops of each mode are unrolled.
    switch (bpl.fetchmode) {
    case 0: bulk_fetch_plane_words<0>(words); break;
    case 1: bulk_fetch_plane_words<1>(words); break;
    default: bulk_fetch_plane_words<2>(words); break;
    }
}

// Whole patterns at once while nothing can change in between; answers the position reached.
int bulk_fetch(int p, int until, int stop)
{
    int plen = bpl.pattern_length, u = bpl.unit_length;
    int v = static_cast<int>(beam_line());
    if (speed_shortcuts_off || bpl.fetch_end_state != 0 || v == bpl.dma_change_line ||
        v == bpl.dma_change_line + 1 || (bpl.fetch_clock & (plen - 1)) != (bpl.active_slots & (plen - 1)) ||
        bpl.pf1_delay_applied != bpl.pf1_delay || bpl.pf2_delay_applied != bpl.pf2_delay ||
        bpl.shifter_planes != line_records.line_in_progress.plane_count)
        return p;
    // b: the first position at or after stop that is a whole number of units from the origin.
    int b = stop + ((bpl.fetch_origin - stop) % u + u) % u;
    int limit = until < b ? until : until < b + u ? b : b + u;
    int n = limit - p;
    if (n < plen)
        return p;
    n -= n % plen;
    // The playfield starts with the first words loaded, as in the per-cycle path: the pixels
    // pending before it are dropped, not output (a BPLCON1 write after the fetch start clears
    // the pending count, so that some can be pending at this pattern boundary).
    if (line_records.line_in_progress.plfleft == -1) {
        bpl.toscr_nbits = 0;
        start_playfield_delays(p);
        bpl.pf1_delay_applied = bpl.pf1_delay;
        bpl.pf2_delay_applied = bpl.pf2_delay;
    }
    bulk_fetch_planes(n >> (3 - bpl.shifter_res));
    bulk_fetches++;
    if (stop >= p) {
        if (stop < p + n)
            bpl.fetch_end_state = 1;
        if (b < p + n)
            bpl.fetch_end_state = 2;
    }
    if (b >= p && b + bpl.active_slots <= p + n) {
        for (int k = 0; k < bpl.shifter_planes; k++)
            add_modulo(k);
    }
    bpl.fetch_clock += n;
    return p + n;
}

void fetch_loop(int until)
{
    bool dma = bitplane_dma_on();
    if (!frame_recorded() || bpl.fetch_end_state == 3)
        return;
    int stop = bpl.ddfstop_effective;
    if (bpl.ddfstop < bpl.fetch_pos || bpl.ddfstop_effective > 211)
        stop = 212;
    // The writes that change the plane count, resolution or delays recompute them; with the
    // speed shortcuts off every catch-up does.
    if (speed_shortcuts_off)
        take_plane_count();
    bpl.fetch_origin = bpl.fetch_pos - bpl.fetch_clock;
    int p = bpl.fetch_pos;
    for (; p < until && bpl.fetch_state != fetch_plane1_loaded; p++) {
        bpl.fetch_state = fetch_running;
        if (fetch_cycle(p, stop, dma))
            return;
    }
    if (p < until && dma)
        p = bulk_fetch(p, until, stop);
    for (; p < until; p++) {
        if (bpl.fetch_state == fetch_plane1_loaded) {
            output_pending();
            load_shift_registers();
            if (line_records.line_in_progress.plfleft == -1)
                start_playfield_delays(p);
            bpl.pf1_delay_applied = bpl.pf1_delay;
            bpl.pf2_delay_applied = bpl.pf2_delay;
        }
        bpl.fetch_state = fetch_running;
        if (fetch_cycle(p, stop, dma))
            return;
    }
    // A partial catch-up leaves the pending pixels in the shifter: they are output by the next
    // load, the next 16 pixels, or a write that changes how the shifter shifts. This is no
    // speed shortcut: output here, they would start the shifter's 16-pixel groups afresh
    // wherever a catch-up happened to fall. (The fetch end outputs them before its flush.)
    if (until >= static_cast<int>(beam_cck_per_line()) && line_records.line_in_progress.plfleft != -1 &&
        bpl.fetch_end_state != 3)
        finish_playfield(p);
}

// The chip RAM the rest of the line's fetch may read: from each shifted plane's pointer, one
// fetch per pattern up to the line end and two more, all planes in one range (everything
// when a plane wraps past the end of chip RAM).
void update_read_range()
{
    if (bpl.fetch_state == fetch_not_started || bpl.fetch_end_state == 3 || !frame_recorded() ||
        bpl.shifter_planes == 0) {
        bpl.read_span = 0;
        return;
    }
    const uint32_t mask = mem.chip_ram_mask;
    int remaining = std::max(static_cast<int>(beam_cck_per_line()) - bpl.fetch_pos, 0);
    uint32_t bytes = static_cast<uint32_t>(remaining / bpl.pattern_length + 2) * (2u << bpl.fetchmode);
    uint32_t lo = UINT32_MAX, hi = 0;
    for (int k = 0; k < bpl.shifter_planes; k++) {
        uint32_t a = bpl.bplpt[k] & mask;
        if (a + bytes > mask + 1) {
            bpl.read_lo = 0;
            bpl.read_span = UINT32_MAX;
            return;
        }
        lo = std::min(lo, a);
        hi = std::max(hi, a + bytes);
    }
    // A write of up to four bytes that starts below the range can still reach into it.
    bpl.read_lo = lo - 3;
    bpl.read_span = hi - lo + 3;
}

// The plane count, resolution and delays follow the registers: recomputed by the writes that
// change them while the line's fetch runs (the fetch start computes them itself).
void refresh_fetch_planes()
{
    if (bpl.fetch_state != fetch_not_started && bpl.fetch_end_state != 3 && frame_recorded())
        take_plane_count();
    update_read_range();
}

// The fetch up to hpos, once it has started.
void fetch_to(int hpos)
{
    if (bpl.fetch_state == fetch_not_started || bpl.fetch_pos >= hpos)
        return;
    if (bpl.fetchmode < 0 || bpl.fetchmode > 2)
        chipset_error_requester("fetchmode corrupt");
    else
        fetch_loop(hpos);
    bpl.fetch_pos = hpos;
    update_read_range();
}

// Change entries of the bitplane control registers, and the catch-up they need first.
void decide_to(int hpos)
{
    vertical_update();
    decide_fetch_start(hpos);
}

// With sprite DMA on, the sprite DMA slot at hpos decided with the colour clock itself, once
// the decisions have reached it: the chip bus and the blitter test the slot only after this,
// so a slot a sprite fetches in is the sprite's alone. Before the fetch starts only (the
// decision runs the sprite DMA no further once it has started). With sprite DMA off a slot
// takes no bus and only updates the sprite's state, which the next decision catches up.
void decide_sprite_slot(int hpos)
{
    if (bpl.fetch_state == fetch_not_started && bpl.sprite_decision_pos <= 52 && dma_channel_on(DMAF_SPREN))
        sprite_dma_to_hpos(hpos + 1);
}

} // namespace

// ---- Window -----------------------------------------------------------------------------------

void compute_display_window()
{
    int hstart, hstop;
    if (!bpl.diwhigh_valid) {
        hstart = bpl.diwstrt & 0xFF;
        hstop = (bpl.diwstop & 0xFF) + 0x100;
        bpl.display_window_first_line = bpl.diwstrt >> 8;
        bpl.display_window_last_line = (bpl.diwstop >> 8) + ((bpl.diwstop & 0x8000) ? 0 : 0x100);
    } else {
        hstart = (bpl.diwstrt & 0xFF) | ((bpl.diwhigh & 0x20) << 3);
        hstop = (bpl.diwstop & 0xFF) | ((bpl.diwhigh & 0x2000) >> 5);
        bpl.display_window_first_line = (bpl.diwstrt >> 8) | ((bpl.diwhigh & 7) << 8);
        bpl.display_window_last_line = (bpl.diwstop >> 8) | (bpl.diwhigh & 0x700);
    }
    int s = static_cast<int>(drawing.res_shift);
    int left = (hstart - 56) * (1 << s), right = (hstop - 56) * (1 << s);
    if (left >= right) {
        left = 0;
        right = 412 << s;
    }
    bpl.display_window_left = std::max(left, 0);
    bpl.display_window_right = right;

    display_wake();
    bpl.ddfstop_effective = bpl.ddfstop;
    bpl.ddfstrt_effective = bpl.ddfstrt;
    if (ecs_agnus()) {
        if (bpl.ddfstop > static_cast<int>(beam_cck_per_line()) || bpl.ddfstrt_effective <= 23)
            bpl.ddfstrt_effective = 24;
    }
}

void update_window_state(int hpos)
{
    int x = hpos == 227 ? 399 : hpos * 2 - 56;
    x *= 1 << drawing.res_shift;
    const line_playfield_record &rec = line_records.line_in_progress;
    if (bpl.window_hstate == 0 && rec.window_first == -1 && x >= bpl.display_window_left &&
        bpl.display_window_left > bpl.window_last_x) {
        bpl.window_hstate = 1;
        line_records_set_window_first(std::max(bpl.display_window_left, 0));
    }
    if (bpl.window_hstate == 1 && rec.window_last == -1 && x >= bpl.display_window_right &&
        bpl.display_window_right > bpl.window_last_x) {
        bpl.window_hstate = 0;
        line_records_set_window_last(std::max(bpl.display_window_right, 0));
    }
    bpl.window_last_x = x;
}

// DIWSTRT and DIWSTOP: a write after DIWHIGH always counts, as it drops the extension.
static void write_window_edge(int hpos, uint16_t &reg, uint16_t value)
{
    if (value == reg && !bpl.diwhigh_valid)
        return;
    decide_to(hpos);
    reg = value;
    bpl.diwhigh_valid = 0;
    compute_display_window();
}

void write_diwstrt(int hpos, uint16_t value) { write_window_edge(hpos, bpl.diwstrt, value); }
void write_diwstop(int hpos, uint16_t value) { write_window_edge(hpos, bpl.diwstop, value); }

void write_diwhigh(int hpos, uint16_t value)
{
    if (!ecs_agnus() || (bpl.diwhigh_valid && value == bpl.diwhigh))
        return;
    decide_to(hpos);
    bpl.diwhigh = value;
    bpl.diwhigh_valid = 1;
    compute_display_window();
}

// ---- Control registers ------------------------------------------------------------------------

void write_bplcon0(int hpos, uint16_t value)
{
    if (!ecs_denise())
        value &= 0xFF0E;
    else if (!aga())
        value &= 0xFF4E;
    if (value == bpl.bplcon0)
        return;
    if ((bpl.bplcon0 & BPLCON0_ERSY) && !(value & BPLCON0_ERSY)) {
        beam_latch_ersy(hpos);
    }
    bpl.dma_change_line = static_cast<int>(beam_line());
    display_catch_up(hpos);
    output_pending();
    blitter_cycle_step(hpos);
    bpl.bplcon0 = value;
    if (value & BPLCON0_HAM)
        line_records_set_uses_ham();
    if (hpos <= 23 || hpos < bpl.ddfstrt_effective + 32) {
        line_records_set_start_bplcon0(value);
        line_records_set_plane_res(plane_resolution(value));
    }
    record_color_change(hpos, 0x1100, value);
    if (aga()) {
        record_sprite_entries(hpos);
        sprites_take_resolution();
    }
    compute_fetch_geometry();
    compute_display_window();
    bpl.fetch_end = fetch_end_from(hpos);
    refresh_fetch_planes();
}

void write_bplcon1(int hpos, uint16_t value)
{
    if (!aga())
        value &= 0xFF;
    if (value == bpl.bplcon1)
        return;
    display_catch_up(hpos);
    output_pending();
    bpl.bplcon1 = value;
    refresh_fetch_planes();
}

// BPLCON2-4: decided up to the write with the old value, then stored and recorded for drawing
// (BPLCON3's sprite resolution also brings the sprite decisions up to the write first).
static void write_control(int hpos, uint16_t &reg, uint16_t value, int regno)
{
    if (value == reg)
        return;
    decide_to(hpos);
    if (regno == 0x1106)
        record_sprite_entries(hpos);
    reg = value;
    if (regno == 0x1106)
        sprites_take_resolution();
    record_color_change(hpos, regno, value);
}

void write_bplcon2(int hpos, uint16_t value)
{
    write_control(hpos, bpl.bplcon2, aga() ? value : value & 0x7F, 0x1104);
}

void write_bplcon3(int hpos, uint16_t value)
{
    if (aga())
        write_control(hpos, bpl.bplcon3, value, 0x1106);
}

void write_bplcon4(int hpos, uint16_t value)
{
    if (aga())
        write_control(hpos, bpl.bplcon4, value, 0x110C);
}

void write_fmode(int hpos, uint16_t value)
{
    if (!aga())
        value = 0;
    // The fetch and the blitter (which sees the fetch's slots) come up to the write with the
    // old fetch mode.
    display_catch_up(hpos);
    blitter_cycle_step(hpos);
    bpl.dma_change_line = static_cast<int>(beam_line());
    // The pixels pending from the last catch-up leave at the old width.
    output_pending();
    bpl.fmode = value;
    int f = value & 3;
    bpl.fetchmode = f == 0 ? 0 : f == 3 ? 2 : 1;
    sprites_take_width();
    compute_fetch_geometry();
    compute_display_window();
    refresh_fetch_planes();
}

// ---- Fetch registers --------------------------------------------------------------------------

void write_ddfstrt(int hpos, uint16_t value)
{
    value &= ecs_agnus() ? 0xFE : 0xFC;
    if (value == bpl.ddfstrt && hpos != bpl.ddfstrt_effective - 2)
        return;
    bpl.dma_change_line = static_cast<int>(beam_line());
    // A running fetch reads the start (its playfield delays) and the stop derived from it:
    // it comes up to the write with the old values.
    display_catch_up(hpos);
    bpl.ddf_write_hpos = hpos;
    bpl.ddf_write_vpos = static_cast<int>(beam_line());
    bpl.ddfstrt = value;
    compute_display_window();
    if (bpl.ddfstop > 212 && (value & 4)) {
        ddf_strange_count = (ddf_strange_count + 1) & 4095;
        if (ddf_strange_count == 0)
            log_message("WARNING! Very strange DDF values (%x %x).\n", bpl.ddfstrt, bpl.ddfstop);
    }
}

void write_ddfstop(int hpos, uint16_t value)
{
    value &= ecs_agnus() ? 0xFE : 0xFC;
    if (value == bpl.ddfstop)
        return;
    display_catch_up(hpos);
    blitter_cycle_step(hpos);
    bpl.ddfstop = value;
    compute_display_window();
    if (bpl.fetch_state != fetch_not_started)
        bpl.fetch_end = fetch_end_from(hpos);
    if (value > 212 && (bpl.ddfstrt & 4)) {
        if (ddf_strange_stop_count == 0)
            log_message("WARNING! Very strange DDF values (%x).\n", bpl.ddfstop);
        ddf_strange_stop_count = (ddf_strange_stop_count + 1) & 4095;
    }
}

void write_bplpth(int hpos, uint16_t value, int plane)
{
    display_catch_up(hpos);
    bpl.bplpt[plane] = (bpl.bplpt[plane] & 0xFFFF) | (static_cast<uint32_t>(value) << 16);
    update_read_range();
}

void write_bplptl(int hpos, uint16_t value, int plane)
{
    display_catch_up(hpos);
    uint32_t low = value;
    // The pointer the fetch just advanced in the previous colour clock moves on past the
    // written value (planes 2 and up).
    if (bpl.fetch_state != fetch_not_started && plane >= 1 && bitplane_slot_owner(hpos - 1) == plane + 1)
        low += 2u << bpl.fetchmode;
    bpl.bplpt[plane] = (bpl.bplpt[plane] & 0xFFFF0000u) | (low & 0xFFFE);
    update_read_range();
}

static void write_modulo(int hpos, int16_t &reg, uint16_t value)
{
    int16_t v = static_cast<int16_t>(value & 0xFFFE);
    if (v == reg)
        return;
    display_catch_up(hpos);
    reg = v;
}

void write_bpl1mod(int hpos, uint16_t value) { write_modulo(hpos, bpl.bpl1mod, value); }
void write_bpl2mod(int hpos, uint16_t value) { write_modulo(hpos, bpl.bpl2mod, value); }

void write_bpl1dat(int hpos, uint16_t value)
{
    // Whether the playfield starts here depends on whether the fetch has loaded plane 1: the
    // fetch comes up to the write first.
    display_catch_up(hpos);
    bpl.bpl1dat = value;
    // Pixels pending from before the playfield's start are dropped, not shown once it starts.
    output_pending();
    if (line_records.line_in_progress.plfleft == -1)
        start_playfield_delays(hpos);
}

// ---- Fetch decisions --------------------------------------------------------------------------

void start_bitplane_dma(int, int start)
{
    bpl.fetch_pos = start;
    bpl.fetch_state = fetch_running;
    bpl.toscr_nbits = 0;
    bpl.fetch_clock = 0;
    bpl.fetch_origin = start;
    bpl.out_nbits = 0;
    bpl.out_word_index = 0;
    bpl.had_bitplane_dma = 1;
    display_wake();
    int res = plane_resolution(bpl.bplcon0);
    line_records_set_plane_res(res);
    bpl.shifter_res = res;
    if (!frame_recorded()) {
        bpl.shifter_planes = tables.real_plane_count[bpl.fetchmode][res][line_plane_count(bpl.bplcon0)];
        compute_delays();
        return;
    }
    if (line_records.line_in_progress.plfleft != -1) {
        int x = (start - line_records.line_in_progress.plfleft) << (res + 1);
        bpl.out_nbits = x & 31;
        bpl.out_word_index = x >> 5;
    }
    take_plane_count();
    update_read_range();
}

void decide_fetch_start(int hpos)
{
    if (bpl.decision_pos >= hpos || bpl.fetch_state != fetch_not_started)
        return;
    // The copper's cycles up to hpos decide first, also those a waiting copper passed in one
    // step: a cycle between a DDFSTRT write and the colour clock two after it can start the
    // fetch that the decision there refuses.
    if (cop_state.passed_from <= hpos && cop_state.passed_from < cop_state.passed_to && cop_state.copper_active)
        [[unlikely]] {
        copper_decide_passed_cycles(hpos);
        if (bpl.decision_pos >= hpos || bpl.fetch_state != fetch_not_started)
            return;
    }
    int start = bpl.ddfstrt_effective;
    if (bitplane_dma_on() && bpl.display_window_open && bpl.decision_pos < start && start <= hpos &&
        !(hpos == bpl.ddf_write_hpos + 2 && static_cast<int>(beam_line()) == bpl.ddf_write_vpos)) {
        start_bitplane_dma(hpos, start);
        bpl.fetch_end = fetch_end_from(start);
        bpl.decision_pos = hpos;
        sprite_dma_to_hpos(start);
        return;
    }
    if (bpl.sprite_decision_pos <= 52)
        sprite_dma_to_hpos(hpos);
    bpl.sprite_decision_pos = bpl.decision_pos = hpos;
}

void display_decide(int hpos)
{
    decide_to(hpos);
    decide_sprite_slot(hpos);
}

void decide_fetch_start_over(int first, int last)
{
    if (first > last || bpl.fetch_state != fetch_not_started)
        return;
    // Only the first of the positions at or past the data fetch start can start the fetch
    // (or refuse it, just after a DDFSTRT write; the later ones then find the decision made).
    // Every other one only brings the sprite DMA up to itself, as the last one does for all.
    const int start = bpl.ddfstrt_effective;
    const int deciding = start <= first ? first : first + ((start - first + 1) & ~1);
    if (bpl.decision_pos < start && deciding < last)
        decide_fetch_start(deciding);
    decide_fetch_start(last);
}

void display_catch_up(int hpos)
{
    vertical_update();
    decide_fetch_start(hpos);
    fetch_to(hpos);
}

// Every colour clock would run the vertical window update and the fetch-start decision; only
// the colour clocks at which they can do something run them. Before the fetch starts these
// are the sprite DMA slots (the decision runs the sprite DMA up to and with its position) and the data
// fetch start, when DMA and the window would let the fetch start there. A running fetch is
// caught up at every colour clock only on the line of the last DMA or fetch-window change and
// the line after it, with the pending pixels output each time, as its pixel phase there has
// always been; on other lines it runs when something looks at it or changes what it reads.
// With the speed shortcuts off every colour clock runs all of it, on every line.
void display_colour_clock(int hpos)
{
    vertical_update();
    decide_fetch_start(hpos);
    decide_sprite_slot(hpos);
    const int v = static_cast<int>(beam_line());
    const bool every_clock = speed_shortcuts_off;
    if (bpl.fetch_state != fetch_not_started) {
        if ((every_clock || v == bpl.dma_change_line || v == bpl.dma_change_line + 1) && bpl.fetch_end_state != 3) {
            fetch_to(hpos);
            output_pending();
            bpl.cc_next = hpos + 1;
        } else {
            bpl.cc_next = every_clock ? hpos + 1 : INT_MAX;
        }
        return;
    }
    if (every_clock) {
        bpl.cc_next = hpos + 1;
        return;
    }
    int next = INT_MAX;
    // With sprite DMA on, each sprite slot (odd positions 21-51) is decided at its own colour
    // clock, before the CPU or the blitter can take it. With sprite DMA off a slot only updates
    // the sprite's state, which the next decision catches up (a register access brings it up
    // first).
    if (bpl.sprite_decision_pos <= 52 && beam_line() >= beam_latch_release_line() && spr.sprite_dma_pos <= 52 &&
        dma_channel_on(DMAF_SPREN)) {
        const int slot = hpos < 21 ? 21 : hpos + 1 + (hpos & 1);
        if (slot <= 51)
            next = slot;
    }
    if (bitplane_dma_on() && bpl.display_window_open && bpl.decision_pos < bpl.ddfstrt_effective)
        next = std::min(next, bpl.ddfstrt_effective);
    bpl.cc_next = next;
}

void display_sync_slow(int stepped)
{
    if (bpl.fetch_state == fetch_not_started)
        decide_fetch_start(stepped);
    else
        fetch_to(stepped);
}

int bitplane_slot_owner(int pos) { return bitplane_slot_owner_inline(pos); }

void bitplane_dma_changed(int hpos)
{
    bpl.dma_change_line = static_cast<int>(beam_line());
    display_wake();
    if (!ecs_agnus() || !bitplane_dma_on() || bpl.fetch_state != fetch_not_started || !bpl.display_window_open)
        return;
    if (hpos > bpl.ddfstrt_effective && hpos <= bpl.ddfstop_effective - bpl.unit_length) {
        if (bpl.had_bitplane_dma)
            bpl.fetch_end_state = 1;
        start_bitplane_dma(hpos, hpos);
        // Its end from its own start, as the fetch-start decision sets it.
        bpl.fetch_end = fetch_end_from(hpos);
    }
}

void bitplane_line_fetch_info(int *first, int *last, int *unit_length, int *free_per_unit)
{
    int res = plane_resolution(bpl.bplcon0);
    *first = bpl.ddfstrt_effective;
    *last = bpl.fetch_end;
    *unit_length = unit_lengths[bpl.fetchmode][res];
    // A unit holds unit_length / pattern_length repeats of the pattern.
    *free_per_unit = tables.free_slot_count[bpl.fetchmode][res][line_plane_count(bpl.bplcon0)] *
                     (unit_lengths[bpl.fetchmode][res] / pattern_lengths[bpl.fetchmode][res]);
}

// ---- Tables, line and frame, reset ------------------------------------------------------------

void build_fetch_patterns()
{
    for (int fm = 0; fm < 3; fm++) {
        for (int res = 0; res < 3; res++) {
            int plen = pattern_lengths[fm][res], active = active_slot_counts[fm][res];
            const uint8_t *order = plane_order(active);
            for (int n = 0; n < FETCH_PLANE_COUNTS; n++) {
                uint8_t *pattern = tables.fetch_pattern[fm][res][n];
                std::memset(pattern, SLOT_NOT_FETCHABLE, 32);
                int free = 0;
                if (n <= active) {
                    for (int s = 0; s < plen; s++) {
                        if (s >= active || order[s] > n) {
                            pattern[s] = 0;
                            free++;
                        } else {
                            pattern[s] = order[s];
                        }
                    }
                }
                tables.free_slot_count[fm][res][n] = static_cast<uint8_t>(free);
                int real = n;
                if (n > active)
                    real = 0;
                else if (n == 7 && fm == 0 && res == 0 && !aga())
                    real = 4;
                tables.real_plane_count[fm][res][n] = static_cast<uint8_t>(real);
            }
        }
    }
    compute_fetch_geometry();
}

void bitplanes_line_start()
{
    // The vertical window follows every line, also where the line end records nothing.
    vertical_update();
    bpl.fetch_state = fetch_not_started;
    bpl.fetch_end_state = 0;
    bpl.decision_pos = bpl.sprite_decision_pos = bpl.fetch_pos = -1;
    display_wake();
    chip_bus_line_restart();
    bpl.read_span = 0;
    bpl.window_last_x = -1;
    bpl.toscr_nbits = bpl.out_nbits = bpl.out_word_index = 0;
    bpl.delay_offset = 0;
    bpl.pf1_delay = bpl.pf2_delay = bpl.pf1_delay_applied = bpl.pf2_delay_applied = 0;
    std::memset(bpl.fetched_word, 0, sizeof bpl.fetched_word);
    std::memset(static_cast<void *>(bpl.plane_shift), 0, sizeof bpl.plane_shift);
    std::memset(bpl.plane_out, 0, sizeof bpl.plane_out);
}

void bitplanes_frame_start()
{
    bpl.window_hstate = 0;
    bpl.had_bitplane_dma = 0;
}

fetch_table_set &fetch_tables() { return tables; }
uint32_t bulk_fetch_count() { return bulk_fetches; }

void bitplanes_reset()
{
    bpl.bplcon0 = 0;
    bpl.bplcon3 = 0x0C00;
    bpl.bplcon4 = 0x0011;
    bpl.fmode = 0;
    bpl.fetchmode = 0;
    bpl.had_bitplane_dma = 0;
    bpl.display_window_open = 0;
    display_wake();
    chip_bus_line_restart();
    compute_fetch_geometry();
    compute_display_window();
}

// ---- State chunk ------------------------------------------------------------------------------

void describe_window_and_fetch_registers(state_io &io)
{
    // The data-fetch positions hold the bits their register writes keep on this chipset.
    const uint16_t ddf_mask = (current_prefs.chipset & CHIPSET_ECS_AGNUS) ? 0xFE : 0xFC;
    io.u16(bpl.diwstrt);
    io.u16(bpl.diwstop);
    io.u16(bpl.ddfstrt, ddf_mask);
    io.u16(bpl.ddfstop, ddf_mask);
}

void describe_bitplane_registers(state_io &io)
{
    if (io.saving())
        display_sync();
    for (uint32_t &pt : bpl.bplpt)   // 0x0E0-0x0FE
        io.u32(pt, ~1u);
    io.u16(bpl.bplcon0);   // 0x100
    io.u16(bpl.bplcon1);
    io.u16(bpl.bplcon2);
    io.u16(bpl.bplcon3);
    io.u16(bpl.bpl1mod, 0xFFFE);   // 0x108
    io.u16(bpl.bpl2mod, 0xFFFE);
    io.u16(bpl.bplcon4);   // 0x10C
}

void describe_diwhigh(state_io &io)
{
    const uint32_t diwhigh = io.value_u16(bpl.diwhigh | (bpl.diwhigh_valid ? 0x8000u : 0u));
    if (io.restoring()) {
        bpl.diwhigh = diwhigh & 0x7FFF;
        bpl.diwhigh_valid = diwhigh >> 15;
    }
}

void describe_fmode(state_io &io) { io.u16(bpl.fmode); }
