// One recorded line to host pixels: the line modes, planar to chunky decoding, HAM, the
// colour rules, sprite compositing, the line writers and the border fills.
// Entry points: build_playfield_tables and build_sprite_priority_tables (start-up),
// decode_line_modes, load_colour_snapshot, bitplanes_to_indices, ham_prime_line_start and
// ham_decode_line, sprite_compositor, write_index_line and fill_border_span (the frame loop's
// steps for one line).
#include <algorithm>
#include <cstring>

#include "custom.h"
#include "drawing.h"
#include "gfxutil.h"
#include "options.h"

// Turns one recorded line into host pixels, with line_drawing holding what its steps share. The
// start-up tables come first; then, for a line, decode_line_modes turns the record's control
// values into modes that the later steps read, and load_colour_snapshot brings in the colours.
// bitplanes_to_indices makes one index byte per playfield pixel, ham_decode_line turns those into
// colours on HAM lines, and sprite_compositor lays sprites over either result. write_index_line
// then looks up each pixel's host value and stores it at line_target, while fill_border_span
// paints the parts without playfield. Output positions become buffer positions through
// pixel_offset and res_diff, so both must be set before any span is handled.
static line_playfield_record empty_record = {-1, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0};
line_drawing_state line_drawing;
line_decode_tables line_tables;
// Indexed by the three-bit line_pf2of; colour_of adds the entry to playfield 2's colour number, so
// a field of 3 moves colour 1 to colour 9.
const uint8_t pf2_offsets[8] = {0, 2, 4, 8, 16, 32, 64, 128};

// The line being drawn starts on an empty border record, its source at the first playfield
// pixel; the rest of the record starts at zero, so its large buffers stay zero-initialised.
static const bool line_drawing_started = [] {
    line_drawing.draw_record = &empty_record;
    line_drawing.pixel_offset = line_drawing.src_pixel = PLAYFIELD_FIRST_PIXEL;
    return true;
}();


// The two playfields of a pixel byte: odd planes (bits 0, 2, 4, 6) and even planes (1, 3, 5, 7).
static int pf1_of(int i) { return (i & 1) | ((i >> 1) & 2) | ((i >> 2) & 4) | ((i >> 3) & 8); }
// Shifting by one brings the even planes to the places pf1_of reads: for i = 10 (bits 1 and 3 set)
// it sees 5 and returns 3.
static int pf2_of(int i) { return pf1_of(i >> 1); }

// Works out in advance, for each index byte and both priority orders, which playfield shows, so
// the writers need one lookup per pixel instead of splitting the bits.
void build_playfield_tables()
{
    for (int i = 0; i < 256; i++) {
        int pf1 = pf1_of(i), pf2 = pf2_of(i);
        // Bytes below 128 are playfield pixels, with playfield 2 using colours 8 and up. For i =
        // 6, playfield 1 is 2 and playfield 2 is 1, so the tables hold 2 when playfield 1 is in
        // front and 9 when playfield 2 is.
        if (i < 128) {
            line_tables.dpf_index_pf1pri[i] = static_cast<uint8_t>(pf1 ? pf1 : pf2 ? pf2 + 8 : 0);
            line_tables.dpf_index_pf2pri[i] = static_cast<uint8_t>(pf2 ? pf2 + 8 : pf1);
        } else {
            // Bytes from 128 are sprite pixels that sprite_variant stored as 0x80 plus the colour
            // on dual playfield lines; dropping the top bit gives the colour back under either
            // priority.
            line_tables.dpf_index_pf1pri[i] = line_tables.dpf_index_pf2pri[i] = static_cast<uint8_t>(i & 127);
        }
        // The AGA tables keep the bare playfield value and, separately, its owner, because the
        // offset for playfield 2 varies by line and is added only in colour_of.
        line_tables.dpf_value_pf1pri[i] = static_cast<uint8_t>(pf1 ? pf1 : pf2);
        line_tables.dpf_value_pf2pri[i] = static_cast<uint8_t>(pf2 ? pf2 : pf1);
        line_tables.dpf_owner_pf1pri[i] = static_cast<uint8_t>(pf1 ? 1 : pf2 ? 2 : 0);
        line_tables.dpf_owner_pf2pri[i] = static_cast<uint8_t>(pf2 ? 2 : pf1 ? 1 : 0);
        uint64_t spread = 0;
        // The leftmost pixel goes to the low byte: 0x81 becomes 0x0100000000000001.
        // planes_to_bytes copies the word out with memcpy, so the low byte lands first on a
        // little-endian host.
        for (int b = 0; b < 8; b++)
            if (i & (0x80 >> b))
                spread |= uint64_t{1} << (8 * b);
        line_tables.plane_byte_spread[i] = spread;
    }
}

// Each priority entry is half the shift that visible_sprite_bits applies to sprite_pri_mask: 0
// selects playfield 1's low half, 8 selects playfield 2's high half, and 16 means background,
// which hides no sprite. A single playfield follows playfield 2's priority.
void build_sprite_priority_tables()
{
    for (int i = 0; i < 256; i++) {
        int pf1 = pf1_of(i), pf2 = pf2_of(i);
        line_tables.sprite_pri_single[i] = static_cast<uint8_t>(i ? 8 : 16);
        line_tables.sprite_pri_dual_pf1[i] = static_cast<uint8_t>(pf1 ? 0 : pf2 ? 8 : 16);
        line_tables.sprite_pri_dual_pf2[i] = static_cast<uint8_t>(pf2 ? 8 : pf1 ? 0 : 16);
        // For four sprites of two bits each, gives the even number of the first pair with a pixel:
        // 0 if the low four bits have any, else 2. The entry for 0 is also 2, so callers must rule
        // out an empty byte.
        line_tables.sprite_first_pair[i] = static_cast<uint8_t>((i & 0x0F) == 0 ? 2 : 0);
    }
}

// Must run after draw_record is set and before the line is decoded or written, since plane count,
// priorities and resolution are all taken from line_modes afterwards.
void decode_line_modes()
{
    const line_playfield_record &r = *line_drawing.draw_record;
    line_mode_state &m = line_drawing.line_modes;
    bool is_aga = aga();
    m.line_bplres = r.plane_res;
    m.line_planes = r.plane_count;
    m.line_ham = (r.line_flags & LINE_USES_HAM) != 0;
    // AGA needs six planes and the half-bright disable bit clear. The other chipsets compare the
    // top six bits, so HAM, dual playfield or hires also rule it out; on AGA, write_index_line
    // settles that by testing HAM and dual playfield first.
    if (is_aga)
        m.line_ehb = (r.bplcon0 & 0x7010) == 0x6000 && !(r.bplcon2 & 0x0200);
    else
        m.line_ehb = (r.bplcon0 & 0xFC00) == 0x6000;
    m.line_dual = (r.bplcon0 & 0x0400) != 0;
    m.line_pf2pri = (r.bplcon2 & 0x0040) != 0;
    m.line_pf1_sprite_pri = r.bplcon2 & 7;
    m.line_pf2_sprite_pri = (r.bplcon2 >> 3) & 7;
    // A set bit hides that sprite bit behind the playfield. Each priority step frees one sprite
    // pair, four bits: priority 2 gives 0xFF00, leaving sprites 0 to 3 in front, and 4 or more
    // gives 0, hiding none. Playfield 1 uses the low half and playfield 2 the high half.
    m.sprite_pri_mask = ((0xFFFFu << (4 * m.line_pf1_sprite_pri)) & 0xFFFFu) |
                        (0xFFFF0000u << (4 * m.line_pf2_sprite_pri));
    m.line_pf2of = (r.bplcon3 >> 10) & 7;
    m.line_bplam = r.bplcon4 >> 8;
    // Both sprite bases end up as multiples of 16: a low byte of 0x12 gives 0x10 for even sprites
    // and 0x20 for odd and attached ones.
    m.line_esprm = r.bplcon4 & 0xF0;
    m.line_osprm = (r.bplcon4 & 0x0F) << 4;
    m.border_blank = (current_prefs.chipset & CHIPSET_ECS_DENISE) && (r.bplcon0 & 1) && (r.bplcon3 & 0x20);
    m.border_sprites = is_aga && (r.bplcon0 & 1) && (r.bplcon3 & 2) && !m.border_blank;
    // Positive when the output is finer than the playfield: with res_shift 1, a plane resolution
    // of 0 gives 1 (each pixel drawn twice) and 2 gives -1 (every second pixel used).
    m.res_diff = static_cast<int>(drawing.res_shift) - m.line_bplres;
}

// ---- Colour snapshots -------------------------------------------------------------------------

static int loaded_snapshot = -1;
// Whether the chipset colours were copied along with the host colours.
static int loaded_full;

// Snapshots are recognised by index alone, so this is needed whenever the same index may stand for
// new contents; otherwise load_colour_snapshot would keep the old colours.
void forget_colour_snapshot() { loaded_snapshot = -1; }

// The host colours are enough for plain and dual playfield pixels. HAM and half-bright compute
// from the chipset colours, so they need a full copy, which takes only the palette of the current
// chipset.
static void copy_snapshot(const colour_snapshot_record &s, int full)
{
    colour_snapshot_record &d = line_drawing.draw_colours;
    std::memcpy(d.host_colors, s.host_colors, sizeof d.host_colors);
    if (!full)
        return;
    if (aga())
        std::memcpy(d.aga_colors, s.aga_colors, sizeof d.aga_colors);
    else
        std::memcpy(d.ecs_colors, s.ecs_colors, sizeof d.ecs_colors);
}

void load_colour_snapshot(const colour_snapshot_record *snapshots, int index, int full)
{
    // A negative index leaves the colours in force as they are.
    if (index < 0)
        return;
    if (index == loaded_snapshot) {
        // The snapshot is already loaded, but perhaps without chipset colours; a full request then
        // completes it. A later request that is not full leaves loaded_full set, so the copy is
        // not repeated.
        if (full && !loaded_full) {
            copy_snapshot(snapshots[index], 1);
            loaded_full = 1;
        }
        return;
    }
    copy_snapshot(snapshots[index], full);
    loaded_snapshot = index;
    loaded_full = full;
}

// ---- Planar to chunky -------------------------------------------------------------------------

template <int PLANES>
static void planes_to_bytes(const uint32_t (*planes)[PLANE_ROW_WORDS], int words, uint8_t *out)
{
    // Each word of a plane holds 32 pixels and so yields 32 output bytes, made eight at a time.
    for (int w = 0; w < words; w++, out += 32) {
        for (int part = 0; part < 4; part++) {
            // The leftmost pixels sit in the most significant byte, so the shifts run 24, 16, 8,
            // 0.
            int shift = 24 - 8 * part;
            uint64_t v = 0;
            // The spread word has only bit 0 of each byte in use, so shifting it by the plane
            // number puts plane k in bit k of every pixel without spilling into the next byte.
            for (int k = 0; k < PLANES; k++)
                v |= line_tables.plane_byte_spread[(planes[k][w] >> shift) & 0xFF] << k;
            std::memcpy(out + 8 * part, &v, 8);
        }
    }
}

using planes_path = void (*)(const uint32_t (*)[PLANE_ROW_WORDS], int, uint8_t *);
// Indexed by plane count, so that the plane loop has a fixed length in each version. Entry 0 is
// never called: bitplanes_to_indices handles a count of zero itself.
static const planes_path plane_paths[9] = {nullptr,           planes_to_bytes<1>, planes_to_bytes<2>,
                                           planes_to_bytes<3>, planes_to_bytes<4>, planes_to_bytes<5>,
                                           planes_to_bytes<6>, planes_to_bytes<7>, planes_to_bytes<8>};

void bitplanes_to_indices(const uint32_t (*planes)[PLANE_ROW_WORDS], int words)
{
    words = std::clamp(words, 0, PLANE_ROW_WORDS);
    uint8_t *out = line_drawing.index_line_buffer + PLAYFIELD_FIRST_PIXEL;
    // The count comes from line_modes, so decode_line_modes must have run for this line. With no
    // planes the area is cleared to index 0, or the previous line's pixels would remain.
    int n = std::min(line_drawing.line_modes.line_planes, PLANE_ROWS);
    if (n <= 0)
        std::memset(out, 0, static_cast<size_t>(words) * 32);
    else
        plane_paths[n](planes, words, out);
}

// ---- Positions --------------------------------------------------------------------------------

// Line pixels to playfield pixels.
static inline int to_playfield(int d)
{
    // With a res_diff of 1, line pixels 4 and 5 both give 2; with -1, line pixel 5 gives 10. The
    // second case multiplies because d can be negative, and shifting a negative value left was
    // undefined before C++20.
    int r = line_drawing.line_modes.res_diff;
    return r >= 0 ? d >> r : d * (1 << -r);
}

int line_pixel_source(int x) { return line_drawing.pixel_offset + to_playfield(x); }

// ---- HAM --------------------------------------------------------------------------------------

static uint32_t ham_colour;

// HAM pixels alter the colour to their left, so the line starts from colour 0. Call it after a
// full colour snapshot is loaded and before the line's first ham_decode_line.
void ham_prime_line_start()
{
    ham_colour = aga() ? line_drawing.draw_colours.aga_colors[0] : line_drawing.draw_colours.ecs_colors[0];
}

// ham_colour carries the last colour from one call to the next, so a line split at colour changes
// must be decoded left to right without gaps. The result goes to ham_colour_line and the index
// bytes stay unchanged.
void ham_decode_line(int start, int end)
{
    if (start >= end)
        return;
    int pos = std::clamp(line_pixel_source(start), 0, INDEX_LINE_BYTES);
    int stop = std::clamp(line_pixel_source(end), pos, INDEX_LINE_BYTES);
    const line_mode_state &m = line_drawing.line_modes;
    bool is_aga = aga();
    uint32_t h = ham_colour;
    // Mode 1 is six-plane HAM with 12-bit colours, 2 the same with 24-bit colours, 3 eight-plane
    // HAM on AGA. Everything else is mode 0, which takes each pixel straight from the palette.
    int mode = !m.line_ham ? 0 : m.line_planes == 6 ? (is_aga ? 2 : 1) : (m.line_planes == 8 && is_aga) ? 3 : 0;
    for (; pos < stop; pos++) {
        uint32_t i = line_drawing.index_line_buffer[pos];
        switch (mode) {
        // Bits 4 and 5 choose a palette colour or the component to replace. With 0x123 held, pixel
        // 0x2A replaces red and gives 0xA23.
        case 1:
            switch (i & 0x30) {
            case 0x00: h = line_drawing.draw_colours.ecs_colors[i & 15] & 0xFFF; break;
            case 0x10: h = (h & 0xFF0) | (i & 0xF); break;
            case 0x20: h = ((i & 0xF) << 8) | (h & 0x0FF); break;
            default: h = (h & 0xF0F) | ((i & 0xF) << 4); break;
            }
            break;
        // The four data bits become the high half of an eight-bit component and its low half
        // becomes zero: with 0x112233 held, pixel 0x15 gives 0x112250.
        case 2:
            switch (i & 0x30) {
            case 0x00: h = line_drawing.draw_colours.aga_colors[i & 15]; break;
            case 0x10: h = (h & 0xFFFF00) | ((i & 0xF) << 4); break;
            case 0x20: h = ((i & 0xF) << 20) | (h & 0x00FFFF); break;
            default: h = (h & 0xFF00FF) | ((i & 0xF) << 12); break;
            }
            break;
        // Here the two lowest bits are the control and the upper six the data; the replaced
        // component keeps its own two lowest bits. With 0x112233 held, pixel 0xA9 gives 0x1122AB.
        case 3:
            switch (i & 3) {
            case 0: h = line_drawing.draw_colours.aga_colors[i >> 2]; break;
            case 1: h = (h & 0xFFFF03) | (i & 0xFC); break;
            case 2: h = ((i >> 2) << 18) | (h & 0x03FFFF); break;
            default: h = (h & 0xFF03FF) | ((i << 8) & 0xFC00); break;
            }
            break;
        default:
            h = is_aga ? line_drawing.draw_colours.aga_colors[i]
                       : line_drawing.draw_colours.ecs_colors[i & 31] & 0xFFF;
            break;
        }
        line_drawing.ham_colour_line[pos] = h;
    }
    ham_colour = h;
}

// Outside AGA, with five planes and a playfield 2 priority above 5, each index over 16 becomes 16.
// It must run before the sprites are drawn, because their colours 17 to 31 share this buffer and
// would be flattened too.
void apply_five_plane_rule()
{
    if (aga() || line_drawing.line_modes.line_pf2_sprite_pri <= 5 || line_drawing.line_modes.line_planes != 5)
        return;
    int a = std::clamp(line_pixel_source(line_drawing.pf_draw_start), 0, INDEX_LINE_BYTES);
    int b = std::clamp(line_pixel_source(line_drawing.pf_draw_end), a, INDEX_LINE_BYTES);
    for (int p = a; p < b; p++)
        if (line_drawing.index_line_buffer[p] > 16)
            line_drawing.index_line_buffer[p] = 16;
}

// ---- Sprites ----------------------------------------------------------------------------------

// The sprite bits a background byte b lets through.
static inline uint32_t visible_sprite_bits(uint32_t pixels, const uint8_t *pri_table, uint8_t b)
{
    unsigned shift = 2u * pri_table[b];
    // Background pixels give a shift of 32, which is undefined for a 32-bit value, so that case is
    // answered with 0, nothing hidden.
    uint32_t hidden = shift >= 32 ? 0 : line_drawing.line_modes.sprite_pri_mask >> shift;
    return pixels & ~hidden;
}

// The winning pair's even sprite number s and its four bits.
static inline uint32_t winning_pair(uint32_t v, int &s)
{
    const uint8_t *first_pair = line_tables.sprite_first_pair;
    // Lower sprite numbers win, and v must not be 0. For v = 0x0400 the low byte is empty and the
    // high byte gives 0, so s is 4 and the bits are 4: sprite 5 with colour 1.
    s = (v & 0xFF) ? first_pair[v & 0xFF] : first_pair[(v >> 8) & 0xFF] + 4;
    return (v >> (2 * s)) & 0xF;
}

// Whether a sprite pixel shows at buffer position p (covering width positions, all inside the
// buffer) over the playfield there; with the winning pair's sprite number and bits.
static inline bool sprite_shown(int p, int width, uint32_t pixels, const uint8_t *pri, int &s, uint32_t &bits)
{
    // Allows for the full width, so that callers can write all the covered positions without a
    // further check.
    if (p < 0 || p > INDEX_LINE_BYTES - width)
        return false;
    uint32_t v = visible_sprite_bits(pixels, pri, line_drawing.index_line_buffer[p]);
    if (v == 0)
        return false;
    bits = winning_pair(v, s);
    return true;
}

static const uint8_t *sprite_priority_table()
{
    if (!line_drawing.line_modes.line_dual)
        return line_tables.sprite_pri_single;
    return line_drawing.line_modes.line_pf2pri ? line_tables.sprite_pri_dual_pf2
                                               : line_tables.sprite_pri_dual_pf1;
}

// The 12-bit chipsets: one variant per attachment, resolution, HAM and dual playfield.
template <bool ATTACHED, bool HIRES, bool HAM, bool DUAL>
static void sprite_variant(const sprite_span &e, const uint16_t *pixels, const uint8_t *marks)
{
    const uint8_t *pri = sprite_priority_table();
    constexpr int width = HIRES ? 2 : 1;
    for (int x = e.pos; x < e.max; x++) {
        int k = x - e.pos;
        // Position 55 falls on pixel_offset; on a hires line each sprite pixel covers two buffer
        // positions, so x = 60 starts at pixel_offset + 10.
        int p = HIRES ? line_drawing.pixel_offset + 2 * (x - 55) : line_drawing.pixel_offset + x - 55;
        int s;
        uint32_t bits;
        if (!sprite_shown(p, width, pixels[k], pri, s, bits))
            continue;
        int c;
        // A mark on either sprite of the pair joins their four bits into one colour from 17 to 31.
        // Otherwise the even sprite covers the odd one, and both use the pair's own group: s = 2
        // with bits 6 gives colour 22.
        if (ATTACHED && (marks[k] & (3 << s)))
            c = 16 + static_cast<int>(bits);
        else
            c = 16 + 2 * s + static_cast<int>((bits & 3) ? (bits & 3) : (bits >> 2) & 3);
        // The writer reads only ham_colour_line on HAM lines, so the sprite goes there. It has to
        // follow ham_decode_line, which would overwrite it; the held HAM colour is not affected.
        if (HAM) {
            uint32_t value = line_drawing.draw_colours.ecs_colors[c & 31] & 0xFFF;
            for (int j = 0; j < width; j++)
                line_drawing.ham_colour_line[p + j] = value;
        } else {
            // On dual playfield lines the top bit keeps sprite colours apart from playfield bytes:
            // colour 17 is stored as 0x91 and the dpf_index tables turn it back into 17.
            uint8_t byte = static_cast<uint8_t>(DUAL ? 0x80 + c : c);
            std::memset(line_drawing.index_line_buffer + p, byte, width);
        }
    }
}

using sprite_variant_fn = void (*)(const sprite_span &, const uint16_t *, const uint8_t *);
// Indexed by attached * 8 + hires * 4 + ham * 2 + dual; a HAM variant ignores dual playfield.
static const sprite_variant_fn sprite_variants[16] = {
    sprite_variant<false, false, false, false>, sprite_variant<false, false, false, true>,
    sprite_variant<false, false, true, false>,  sprite_variant<false, false, true, false>,
    sprite_variant<false, true, false, false>,  sprite_variant<false, true, false, true>,
    sprite_variant<false, true, true, false>,   sprite_variant<false, true, true, false>,
    sprite_variant<true, false, false, false>,  sprite_variant<true, false, false, true>,
    sprite_variant<true, false, true, false>,   sprite_variant<true, false, true, false>,
    sprite_variant<true, true, false, false>,   sprite_variant<true, true, false, true>,
    sprite_variant<true, true, true, false>,    sprite_variant<true, true, true, false>,
};

static void sprite_aga(const sprite_span &e, const uint16_t *pixels, const uint8_t *marks)
{
    const line_mode_state &m = line_drawing.line_modes;
    const uint8_t *pri = sprite_priority_table();
    bool ham = (line_drawing.draw_record->line_flags & LINE_USES_HAM) != 0;
    // Positions here are twice as fine as a lores pixel, so lores takes every second one. At plane
    // resolution 2 each position covers two buffer pixels instead.
    int step = m.line_bplres == 0 ? 2 : 1;
    int width = m.line_bplres == 2 ? 2 : 1;
    for (int x = e.pos; x < e.max; x += step) {
        int k = x - e.pos;
        int d = x - 110;
        const int o = line_drawing.pixel_offset;
        // Position 110 falls on pixel_offset; x = 130 gives an offset of 10, 20 or 40 for plane
        // resolutions 0, 1 and 2.
        int p = m.line_bplres == 0 ? o + (d >> 1) : m.line_bplres == 1 ? o + d : o + 2 * d;
        int s;
        uint32_t bits;
        if (!sprite_shown(p, width, pixels[k], pri, s, bits))
            continue;
        int c;
        // Attached pairs take the odd sprites' base. Unattached, the base follows the sprite that
        // shows, the even one first: s = 2, bits 4 and an odd base of 0x20 give colour 0x25.
        if (e.has_attached && (marks[k] & (3 << s))) {
            c = m.line_osprm + static_cast<int>(bits);
        } else {
            uint32_t even = bits & 3;
            c = 2 * s + static_cast<int>(even ? even : (bits >> 2) & 3) + (even ? m.line_esprm : m.line_osprm);
        }
        c &= 0xFF;
        if (ham) {
            for (int j = 0; j < width; j++)
                line_drawing.ham_colour_line[p + j] = line_drawing.draw_colours.aga_colors[c];
        } else if (m.line_dual) {
            std::memset(line_drawing.sprite_override_line + p, c, width);
        } else {
            // colour_of XORs index bytes with bplam, so applying it here first cancels out: colour
            // 0x11 with a bplam of 0x20 is stored as 0x31 and read back as 0x11.
            std::memset(line_drawing.index_line_buffer + p, c ^ m.line_bplam, width);
        }
    }
}

// The playfield must already be in index_line_buffer, since sprite priority is judged against the
// byte at each position. first_pixel locates the entry's run in the shared pixel and mark arrays,
// which the variants then index from its pos.
void sprite_compositor(const sprite_span &entry, const uint16_t *sprite_pixels, const uint8_t *attach_marks)
{
    const uint16_t *pixels = sprite_pixels + entry.first_pixel;
    const uint8_t *marks = attach_marks + entry.first_pixel;
    if (aga()) {
        sprite_aga(entry, pixels, marks);
        return;
    }
    bool ham = (line_drawing.draw_record->line_flags & LINE_USES_HAM) != 0;
    // The bit values must match the order of sprite_variants: attached hires without HAM or dual
    // playfield gives 12.
    int v = (entry.has_attached ? 8 : 0) | (line_drawing.line_modes.line_bplres == 1 ? 4 : 0) | (ham ? 2 : 0) |
            (line_drawing.line_modes.line_dual ? 1 : 0);
    sprite_variants[v](entry, pixels, marks);
}

// ---- Colour rules -----------------------------------------------------------------------------

enum colour_rule { RULE_PLAIN, RULE_DUAL, RULE_EHB, RULE_HAM };

// What a span's colour rule reads, chosen once per span.
struct span_colours {
    const uint32_t *host;
    const uint8_t *dpf_index;
    const uint8_t *dpf_value;
    const uint8_t *dpf_owner;
    uint32_t pf2_offset;
    uint32_t bplam;
};

// Gives the host value for one buffer position. Chipset and rule are template arguments, so the
// per-pixel loops carry no tests for them.
template <bool AGA, int RULE>
static inline uint32_t colour_of(const span_colours &c, int src)
{
    if constexpr (RULE == RULE_HAM) {
        uint32_t v = line_drawing.ham_colour_line[src];
        return AGA ? host_value_24(v) : colour_tables.colour12_pixels[v & 0xFFF];
    } else if constexpr (!AGA) {
        uint32_t i = line_drawing.index_line_buffer[src];
        if constexpr (RULE == RULE_DUAL)
            return c.host[c.dpf_index[i]];
        if constexpr (RULE == RULE_EHB) {
            if (i < 32)
                return c.host[i];
            // The mask removes the bit that slides from one component into the next: 0x0F1 halves
            // to 0x078 and becomes 0x070.
            const uint32_t half_bright = line_drawing.draw_colours.ecs_colors[(i - 32) & 31] >> 1;
            return colour_tables.colour12_pixels[half_bright & 0x777];
        }
        return c.host[i];
    } else {
        uint32_t i = line_drawing.index_line_buffer[src];
        if constexpr (RULE == RULE_DUAL) {
            uint8_t sprite = line_drawing.sprite_override_line[src];
            if (sprite != 0) {
                // Reading a sprite mark also clears it, so it does not carry over into the next
                // line; a second read of the same position gets the playfield colour.
                line_drawing.sprite_override_line[src] = 0;
                return c.host[sprite];
            }
            // The offset applies only to pixels owned by playfield 2, before the XOR with bplam:
            // value 3 with an offset of 8 uses colour 11.
            uint32_t v = c.dpf_value[i];
            if (c.dpf_owner[i] == 2)
                v += c.pf2_offset;
            return c.host[(v ^ c.bplam) & 0xFF];
        }
        if constexpr (RULE == RULE_EHB) {
            uint32_t j = i ^ c.bplam;
            if (j >= 32 && j < 64)
                return host_value_24((line_drawing.draw_colours.aga_colors[j - 32] >> 1) & 0x7F7F7F);
            return c.host[j];
        }
        return c.host[(i ^ c.bplam) & 0xFF];
    }
}

// ---- Host stores (native byte order, any alignment) -------------------------------------------

template <int BYTES>
static inline void store_pixel(uint8_t *p, uint32_t v)
{
    if constexpr (BYTES == 1) {
        *p = static_cast<uint8_t>(v);
    } else if constexpr (BYTES == 2) {
        uint16_t h = static_cast<uint16_t>(v);
        std::memcpy(p, &h, 2);
    } else {
        std::memcpy(p, &v, 4);
    }
}

// Two host pixels of the same value: the tables hold the value in every half or byte.
template <int BYTES>
static inline void store_double(uint8_t *p, uint32_t v)
{
    if constexpr (BYTES == 1) {
        uint16_t h = static_cast<uint16_t>(v);
        std::memcpy(p, &h, 2);
    } else if constexpr (BYTES == 2) {
        std::memcpy(p, &v, 4);
    } else {
        std::memcpy(p, &v, 4);
        std::memcpy(p + 4, &v, 4);
    }
}

// ---- Line writers -----------------------------------------------------------------------------

// STEP 0: one source pixel per output pixel; 1: one source pixel per two output pixels (an
// odd start begins with the second half of its source pixel); -1 and -2: every second or every
// fourth source pixel.
template <bool AGA, int RULE, int STEP, int BYTES>
static int index_line_writer(const span_colours &c, int src, int start, int end)
{
    uint8_t *p = line_drawing.line_target + static_cast<ptrdiff_t>(start) * BYTES;
    int x = start;
    if constexpr (STEP == 0) {
        for (; x < end; x++, p += BYTES)
            store_pixel<BYTES>(p, colour_of<AGA, RULE>(c, src++));
    } else if constexpr (STEP > 0) {
        // For start 3 and end 8, output pixel 3 takes src, the pairs 4-5 and 6-7 take the next two
        // source pixels, and src + 3 is returned.
        if (x & 1) {
            store_pixel<BYTES>(p, colour_of<AGA, RULE>(c, src++));
            x++;
            p += BYTES;
        }
        for (; x + 2 <= end; x += 2, p += 2 * BYTES)
            store_double<BYTES>(p, colour_of<AGA, RULE>(c, src++));
        // An odd end stores just the first half of its source pixel, yet still steps past it.
        if (x < end)
            store_pixel<BYTES>(p, colour_of<AGA, RULE>(c, src++));
    } else {
        constexpr int skip = 1 << -STEP;
        for (; x < end; x++, p += BYTES, src += skip)
            store_pixel<BYTES>(p, colour_of<AGA, RULE>(c, src));
    }
    return src;
}

using writer_fn = int (*)(const span_colours &, int, int, int);

template <bool AGA, int STEP, int BYTES>
struct writer_rules {
    // The order must follow colour_rule, because write_index_line uses the rule's value as the
    // index.
    static constexpr writer_fn rules[4] = {
        index_line_writer<AGA, RULE_PLAIN, STEP, BYTES>, index_line_writer<AGA, RULE_DUAL, STEP, BYTES>,
        index_line_writer<AGA, RULE_EHB, STEP, BYTES>, index_line_writer<AGA, RULE_HAM, STEP, BYTES>};
};

// [chipset][resolution ratio: 0 equal, 1 finer output, 2 every second, 3 every fourth][bytes 1, 2, 4]
template <bool AGA, int BYTES>
static constexpr const writer_fn *rules_for(int step)
{
    return step == 0 ? writer_rules<AGA, 0, BYTES>::rules
           : step == 1 ? writer_rules<AGA, 1, BYTES>::rules
           : step == 2 ? writer_rules<AGA, -1, BYTES>::rules
                       : writer_rules<AGA, -2, BYTES>::rules;
}

// Sizes other than 1 and 2 get the four-byte writers, so the caller has to reject unsupported
// sizes first.
static const writer_fn *writer_family(bool aga, int step, int bytes)
{
    if (aga)
        return bytes == 1 ? rules_for<true, 1>(step) : bytes == 2 ? rules_for<true, 2>(step) : rules_for<true, 4>(step);
    return bytes == 1 ? rules_for<false, 1>(step) : bytes == 2 ? rules_for<false, 2>(step) : rules_for<false, 4>(step);
}

void write_index_line(int start, int end)
{
    int bytes = host_display.pixel_bytes;
    if (start >= end || (bytes != 1 && bytes != 2 && bytes != 4))
        return;
    const line_mode_state &m = line_drawing.line_modes;
    bool is_aga = aga();
    // The order decides when several modes are set: HAM over dual playfield, dual playfield over
    // half-bright.
    int rule = (line_drawing.draw_record->line_flags & LINE_USES_HAM) ? RULE_HAM
               : m.line_dual                              ? RULE_DUAL
               : m.line_ehb                               ? RULE_EHB
                                                          : RULE_PLAIN;
    span_colours c;
    c.host = line_drawing.draw_colours.host_colors;
    c.dpf_index = m.line_pf2pri ? line_tables.dpf_index_pf2pri : line_tables.dpf_index_pf1pri;
    c.dpf_value = m.line_pf2pri ? line_tables.dpf_value_pf2pri : line_tables.dpf_value_pf1pri;
    c.dpf_owner = m.line_pf2pri ? line_tables.dpf_owner_pf2pri : line_tables.dpf_owner_pf1pri;
    c.pf2_offset = pf2_offsets[m.line_pf2of & 7];
    c.bplam = static_cast<uint32_t>(m.line_bplam) & 0xFF;
    int step = m.res_diff == 0 ? 0 : m.res_diff > 0 ? 1 : m.res_diff == -1 ? 2 : 3;
    // The source position is derived from the span's start, so an odd boundary between spans
    // never shifts the rest of the line.
    int src = line_pixel_source(start);
    // Source positions never decrease along the span, so checking its two ends covers all of it.
    // If either falls outside the buffer, the whole span gets the border colour and src_pixel
    // keeps its value.
    if (src < 0 || line_pixel_source(end - 1) >= INDEX_LINE_BYTES) {
        fill_border_span(start, end);
        return;
    }
    line_drawing.src_pixel = writer_family(is_aga, step, bytes)[rule](c, src, start, end);
}

void fill_border_span(int start, int end)
{
    if (start >= end)
        return;
    // A blanked border is host value 0 whatever colour 0 holds.
    uint32_t colour = line_drawing.line_modes.border_blank ? 0 : line_drawing.draw_colours.host_colors[0];
    int bytes = host_display.pixel_bytes;
    uint8_t *p = line_drawing.line_target + static_cast<ptrdiff_t>(start) * bytes;
    int n = end - start;
    if (bytes == 4) {
        for (int i = 0; i < n; i++, p += 4)
            std::memcpy(p, &colour, 4);
    } else if (bytes == 2) {
        // Packs two pixels into one store: 0x1234 becomes 0x12341234, and an odd last pixel is
        // stored singly.
        uint32_t two = (colour & 0xFFFF) | (colour << 16);
        for (; n >= 2; n -= 2, p += 4)
            std::memcpy(p, &two, 4);
        if (n)
            store_pixel<2>(p, colour);
    } else if (bytes == 1) {
        std::memset(p, static_cast<uint8_t>(colour), static_cast<size_t>(n));
    }
}

// Where the drawn span reaches beyond the fetched playfield, the bytes between are set to index 0,
// or leftovers of earlier lines would show. It must come before the sprites, which it would wipe
// from these margins. A margin with no width is skipped.
void clear_index_line_margins()
{
    auto clear = [](int from, int to) {
        int a = std::clamp(line_pixel_source(from), 0, INDEX_LINE_BYTES);
        int b = std::clamp(line_pixel_source(to), 0, INDEX_LINE_BYTES);
        if (a < b)
            std::memset(line_drawing.index_line_buffer + a, 0, static_cast<size_t>(b - a));
    };
    clear(line_drawing.pf_draw_start, line_drawing.pf_real_start);
    clear(line_drawing.pf_real_end, line_drawing.pf_draw_end);
}
