// Line records for drawing: every display line's playfield extent, window, bitplane control,
// colour snapshot and changes and sprite spans are recorded while the frame runs and compared
// with the previous frame's, so drawing repaints only the lines that changed. The change tables
// have two halves; the one being filled is `change_set_index`, the other the previous frame.
// Entry points: next_display_line and begin_line_records (the line start), finish_line_records
// (the line end), record_color_change (colour and bitplane-control writes), swap_change_tables
// (drawing's frame start), write_colour_register and read_colour_register (COLOR00-COLOR31), the
// reset and restore functions line_records_reset, line_records_clear_frame_tables and
// line_records_rerecord_colours, and describe_colour_registers and
// describe_aga_colour_registers (the colour words of CHIP, the AGAC body). Its state is
// line_records.
#include "chipset.h"
#include "irq_dma.h"
#include "linerec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "beam.h"
#include "bitplanes.h"
#include "drawing.h"
#include "gfxutil.h"
#include "log.h"
#include "options.h"
#include "savestate.h"
#include "sprites.h"

// Zero-initialised (its tables are large); the values that do not start at zero are set before
// the program's main function runs, below.
line_record_state line_records;

namespace {

// The tables start in static storage, so they exist before the chipset's start-up; grown
// tables move to the heap.
color_change_entry initial_colour_changes[2][INITIAL_CHANGE_ENTRIES];
// Each half of the span table owns one half of the pixel buffers, so the first span of the second
// half starts at SPRITE_BUFFER_HALF. Later spans chain on from the first_pixel of entry 0, which
// must therefore be right before the first span is opened.
sprite_span initial_sprite_entries[2][INITIAL_CHANGE_ENTRIES] = {{}, {{0, 0, SPRITE_BUFFER_HALF, 0}}};
uint16_t all_sprite_pixels[2 * SPRITE_BUFFER_HALF];
uint8_t all_sprite_attach_marks[2 * SPRITE_BUFFER_HALF];
uint32_t all_plane_rows[LINE_RECORD_LINES][PLANE_ROWS][PLANE_ROW_WORDS];

// The value only serves to run these assignments during static initialisation. The indices set to
// -1 mean "none", which zero-initialisation cannot express, because 0 is a valid snapshot and a
// valid line.
[[maybe_unused]] const bool initial_tables_in_place = [] {
    line_records.color_changes[0] = initial_colour_changes[0];
    line_records.color_changes[1] = initial_colour_changes[1];
    line_records.sprite_entries[0] = initial_sprite_entries[0];
    line_records.sprite_entries[1] = initial_sprite_entries[1];
    line_records.max_color_change = line_records.max_sprite_entry = INITIAL_CHANGE_ENTRIES;
    line_records.sprite_pixel_buffers = {all_sprite_pixels, all_sprite_attach_marks};
    line_records.line_plane_data = all_plane_rows;
    line_records.snapshot_current = -1;
    line_records.new_span_pending = 1;
    line_records.frame_first_bitplane_line = line_records.frame_last_bitplane_line = -1;
    return true;
}();

// Span count of the frame drawn last, whose pixels the next swap clears.
int32_t drawn_span_count;
// The snapshot comparison of the line, kept for (previous, current) snapshot.
int32_t cache_previous = -1, cache_current = -1, cache_differs;

// A skipped frame leaves no records unless the CPU is cycle-exact. The line handler tests the same
// condition before it calls next_display_line and finish_line_records, so the two tests must stay
// alike.
inline bool frame_recorded() { return drawing.frame_skip_count == 0 || current_prefs.cpu_cycle_exact; }

// Lines past the tables (very long frames) share the last record and row.
inline uint32_t record_line() { return std::min<uint32_t>(line_records.display_line_index, LINE_RECORD_LINES - 1); }

inline uint32_t aga_host_pixel(uint32_t rgb)
{
    return host_value_24(rgb);
}

// A table to capacity entries, its entries kept; the static first tables are never freed.
template <typename T> bool grow_table(T *&table, int32_t old_capacity, int32_t capacity, const T *initial)
{
    // capacity must not be below old_capacity. The new table is complete before the old one is
    // released, so a failed allocation leaves the caller's table and entries as they were.
    T *p = static_cast<T *>(std::malloc(sizeof(T) * static_cast<size_t>(capacity)));
    if (p == nullptr)
        return false;
    std::memcpy(p, table, sizeof(T) * static_cast<size_t>(old_capacity));
    std::memset(p + old_capacity, 0, sizeof(T) * static_cast<size_t>(capacity - old_capacity));
    if (table != initial)
        std::free(table);
    table = p;
    return true;
}

// Both halves of a change table to capacity entries; the capacity is taken when both grew.
template <typename T>
void grow_tables(T **tables, T (*initial)[INITIAL_CHANGE_ENTRIES], int32_t &capacity, int32_t &overflow, int extra,
                 const char *name)
{
    // overflow counts the entries refused since the last swap, and the table grows by that count
    // plus a reserve: 7 refused spans with extra 50 add 57 entries. The count is cleared before
    // the attempt, so a failure is tried again only after a new overflow. If just the first half
    // grew, capacity keeps its old value, which still fits both.
    if (overflow == 0)
        return;
    int32_t wanted = capacity + overflow + extra;
    overflow = 0;
    if (grow_table(tables[0], capacity, wanted, initial[0]) && grow_table(tables[1], capacity, wanted, initial[1])) {
        capacity = wanted;
        log_message("New max_%s=%d\n", name, wanted);
    } else {
        log_message("WARNING: Failed to enlarge %ss table\n", name);
    }
}

} // namespace

// Unlike the change tables this one has no halves: the record stays until finish_line_records
// replaces it, so during a line it still describes the last version of that line found to be
// different.
line_playfield_record *stored_line_playfield() { return &line_records.line_playfield[record_line()]; }
uint32_t (*current_plane_rows())[PLANE_ROW_WORDS] { return line_records.line_plane_data[record_line()]; }

// The tables already exist from static initialisation, so only the counts that ask for growth are
// cleared.
void line_records_alloc()
{
    line_records.sprite_entry_overflow = line_records.color_change_overflow = 0;
}

// Chooses the display line and its kind for the beam line, then opens its records. The index has
// to be set first, because begin_line_records uses it to pick the draw range.
void next_display_line()
{
    const prefs_record &p = current_prefs;
    line_records.display_line_index = beam_line();
    line_records.line_kind = LINE_KIND_SINGLE;
    if (p.gfx_linemode != 0) {
        line_records.display_line_index = beam_line() * 2;
        line_records.line_kind = p.gfx_linemode == 1 ? LINE_KIND_DOUBLED : LINE_KIND_SCANLINES;
        if (bpl.bplcon0 & BPLCON0_LACE) {
            if (beam_long_frame() & 0x8000) {
                line_records.line_kind = LINE_KIND_LACE_LONG;
            } else {
                line_records.line_kind = LINE_KIND_LACE_SHORT;
                line_records.display_line_index++;
            }
        }
    }
    begin_line_records();
}

// Resets the record in progress and notes where the line's sprite spans and colour changes begin
// in the half being filled. The -1 fields mean "not known yet" and are tested as such until
// finish_line_records closes the line.
void begin_line_records()
{
    if (!frame_recorded())
        return;
    line_playfield_record &r = line_records.line_in_progress;
    r.plfleft = r.playfield_words = r.window_first = r.window_last = r.snapshot_index = -1;
    r.playfield_end = 0;
    r.plane_count = 0;
    // 0 is low, 1 high and 2 super-high resolution; the high-resolution bit wins when both bits
    // are set.
    r.plane_res = static_cast<uint8_t>((bpl.bplcon0 & 0x8000) ? 1 : (bpl.bplcon0 & 0x40) ? 2 : 0);
    r.line_flags = (bpl.bplcon0 & BPLCON0_HAM) ? LINE_USES_HAM | LINE_STARTS_IN_HAM : 0;
    r.bplcon0 = bpl.bplcon0;
    r.bplcon2 = bpl.bplcon2;
    r.bplcon3 = bpl.bplcon3;
    r.bplcon4 = bpl.bplcon4;
    // A window still open from the line before has no opening edge on this line, so it starts at
    // the left end.
    if (bpl.window_hstate)
        r.window_first = 0;
    line_records.line_changed = 0;
    line_draw_range &d = line_records.line_draw_ranges[line_records.change_set_index][record_line()];
    d.first_sprite_entry = line_records.sprite_entry_next;
    d.first_color_change = line_records.color_change_next;
    // Without this the first sprite on the line could be merged into the last span of an earlier
    // line.
    line_records.new_span_pending = 1;
    bitplanes_line_start();
    sprites_line_start();
}

// Appends a change at hpos to the line's list. It must be called before the new value is stored,
// since it may take the line's snapshot, which has to show the colours from before the change.
// Register numbers from 0x1000 up are not colours and pass the frame test even in a skipped frame.
void record_color_change(int hpos, int regno, uint32_t value)
{
    if (regno < 0x1000 && !frame_recorded())
        return;
    // Above the first displayed line nothing is listed. Colours written there still count, because
    // the register file keeps them and the first recorded line takes its snapshot from it.
    if (beam_line() < beam_first_display_line())
        return;
    // Window and fetch state are brought up to hpos first, so that what precedes the change is
    // settled before it is listed.
    update_window_state(hpos);
    decide_fetch_start(hpos);
    if (line_records.line_in_progress.snapshot_index == -1)
        remember_line_colors();
    // A change in the first colour clocks is repeated at position 4; with the end mark it
    // needs three entries.
    int32_t i = line_records.color_change_next;
    int32_t needed = hpos <= 3 ? 3 : 2;
    // With no room the change is lost for this frame, and the count makes swap_change_tables
    // enlarge the table for later ones.
    if (i + needed > line_records.max_color_change) {
        line_records.color_change_overflow++;
        return;
    }
    color_change_entry *t = line_records.color_changes[line_records.change_set_index];
    t[i++] = {hpos, regno, value};
    if (hpos <= 3)
        t[i++] = {4, regno, value};
    // The end mark is not counted in color_change_next, so the next change overwrites it. A write
    // at position 2 stores entries at 2 and 4, then the mark, and moves the index on by two.
    t[i].regno = -1;
    line_records.color_change_next = i;
}

// Gives the line a snapshot of the colours at its start and marks the line changed when they
// differ from those of the same line in the previous frame. Lines between which no colour was
// written share one snapshot, because snapshot_current falls back to -1 only when a colour changes
// or the tables are reset or swapped.
void remember_line_colors()
{
    if (line_records.snapshot_current == -1) {
        colour_snapshot_record &s = line_records.color_snapshot[line_records.change_set_index][line_records.snapshot_next];
        if (aga()) {
            std::memcpy(s.host_colors, line_records.chip_colors.host_colors, sizeof s.host_colors);
            std::memcpy(s.aga_colors, line_records.chip_colors.aga_colors, sizeof s.aga_colors);
        } else {
            s = line_records.chip_colors;
        }
        line_records.snapshot_current = line_records.snapshot_next;
        // One snapshot per line at most; lines past the table share the last one, whose
        // comparison is then made again.
        if (line_records.snapshot_next < SNAPSHOT_LINES - 1)
            line_records.snapshot_next++;
        else
            cache_previous = cache_current = -1;
    }
    line_records.line_in_progress.snapshot_index = line_records.snapshot_current;
    // This index was stored in the previous frame and so refers to the other half of
    // color_snapshot. A value outside the table means there is nothing to compare with, and the
    // line counts as changed.
    int32_t p = stored_line_playfield()->snapshot_index;
    if (p < 0 || p >= SNAPSHOT_LINES) {
        line_records.line_changed = 1;
        return;
    }
    // The result is kept for the pair of indices, so a run of lines that share both snapshots
    // costs one comparison. The current registers can stand for the new snapshot, because
    // write_colour_register drops snapshot_current when it changes one.
    if (p != cache_previous || line_records.snapshot_current != cache_current) {
        const colour_snapshot_record &old = line_records.color_snapshot[line_records.change_set_index ^ 1][p];
        cache_differs = aga() ? std::memcmp(old.aga_colors, line_records.chip_colors.aga_colors, sizeof old.aga_colors)
                              : std::memcmp(old.ecs_colors, line_records.chip_colors.ecs_colors, sizeof old.ecs_colors);
        cache_previous = p;
        cache_current = line_records.snapshot_current;
    }
    if (cache_differs)
        line_records.line_changed = 1;
}

// The line's sprite spans and their pixels equal the previous frame's.
static bool sprites_equal(const line_draw_range &now, const line_draw_range &old)
{
    // first_pixel is left out of the span comparison because it differs between the halves even
    // for equal sprites.
    if (now.sprite_entry_count != old.sprite_entry_count)
        return false;
    if (now.sprite_entry_count == 0)
        return true;
    const sprite_span *a = line_records.sprite_entries[line_records.change_set_index] + now.first_sprite_entry;
    const sprite_span *b = line_records.sprite_entries[line_records.change_set_index ^ 1] + old.first_sprite_entry;
    for (int i = 0; i < now.sprite_entry_count; i++) {
        if (a[i].pos != b[i].pos || a[i].max != b[i].max || a[i].has_attached != b[i].has_attached)
            return false;
    }
    // The pixels of a line's spans lie one after another, so one comparison covers them all. With
    // spans 100-118 and 200-216 the first takes 18 pixels rounded up to 20, the second 16, and the
    // length is 36.
    const sprite_span &last = a[now.sprite_entry_count - 1];
    int32_t from = a[0].first_pixel, length = last.first_pixel + (last.max - last.pos) - from;
    int32_t old_from = b[0].first_pixel;
    const sprite_pixel_buffer_set &buf = line_records.sprite_pixel_buffers;
    return std::memcmp(buf.sprite_pixels + from, buf.sprite_pixels + old_from, sizeof(uint16_t) * length) == 0 &&
           std::memcmp(buf.sprite_attach_marks + from, buf.sprite_attach_marks + old_from, length) == 0;
}

// Closes the line's record at hpos, the end of the line, and returns nonzero when the line must be
// painted again. The window and the display are caught up first, since the comparisons below need
// their final values.
int finish_line_records(int hpos)
{
    line_playfield_record &r = line_records.line_in_progress;
    update_window_state(hpos);
    display_catch_up(hpos);
    // A line with a playfield start but no fetched words becomes an empty playfield that ends
    // where it starts. The fetch must not have begun in that case; anything else is reported as an
    // internal error.
    if (r.plfleft != -1 && r.playfield_words == -1) {
        if (bpl.fetch_state != fetch_not_started) {
            log_message("fetch_state=%d plfleft=%d,len=%d,vpos=%d,hpos=%d\n", bpl.fetch_state, r.plfleft, -1,
                        static_cast<int>(beam_line()), hpos);
            chipset_error_requester("fetch_state != fetch_not_started");
        }
        r.playfield_end = r.plfleft;
        r.plane_res = 0;
        r.playfield_words = 0;
    }
    // A window still open at the line's end, or closing beyond it, is cut to the full line width:
    // 412 with res_shift 0, 824 with res_shift 1.
    int32_t full = 412 << drawing.res_shift;
    if (bpl.window_hstate || r.window_last > full)
        r.window_last = full;
    line_playfield_record &stored = *stored_line_playfield();
    if (r.window_first != stored.window_first || r.window_last != stored.window_last)
        line_records.line_changed = 1;
    if (r.plfleft != -1) {
        track_diw_extent(bpl.display_window_left, bpl.display_window_right);
        record_sprite_entries(hpos);
    } else if (bpl.bplcon3 & 2) {
        // BPLCON3 bit 1 lets sprites appear in the border, so they are recorded even without a
        // playfield. Either way this happens before the range ends are read below.
        record_sprite_entries(hpos);
    }
    line_draw_range &d = line_records.line_draw_ranges[line_records.change_set_index][record_line()];
    d.end_sprite_entry = line_records.sprite_entry_next;
    d.end_color_change = line_records.color_change_next;
    // No change on this line has taken the snapshot, so the present colours are still those of the
    // line's start.
    if (r.snapshot_index == -1)
        remember_line_colors();
    d.color_change_count = d.end_color_change - d.first_color_change;
    d.sprite_entry_count = d.end_sprite_entry - d.first_sprite_entry;

    const line_draw_range &old = line_records.line_draw_ranges[line_records.change_set_index ^ 1][record_line()];
    // The lists are compared byte for byte, position included: the same colour written at another
    // position makes the line differ. The counts are tested first, so the comparison stays within
    // both ranges.
    bool same = !line_records.line_changed && r.plfleft == stored.plfleft && d.color_change_count == old.color_change_count &&
                std::memcmp(line_records.color_changes[line_records.change_set_index] + d.first_color_change,
                            line_records.color_changes[line_records.change_set_index ^ 1] + old.first_color_change,
                            sizeof(color_change_entry) * d.color_change_count) == 0;
    if (same && r.plfleft != -1)
        same = sprites_equal(d, old);
    if (same) {
        // The stored record is kept, but its snapshot index must follow this frame. If the same
        // colours were snapshot 3 last frame and are 5 now, the next frame has to look up 5 in
        // this half.
        stored.snapshot_index = r.snapshot_index;
    } else {
        line_records.line_changed = 1;
        stored = r;
    }
    return line_records.line_changed;
}

int line_has_playfield() { return line_records.line_in_progress.plfleft != -1; }

void line_records_restart_lines()
{
    line_records.display_line_index = 0;
    line_records.line_kind = LINE_KIND_SINGLE;
}

void line_records_frame_start()
{
    line_records_restart_lines();
    bitplanes_frame_start();
}

// Makes the extent usable for a frame without bitplanes. With first and last both -1 and a first
// display line of 44, both become 44; a last line before the first is raised to the first.
void line_records_settle_bitplane_extent(int32_t first_display_line)
{
    if (line_records.frame_first_bitplane_line == -1)
        line_records.frame_first_bitplane_line = first_display_line;
    if (line_records.frame_last_bitplane_line < line_records.frame_first_bitplane_line)
        line_records.frame_last_bitplane_line = line_records.frame_first_bitplane_line;
}

void line_records_forget_bitplane_extent()
{
    line_records.frame_first_bitplane_line = line_records.frame_last_bitplane_line = -1;
}

// Returns the span that holds length pixels from p, either by extending the last one or by opening
// a new one. Calls within a line must run from left to right, because an existing span only grows
// at its right end. On nullptr nothing has been changed.
sprite_span *line_records_sprite_span(uint32_t p, uint32_t length)
{
    sprite_span *table = line_records.sprite_entries[line_records.change_set_index];
    int32_t next = line_records.sprite_entry_next;
    // One entry beyond the new span must exist as well, since it receives the position where the
    // following pixels start.
    if (next + 1 >= line_records.max_sprite_entry)
        return nullptr;
    // A gap of up to 16 pixels is bridged: after a span ending at 118, p = 134 extends it and p =
    // 135 opens another. Testing next == 0 keeps the access to the previous entry inside the
    // table.
    bool fresh = line_records.new_span_pending || next == 0 || p > table[next - 1].max + 16u;
    sprite_span *e = fresh ? &table[next] : &table[next - 1];
    uint32_t pos = fresh ? p : e->pos;
    uint32_t max = fresh ? p + length : std::max<uint32_t>(e->max, p + length);
    // A new entry already has its first_pixel from the call before or from the swap. Widths are
    // rounded up to four pixels, so a span 100-118 uses 20.
    int32_t end = e->first_pixel + static_cast<int32_t>((max - pos + 3) & ~3u);
    // pos and max are stored in 16 bits, and the pixels must not run into the other half, which
    // holds the other frame's sprites.
    if (max > 0xFFFF || end > (line_records.change_set_index + 1) * SPRITE_BUFFER_HALF)
        return nullptr;
    if (fresh) {
        e->pos = static_cast<uint16_t>(p);
        e->has_attached = 0;
        line_records.sprite_entry_next = ++next;
    }
    e->max = static_cast<uint16_t>(max);
    // next already counts a newly opened span, so in both cases this is the entry after e. It also
    // marks the end of the used pixels, which swap_change_tables reads.
    table[next].first_pixel = end;
    line_records.new_span_pending = 0;
    return e;
}

void line_records_clear_attach_marks()
{
    if (line_records.sprite_pixel_buffers.sprite_attach_marks != nullptr)
        std::memset(line_records.sprite_pixel_buffers.sprite_attach_marks, 0, 2 * static_cast<size_t>(SPRITE_BUFFER_HALF));
}

// Makes the half just filled the previous frame and prepares the older half for filling. The order
// matters: the old spans are read before grow_tables may free their table, and the span count is
// saved before it is set to zero.
void swap_change_tables()
{
    int32_t other = line_records.change_set_index ^ 1;
    const sprite_span *old = line_records.sprite_entries[other];
    // The entry after the last span holds the end of the used pixels, so only the part that was
    // written is cleared.
    int32_t from = old[0].first_pixel, to = old[drawn_span_count].first_pixel;
    if (to > from) {
        std::memset(line_records.sprite_pixel_buffers.sprite_pixels + from, 0, sizeof(uint16_t) * (to - from));
        std::memset(line_records.sprite_pixel_buffers.sprite_attach_marks + from, 0, to - from);
    }
    drawn_span_count = line_records.sprite_entry_next;
    line_records.sprite_entry_next = line_records.color_change_next = line_records.snapshot_next = 0;
    line_records.snapshot_current = -1;
    grow_tables(line_records.sprite_entries, initial_sprite_entries, line_records.max_sprite_entry, line_records.sprite_entry_overflow, 50,
                "sprite_entry");
    grow_tables(line_records.color_changes, initial_colour_changes, line_records.max_color_change, line_records.color_change_overflow, 200,
                "color_change");
    line_records.change_set_index = other;
    line_records.sprite_entries[other][0].first_pixel = other * SPRITE_BUFFER_HALF;
    // The cache is keyed by indices alone. These start again at 0 in the exchanged halves, so an
    // old pair would name different snapshots.
    cache_previous = cache_current = -1;
    line_records.new_span_pending = 1;
}

// ---- Colour registers -------------------------------------------------------------------------

void write_colour_register(int hpos, int n, uint16_t value)
{
    colour_snapshot_record &c = line_records.chip_colors;
    if (!aga()) {
        value &= 0xFFF;
        if (c.ecs_colors[n] == value)
            return;
        // Recorded before the store, so that a snapshot taken inside the call still holds the old
        // colour. Dropping snapshot_current afterwards makes the next line take a new one.
        record_color_change(hpos, n, value);
        c.ecs_colors[n] = value;
        line_records.snapshot_current = -1;
        c.host_colors[n] = colour_tables.colour12_pixels[value];
        return;
    }
    // With RDRAM (BPLCON2 bit 8) the colour registers are read, not written.
    if (bpl.bplcon2 & 0x0100)
        return;
    // The top three bits of BPLCON3 select one of eight banks of 32 colours: bank 2 with n = 5 is
    // colour 69.
    int r = ((bpl.bplcon3 >> 13) & 7) * 32 + n;
    uint32_t red = (value >> 8) & 0xF, green = (value >> 4) & 0xF, blue = value & 0xF;
    // A plain write puts each 4-bit component into both halves of its byte, and with BPLCON3 bit 9
    // set only the low halves are replaced. Writing 0xABC gives 0xAABBCC; a following 0x123 with
    // the bit set gives 0xA1B2C3.
    uint32_t old = c.aga_colors[r], rgb;
    if (bpl.bplcon3 & 0x0200)
        rgb = (old & 0xF0F0F0) | (red << 16) | (green << 8) | blue;
    else
        rgb = (red * 17) << 16 | (green * 17) << 8 | blue * 17;
    if (rgb == old)
        return;
    record_color_change(hpos, r, rgb);
    c.host_colors[r] = aga_host_pixel(rgb);
    line_records.snapshot_current = -1;
    c.aga_colors[r] = rgb;
}

uint16_t read_colour_register(int n)
{
    // The reverse of the AGA write, with the same bank selection: 0xA1B2C3 reads as 0xABC, or as
    // 0x123 with BPLCON3 bit 9 set.
    uint32_t rgb = line_records.chip_colors.aga_colors[((bpl.bplcon3 >> 13) & 7) * 32 + n];
    int shift = (bpl.bplcon3 & 0x0200) ? 0 : 4;
    return static_cast<uint16_t>(((rgb >> (16 + shift)) & 0xF) << 8 | ((rgb >> (8 + shift)) & 0xF) << 4 |
                                 ((rgb >> shift) & 0xF));
}

void line_records_reset()
{
    colour_snapshot_record &c = line_records.chip_colors;
    std::memset(c.ecs_colors, 0, sizeof c.ecs_colors);
    std::memset(c.host_colors, 0, sizeof c.host_colors);
    // Without AGA the AGA registers keep their values: a state saved on this chipset still
    // carries them.
    if (aga())
        std::memset(c.aga_colors, 0, sizeof c.aga_colors);
    int count = aga() ? 256 : 32;
    // The host's value for black comes from the conversion, as it need not be zero in the host's
    // pixel format.
    for (int n = 0; n < count; n++)
        c.host_colors[n] = aga() ? aga_host_pixel(0) : colour_tables.colour12_pixels[0];
    line_records.snapshot_current = -1;
}

void line_records_clear_frame_tables()
{
    for (int i = 0; i < 2; i++) {
        std::memset(line_records.sprite_entries[i], 0, sizeof(sprite_span) * line_records.max_sprite_entry);
        // Has to follow the clearing, which would leave the second half pointing at the first
        // half's pixels.
        line_records.sprite_entries[i][0].first_pixel = line_records.sprite_entries[i][1].first_pixel = i * SPRITE_BUFFER_HALF;
    }
    std::memset(line_records.sprite_pixel_buffers.sprite_pixels, 0, sizeof(uint16_t) * 2 * SPRITE_BUFFER_HALF);
    std::memset(line_records.sprite_pixel_buffers.sprite_attach_marks, 0, 2 * SPRITE_BUFFER_HALF);
    // Nothing of an earlier frame counts: every line is new after a reset.
    std::memset(line_records.line_draw_ranges, 0, sizeof line_records.line_draw_ranges);
    for (line_playfield_record &r : line_records.line_playfield) {
        r = {};
        // Zeros would read as a playfield at position 0 with snapshot 0. The snapshot index -1
        // makes remember_line_colors mark the line as changed.
        r.plfleft = r.window_first = r.window_last = r.snapshot_index = -1;
    }
    drawn_span_count = 0;
    line_records.sprite_entry_next = line_records.color_change_next = line_records.snapshot_next = 0;
    line_records.snapshot_current = -1;
    cache_previous = cache_current = -1;
    line_records.new_span_pending = 1;
}

// Lists the whole palette as changes at position 0 and rebuilds the host pixels from the
// registers. At that position a colour takes two entries, so AGA needs 512 and the end mark.
void line_records_rerecord_colours()
{
    colour_snapshot_record &c = line_records.chip_colors;
    if (aga()) {
        for (int n = 0; n < 256; n++) {
            uint32_t rgb = c.aga_colors[n];
            // While the change is recorded the register holds a value no colour can have, so a
            // snapshot taken by the call cannot equal an earlier frame's. The real value is put
            // back straight after.
            c.aga_colors[n] = 0xFFFFFFFFu;
            record_color_change(0, n, rgb);
            c.aga_colors[n] = rgb;
            c.host_colors[n] = aga_host_pixel(rgb);
        }
    } else {
        for (int n = 0; n < 32; n++) {
            uint16_t v = c.ecs_colors[n];
            c.ecs_colors[n] = 0xFFFF;
            record_color_change(0, n, v);
            c.ecs_colors[n] = v;
            c.host_colors[n] = colour_tables.colour12_pixels[v & 0xFFF];
        }
    }
    line_records.snapshot_current = -1;
}

// The host pixels of one colour record from the registers it holds.
static void refresh_record(colour_snapshot_record &c)
{
    if (aga()) {
        for (int n = 0; n < 256; n++) {
            // Skips the impossible values that line_records_rerecord_colours can leave in a
            // snapshot. The ECS test below likewise keeps the table index within 12 bits.
            if (c.aga_colors[n] <= 0xFFFFFF)
                c.host_colors[n] = aga_host_pixel(c.aga_colors[n]);
        }
    } else {
        for (int n = 0; n < 32; n++) {
            if (c.ecs_colors[n] <= 4095)
                c.host_colors[n] = colour_tables.colour12_pixels[c.ecs_colors[n]];
        }
    }
}

// Converts the registers and the snapshots of both halves again. Lines are compared by register
// values, not host pixels, so this alone does not mark a line as changed.
void refresh_host_colors()
{
    refresh_record(line_records.chip_colors);
    for (auto &half : line_records.color_snapshot)
        for (colour_snapshot_record &s : half)
            refresh_record(s);
}

// ---- State chunks -----------------------------------------------------------------------------

void describe_colour_registers(state_io &io)
{
    // Only the register values go through the state. The host pixels are derived from them and
    // have to be rebuilt after a restore.
    for (uint16_t &c : line_records.chip_colors.ecs_colors)
        io.u16(c, 0xFFF);
}

void describe_aga_colour_registers(state_io &io)
{
    for (uint32_t &c : line_records.chip_colors.aga_colors)
        io.u32(c, 0xFFFFFF);
}
