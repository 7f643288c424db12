// Sprite DMA, sprite decisions and collisions. DMA fetches each sprite's control or data
// words in its two slots of colour clocks 21-52; the decisions record every sprite that
// becomes visible as a span of the line's sprite entries with its pixels, noting sprite-sprite
// collisions; the line end checks sprites and playfields against each other. Both stages run
// lazily, brought up to the current position by whoever could observe them.
// Entry points: sprite_dma_to_hpos (the fetch-start decision, the copper, the cycle-exact
// paths), record_sprite_entries (register writes, the line end), collision_checks (the line
// end), the write_sprite_*/write_clxcon*/clxdat_read register handlers, sprites_line_start and
// sprites_reset (the beam, the reset), the "SPRn" chunk functions save_/restore_sprite_state,
// and the CHIP-chunk descriptions describe_clxdat, _clxcon, _clxcon2 and
// describe_sprite_registers. Its state is spr; the collision tables are file-static.
#include "sprites.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "bitplanes.h"
#include "chipbus.h"
#include "custom.h"
#include "beam.h"
#include "debug.h"
#include "drawing.h"
#include "linerec.h"
#include "missing.h"
#include "log.h"
#include "options.h"
#include "savestate.h"
#include "shortcuts.h"

sprite_state spr{};

static sprite_table_set tables;

void build_sprite_tables()
{
    for (uint32_t b = 0; b < 256; b++) {
        uint32_t spread = 0;
        for (int k = 0; k < 8; k++) {
            if (b & (0x80u >> k))
                spread |= 1u << (2 * k);
        }
        tables.even_bit_spread[b] = spread;
        tables.odd_bit_spread[b] = spread << 1;
        tables.nibble_presence[b] = ((b & 0xF0) ? 2 : 0) + ((b & 0x0F) ? 1 : 0);
    }
    static constexpr int pair_bits[4][4] = {{0, 9, 10, 11}, {9, 0, 12, 13}, {10, 12, 0, 14}, {11, 13, 14, 0}};
    for (uint32_t s = 0; s < 16; s++) {
        uint32_t mask = 0, bits = 0;
        for (int p = 0; p < 4; p++) {
            mask |= ((s >> p) & 1 ? 0xFu : 0x3u) << (4 * p);
            for (int q = p + 1; q < 4; q++) {
                if (((s >> p) & 1) && ((s >> q) & 1))
                    bits |= 1u << pair_bits[p][q];
            }
        }
        tables.sprite_collision_mask[s] = mask;
        tables.sprite_pair_collision_bits[s] = bits;
    }
}

namespace {

inline bool frame_recorded() { return drawing.frame_skip_count == 0 || current_prefs.cpu_cycle_exact; }

void set_armed(int n, uint32_t armed)
{
    if (spr.sprites[n].armed == armed)
        return;
    spr.sprites[n].armed = armed;
    if (armed)
        spr.armed_sprites++;
    else
        spr.armed_sprites--;
}

// DMA runs on the line of vstart and stops on the line of vstop.
void vertical_tests(sprite_record &s)
{
    if (s.vstart == beam_line())
        s.dma_active = 1;
    if (s.vstop == beam_line())
        s.dma_active = 0;
}

void derive_position(int n)
{
    sprite_record &s = spr.sprites[n];
    const sprite_registers &r = spr.sprite_regs[n];
    uint32_t x = ((r.pos & 0xFFu) << 1) | (r.ctl & 1u);
    if (aga())
        x = (x << 1) | ((r.ctl >> 4) & 1u);
    s.xpos = x;
    s.vstart = (r.pos >> 8) | ((r.ctl & 4u) << 6);
    s.vstop = (r.ctl >> 8) | ((r.ctl & 2u) << 7);
    if (ecs_agnus()) {
        s.vstart |= (r.ctl & 0x40u) << 3;
        s.vstop |= (r.ctl & 0x20u) << 4;
    }
}

// POS or CTL written (by the CPU, the copper or DMA).
void set_pos(int n, uint16_t value)
{
    spr.sprite_regs[n].pos = value;
    vertical_tests(spr.sprites[n]);
    derive_position(n);
    vertical_tests(spr.sprites[n]);
}

void set_ctl(int n, uint16_t value)
{
    spr.sprite_regs[n].ctl = value;
    set_armed(n, 0);
    vertical_tests(spr.sprites[n]);
    derive_position(n);
    vertical_tests(spr.sprites[n]);
}

// The vertical decisions of a sprite slot: the latch release disarms the sprite and ends its
// DMA; its first and last lines start and end it.
inline void sprite_line_decisions(int n, bool release)
{
    sprite_record &s = spr.sprites[n];
    if (release)
        set_armed(n, 0);
    if (s.vstart == beam_line())
        s.dma_active = 1;
    if (s.vstop == beam_line() || release)
        s.dma_active = 0;
}

// One DMA slot of sprite n (second: the second slot) at colour clock h.
void sprite_dma_slot(int n, bool second, int h)
{
    sprite_record &s = spr.sprites[n];
    const bool release = beam_line() == beam_latch_release_line();
    sprite_line_decisions(n, release);
    if (!dma_channel_on(DMAF_SPREN) || (second && !s.second_slot_due))
        return;
    // Bitplane DMA has the slot inside the window from the fetch start on: the sprite sees the
    // bus value, not memory.
    bool memory = h < bpl.ddfstrt_effective || !bpl.display_window_open;
    sprite_registers &r = spr.sprite_regs[n];
    if (s.vstop == beam_line() || release) {
        uint16_t w = second ? r.ctl : r.pos;
        if (memory) {
            w = chip_dma_read(s.pointer);
            s.pointer += spr.sprite_width == 64 ? 8 : spr.sprite_width == 32 ? 4 : 2;
            chip_bus_mark_dma_slot(h, SLOT_SPRITE);
            drive_bus_value(w);
        }
        if (second) {
            set_ctl(n, w);
        } else {
            set_pos(n, w);
            s.second_slot_due = 1;
        }
        return;
    }
    if (!s.dma_active)
        return;
    uint16_t *words = second ? r.datb : r.data;
    uint16_t w;
    if (memory) {
        int count = static_cast<int>(spr.sprite_width / 16);
        uint16_t got[4];
        for (int i = 0; i < count; i++) {
            got[i] = chip_dma_read(s.pointer);
            s.pointer += 2;
        }
        chip_bus_mark_dma_slot(h, SLOT_SPRITE);
        // 32 pixels: the second word in word 1, words 2 and 3 keep the first.
        for (int i = 0; i < 4; i++)
            words[i] = count == 4 ? got[i] : count == 2 && i == 1 ? got[1] : got[0];
        w = got[count - 1];
    } else {
        w = last_bus_value;
        s.pointer += 2;
        words[0] = words[1] = words[2] = words[3] = w;
    }
    drive_bus_value(w);
    set_armed(n, 1);
    if (!second)
        s.second_slot_due = 1;
}

// Taking-part sprite pairs at one sprite pixel word (bit p for pair p).
inline uint32_t pairs_present(uint32_t px, uint32_t mask)
{
    px &= mask;
    return tables.nibble_presence[px & 0xFF] | tables.nibble_presence[(px >> 8) & 0xFF] << 2;
}

// A sprite chosen for the line, at its drawn position.
struct candidate {
    uint32_t p;
    int n;
};

// Sprite n's 2-bit pixel values ORed into the sprite pixels from index at, each pixel checked
// for sprite-sprite collisions.
void write_sprite_pixels(int n, int32_t at)
{
    uint16_t *pixels = line_records_sprite_pixels();
    const sprite_registers &r = spr.sprite_regs[n];
    // Buffer units per sprite pixel (2, 1, or 1 for every second pixel).
    int unit_shift = 0, skip_shift = 0;
    if (aga()) {
        int e2 = static_cast<int>(spr.sprite_pos_shift) - static_cast<int>(spr.sprite_res);
        if (e2 > 0)
            unit_shift = e2;
        else if (e2 < 0)
            skip_shift = -e2;
    }
    uint32_t mask = tables.sprite_collision_mask[(spr.clxcon >> 12) & 0xF];
    bool collide = current_prefs.collision_level > 0;
    for (uint32_t g = 0; g < spr.sprite_width / 16; g++) {
        uint32_t a = r.data[g], b = r.datb[g];
        uint32_t any = a | b;
        if (any == 0)
            continue;
        int last = 15 - __builtin_ctz(any);
        int32_t group = at + static_cast<int32_t>(((g * 16) << unit_shift) >> skip_shift);
        for (int i = 0; i <= last; i += 1 << skip_shift) {
            uint32_t v = ((b >> (15 - i)) & 1) * 2 + ((a >> (15 - i)) & 1);
            int32_t first = group + ((i << unit_shift) >> skip_shift);
            for (int u = 0; u < (1 << unit_shift); u++) {
                uint16_t &px = pixels[first + u];
                px = static_cast<uint16_t>(px | (v << (2 * n)));
                if (!collide)
                    continue;
                uint32_t present = pairs_present(px, mask);
                if (present & (present - 1))
                    spr.clxdat = static_cast<uint16_t>(spr.clxdat | tables.sprite_pair_collision_bits[present]);
            }
        }
    }
}


// Pixel index of a plane row, 0 outside the row.
inline uint32_t row_pixel(const uint32_t *row, int32_t i, int32_t limit)
{
    if (i < 0 || i >= limit)
        return 0;
    return (row[i >> 5] >> (31 - (i & 31))) & 1;
}

// The pixels i to i+31 that lie inside a row of limit pixels, leftmost in the most
// significant bit.
inline uint32_t inside_row32(int32_t i, int32_t limit)
{
    if (i >= limit || i + 32 <= 0)
        return 0;
    uint32_t m = 0xFFFFFFFFu;
    if (i < 0)
        m >>= -i;
    if (limit - i < 32)
        m &= ~(0xFFFFFFFFu >> (limit - i));
    return m;
}

// 32 pixels of a row from pixel i on (i at least 0), leftmost in the most significant bit,
// read from the row's words; pixels outside the row's limit read 0.
inline uint32_t row_pixels32(const uint32_t *row, int32_t i, int32_t limit)
{
    int32_t w = i >> 5, b = i & 31;
    uint32_t v = w * 32 < limit ? row[w] << b : 0;
    if (b != 0 && (w + 1) * 32 < limit)
        v |= row[w + 1] >> (32 - b);
    return v & inside_row32(i, limit);
}

} // namespace

void sprite_dma_to_hpos(int until)
{
    if (beam_line() < beam_latch_release_line() || spr.sprite_dma_pos > 52 || until <= 20)
        return;
    int end = std::min(until, 53);
    if (!dma_channel_on(DMAF_SPREN) && !speed_shortcuts_off) {
        // Without sprite DMA a slot only takes the line's vertical decisions (sprite_dma_slot
        // up to its DMA test). Sprite n's slots are 21 + 4n and 23 + 4n; their decisions depend
        // only on the line, so a sprite with a slot in the range takes them once (with the
        // speed shortcuts off every slot takes them, below).
        const bool release = beam_line() == beam_latch_release_line();
        const int first = std::max<int>(spr.sprite_dma_pos, 21);
        for (int n = (first - 21) >> 2; n < 8; n++) {
            const int h0 = 21 + 4 * n, h2 = h0 + 2;
            if (h0 >= end)
                break;
            const bool first_slot = h0 >= first;
            if (!first_slot && (h2 < first || h2 >= end))
                continue;
            if (first_slot)
                spr.sprites[n].second_slot_due = 0;
            sprite_line_decisions(n, release);
        }
    } else {
        for (int h = std::max<int>(spr.sprite_dma_pos, 21); h < end; h++) {
            int slot = (h - 21) & 3;
            if (slot & 1)
                continue;
            int n = (h - 21) >> 2;
            if (slot == 0)
                spr.sprites[n].second_slot_due = 0;
            sprite_dma_slot(n, slot == 2, h);
        }
    }
    // The position never goes back, so no slot runs twice.
    spr.sprite_dma_pos = std::max(spr.sprite_dma_pos, static_cast<int32_t>(until));
}

void record_sprite_entries(int hpos)
{
    int32_t limit = 2 * hpos - 3;
    if ((!frame_recorded()) || hpos <= 19 || spr.armed_sprites == 0 || limit == spr.sprite_decided_x)
        return;
    update_window_state(hpos);
    decide_fetch_start(hpos);
    int s = static_cast<int>(drawing.res_shift);
    const line_playfield_record &line = line_records.line_in_progress;
    candidate list[8];
    int count = 0;
    for (int n = 0; n < 8; n++) {
        const sprite_record &sp = spr.sprites[n];
        if (!((debugger.sprite_enable_mask >> n) & 1) || !sp.armed)
            continue;
        int32_t sx = static_cast<int32_t>(sp.xpos >> spr.sprite_pos_shift);
        if (sx <= spr.sprite_decided_x || sx > limit)
            continue;
        if (!(bpl.bplcon3 & 2)) {
            int32_t x = (sx - 55) * (1 << s), w = static_cast<int32_t>((spr.sprite_width << s) >> spr.sprite_res);
            if ((line.window_first >= 0 && line.window_first > x + w) || (line.window_last >= 0 && line.window_last < x))
                continue;
        }
        // Sorted by the position drawn at; a later sprite before an earlier one at the same.
        int i = count++;
        while (i > 0 && list[i - 1].p >= sp.xpos) {
            list[i] = list[i - 1];
            i--;
        }
        list[i] = {sp.xpos, n};
    }
    uint32_t length = aga() ? (spr.sprite_width * 2) >> spr.sprite_res : spr.sprite_width;
    for (int k = 0; k < count; k++) {
        int n = list[k].n;
        uint32_t p = list[k].p;
        sprite_span *e = line_records_sprite_span(p, length);
        if (e == nullptr) {
            line_records_sprite_overflow();
            continue;
        }
        if (spr.sprite_res != 0)
            line_records_set_fine_sprites();
        if (p < e->pos) {
            chipset_error_requester("sprxp < e->pos");
            continue;
        }
        int32_t at = e->first_pixel + static_cast<int32_t>(p - e->pos);
        write_sprite_pixels(n, at);
        if ((spr.sprite_regs[n].ctl & 0x80) || (!aga() && (spr.sprite_regs[n ^ 1].ctl & 0x80))) {
            line_records_mark_attached(at, length, static_cast<uint8_t>(1u << (n & 6)));
            e->has_attached = 1;
        }
    }
    spr.sprite_decided_x = limit;
}

void collision_checks(int level)
{
    if (level < 2)
        return;
    const line_playfield_record &line = line_records.line_in_progress;
    if (line.plfleft == -1)
        return;
    uint32_t enable = spr.clx_enable & 0x3F, match = spr.clx_match & 0x3F;
    int s = static_cast<int>(drawing.res_shift);
    int32_t win_start = (line.window_first >> s) + 55, win_end = (line.window_last >> s) + 55;
    int32_t pf_start = line.plfleft * 2, pf_end = line.playfield_end * 2;
    // The line's own resolution, and its rows only as far as the shifter stored words.
    int r = line.plane_res;
    int32_t limit = std::max(line.playfield_words, 0) * 32;
    int32_t origin = pf_start << r;
    int planes = std::min<int>(line.plane_count, 6);
    uint32_t(*rows)[PLANE_ROW_WORDS] = current_plane_rows();

    if (enable == 0) {
        spr.clxdat |= 0x1FE;
    } else if (frame_recorded()) {
        bool dual = bpl.bplcon0 & 0x0400;
        uint32_t mask = tables.sprite_collision_mask[(spr.clxcon >> 12) & 0xF];
        const line_draw_range &d =
            line_records.line_draw_ranges[line_records.change_set_index][std::min<uint32_t>(line_records.display_line_index, LINE_RECORD_LINES - 1)];
        const sprite_span *spans = line_records.sprite_entries[line_records.change_set_index];
        for (int32_t k = d.first_sprite_entry; k < d.end_sprite_entry; k++) {
            const sprite_span &e = spans[k];
            int32_t lo = e.pos >> spr.sprite_pos_shift, hi = e.max >> spr.sprite_pos_shift;
            int32_t from = lo < pf_start ? pf_start : lo < win_start ? win_start : lo;
            int32_t to = hi > pf_end ? pf_end : hi > win_end ? win_end : hi;
            int32_t j0 = std::max<int32_t>(from * (1 << spr.sprite_pos_shift), e.pos);
            int32_t j1 = std::min<int32_t>(to * (1 << spr.sprite_pos_shift), e.max);
            for (int32_t j = j0; j < j1; j++) {
                uint32_t pairs =
                    pairs_present(line_records.sprite_pixel_buffers.sprite_pixels[e.first_pixel + (j - e.pos)], mask);
                if (pairs == 0)
                    continue;
                int32_t px = ((j << r) >> spr.sprite_pos_shift) - origin;
                if (px < 0 || px >= limit)
                    continue;
                // Playfield 2 is planes 2, 4, 6; playfield 1 planes 1, 3, 5.
                bool pf[2] = {true, true};
                for (int k2 = 0; k2 < 6; k2++) {
                    if (!((enable >> k2) & 1))
                        continue;
                    uint32_t bit = k2 < planes ? row_pixel(rows[k2], px, limit) : 0;
                    if (bit != ((match >> k2) & 1))
                        pf[k2 & 1] = false;
                }
                if (pf[1])
                    spr.clxdat = static_cast<uint16_t>(spr.clxdat | pairs << 5);
                if ((dual || pf[1]) && pf[0])
                    spr.clxdat = static_cast<uint16_t>(spr.clxdat | pairs << 1);
            }
        }
    }
    if (level < 3)
        return;
    if (enable == 0) {
        spr.clxdat |= 1;
        return;
    }
    if (spr.clxdat & 1)
        return;
    int32_t end = std::min(win_end, pf_end);
    for (int32_t x = std::max(win_start, pf_start); x < end; x += 32) {
        // From the byte that holds the pixel, as the rows are stored.
        int32_t at = ((x << r) - origin) & ~7;
        uint32_t hit = inside_row32(at, limit);
        for (int k = 0; k < 6 && hit != 0; k++) {
            if (!((enable >> k) & 1))
                continue;
            uint32_t v = k < planes ? row_pixels32(rows[k], at, limit) : 0;
            hit &= ((match >> k) & 1) ? v : ~v;
        }
        if (hit != 0) {
            spr.clxdat |= 1;
            return;
        }
    }
}

// ---- Registers --------------------------------------------------------------------------------

void write_sprite_pointer(int hpos, int n, int high, uint16_t value)
{
    record_sprite_entries(hpos);
    uint32_t &pt = spr.sprites[n].pointer;
    pt = high ? (pt & 0xFFFF) | static_cast<uint32_t>(value) << 16 : (pt & 0xFFFF0000u) | value;
}

void write_sprite_register(int hpos, int n, int reg, uint16_t value)
{
    record_sprite_entries(hpos);
    sprite_registers &r = spr.sprite_regs[n];
    switch (reg) {
    case 0: set_pos(n, value); break;
    case 1: set_ctl(n, value); break;
    case 2:
        std::fill(std::begin(r.data), std::end(r.data), value);
        set_armed(n, 1);
        break;
    default: std::fill(std::begin(r.datb), std::end(r.datb), value); break;
    }
}

uint16_t clxdat_read()
{
    uint16_t v = static_cast<uint16_t>(spr.clxdat | 0x8000);
    spr.clxdat = 0;
    return v;
}

void clxdat_clear() { spr.clxdat = 0; }

void write_clxcon(uint16_t value)
{
    spr.clxcon = value;
    spr.clx_enable = (value >> 6) & 0x3F;
    spr.clx_match = value & 0x3F;
}

void write_clxcon2(uint16_t value) { spr.clxcon2 = value; }

void clxcon_rebuild()
{
    spr.clx_enable = (spr.clxcon >> 6) & 0x3F;
    spr.clx_match = spr.clxcon & 0x3F;
    if (aga()) {
        spr.clx_enable |= spr.clxcon2 & 0xC0;
        spr.clx_match |= (spr.clxcon2 & 3u) << 6;
    }
}

void sprites_reset()
{
    std::memset(spr.sprites, 0, sizeof spr.sprites);
    std::memset(spr.sprite_regs, 0, sizeof spr.sprite_regs);
    spr.armed_sprites = 0;
    spr.clxdat = 0;
    spr.clxcon = 0;
    spr.clx_enable = spr.clx_match = 0;
    spr.sprite_width = 16;
}

void sprites_clear_positions()
{
    for (sprite_registers &r : spr.sprite_regs)
        r.pos = r.ctl = 0;
}

// Counted afresh from the flags: a count kept from before the restore would not match them.
void sprites_count_armed()
{
    spr.armed_sprites = 0;
    for (const sprite_record &s : spr.sprites)
        spr.armed_sprites += s.armed ? 1 : 0;
}

void sprites_take_resolution()
{
    switch ((bpl.bplcon3 >> 6) & 3) {
    case 1: spr.sprite_res = 0; break;
    case 2: spr.sprite_res = 1; break;
    case 3: spr.sprite_res = 2; break;
    default: spr.sprite_res = ecs_denise() && (bpl.bplcon0 & 0x8040) == 0x0040 ? 1 : 0; break;
    }
}

void sprites_take_width()
{
    uint32_t w = (bpl.fmode >> 2) & 3;
    spr.sprite_width = w == 0 ? 16 : w == 3 ? 64 : 32;
}

void sprites_take_position_shift() { spr.sprite_pos_shift = aga() ? 1 : 0; }

const sprite_table_set &sprite_tables() { return tables; }

void sprites_line_start()
{
    spr.sprite_dma_pos = 0;
    spr.sprite_decided_x = 0;
}

// The "SPRn" body of sprite n.
static void describe_sprite_chunk(state_io &io, int n)
{
    sprite_registers &r = spr.sprite_regs[n];
    io.u32(spr.sprites[n].pointer);
    io.u16(r.pos);
    io.u16(r.ctl);
    for (int i = 0; i < 4; i++) {
        io.u16(r.data[i]);
        io.u16(r.datb[i]);
    }
    // The armed count is taken again by the reset that completes the restore.
    const uint32_t armed = io.value_u8(spr.sprites[n].armed ? 1 : 0);
    if (io.restoring())
        spr.sprites[n].armed = armed != 0 ? 1 : 0;
}

uint8_t *save_sprite_state(int n, size_t *length, uint8_t *buffer)
{
    if (buffer == nullptr)
        buffer = static_cast<uint8_t *>(xmalloc(SPRITE_CHUNK_BYTES));
    return state_save_body(buffer, length, [n](state_io &io) { describe_sprite_chunk(io, n & 7); });
}

const uint8_t *restore_sprite_state(int n, const uint8_t *body, size_t length)
{
    if (n < 0 || n > 7) {
        log_message("State chunk for sprite %d: there is no such sprite: not restored\n", n);
        savestate_restore_failed();
        return nullptr;
    }
    static const char *const names[8] = {"SPR0", "SPR1", "SPR2", "SPR3", "SPR4", "SPR5", "SPR6", "SPR7"};
    return state_restore_body(names[n], body, length, SPRITE_CHUNK_BYTES,
                              [n](state_io &io) { describe_sprite_chunk(io, n); });
}

// ---- State chunk ------------------------------------------------------------------------------

void describe_clxdat(state_io &io)
{
    const uint32_t clxdat = io.value_u16(spr.clxdat & 0x7FFF);
    if (io.restoring())
        spr.clxdat = static_cast<uint16_t>(clxdat & 0x7FFF);
}

// CLXCON and CLXCON2 are restored through their register writes.
void describe_clxcon(state_io &io)
{
    const uint32_t clxcon = io.value_u16(spr.clxcon);
    if (io.restoring())
        write_clxcon(static_cast<uint16_t>(clxcon));
}

void describe_clxcon2(state_io &io)
{
    const uint32_t clxcon2 = io.value_u16(spr.clxcon2);
    if (io.restoring())
        write_clxcon2(static_cast<uint16_t>(clxcon2));
}

void describe_sprite_registers(state_io &io)
{
    for (int n = 0; n < 8; n++) {
        io.u32(spr.sprites[n].pointer);
        io.u16(spr.sprite_regs[n].pos);
        io.u16(spr.sprite_regs[n].ctl);
        io.u16(spr.sprite_regs[n].data[0]);
        io.u16(spr.sprite_regs[n].datb[0]);
    }
}
