// Drawing: the host display contract, the picture geometry and the frame loop that paints
// the recorded lines of a frame.
// Entry points: drawing_setup and drawing_reinit (start-up, mode changes), begin_drawing_frame,
// set_line_state (the line records' decision for each line), draw_frame_lines and
// end_of_frame_display (the frame end), request_full_redraw, show_last_frame_again,
// display_x_to_beam_x and display_y_to_raster_line (the pointer trap).
#include "drawing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio.h"
#include "beam.h"
#include "custom.h"
#include "filesys.h"
#include "gfxutil.h"
#include "host_drivers.h"
#include "host_ui.h"
#include "log.h"
#include "run_requests.h"
#include "missing.h"
#include "newcpu.h"
#include "options.h"
#include "pacing.h"
#include "picasso96.h"
#include "savestate.h"

// Turns the line records of each frame into rows of host pixels. Line recording gives each line a
// state through set_line_state; at the frame end draw_frame_lines walks the states, paints what
// changed through walk_spans and reports the rows to the host callbacks in host_display. The
// geometry code links line-state indices, raster lines and screen rows in both directions and
// places the visible window. Order matters: the maps and row starts must exist before lines are
// painted, and begin_drawing_frame resets the states before the next drawn frame is recorded.
host_display_record host_display;
drawing_state drawing;

// Only the first drawing_setup installs the do-nothing callbacks, so callbacks a host driver puts
// in host_display afterwards survive later calls.
static int setup_count;
// Lowest above highest means that no row was drawn this frame; draw_frame_lines tests exactly that
// before calling frame_done.
static int lowest_row_drawn = 32767, highest_row_drawn;
// -3 means no block is open. It has to be that low because flush_row opens a block when r >
// pending_last + 2, and row 0 passes that test only from -3 downwards.
static int pending_first = -3, pending_last = -3;
static int stale_logged;

static void nop_line_done(host_display_record *, int) {}
static void nop_lines_done(host_display_record *, int, int) {}
static void nop_frame_done(host_display_record *, int, int) {}
static void nop_clear_display(host_display_record *) {}
// Answers 1 so that draw_frame_lines goes ahead; 0 would make it give up and ask for a redraw.
static int nop_lock_display(host_display_record *) { return 1; }
static void nop_unlock_display(host_display_record *) {}

static bool line_doubling() { return current_prefs.gfx_linemode != 0; }
static int line_pixels_wide() { return LINE_LORES_PIXELS << drawing.res_shift; }

// ---- Geometry ---------------------------------------------------------------------------------

void setup_row_starts()
{
    // The row table has a fixed size, so a taller picture must stop here, before the loop below
    // writes past its end.
    if (host_display.height > MAX_HOST_ROWS) {
        log_message("Resolution too high, aborting\n");
        internal_error(__FILE__, 1024);
    }
    // The loop includes i == height, so the table needs height + 1 entries; the last one points
    // just past the picture.
    for (int i = 0; i <= std::max(host_display.height, 0); i++)
        drawing.row_starts[i] = host_display.pixels + static_cast<ptrdiff_t>(i) * host_display.row_bytes;
}

void build_line_maps()
{
    // Builds both directions: amiga_to_row gives the screen row of a line-state index (-1: not
    // shown), row_to_amiga the raster line of a screen row. Without a picture height the old maps
    // stay, which can mean null ones, so users of the maps test for null.
    int height = host_display.height;
    if (height <= 0)
        return;
    std::free(drawing.amiga_to_row);
    std::free(drawing.row_to_amiga);
    // The extra entry lets draw_frame_lines read the row after the last line without a bounds
    // test.
    drawing.amiga_to_row = static_cast<int *>(xmalloc(sizeof(int) * (LINE_MAP_ENTRIES + 1)));
    drawing.row_to_amiga = static_cast<int *>(xmalloc(sizeof(int) * static_cast<size_t>(height)));
    bool doubled = line_doubling();
    double s = 1.0;
    // s is screen rows per map entry. A 640 by 400 picture with doubled lines and hires gives 640
    // * 400 / 512 / 640 = 0.78125, so 512 entries shrink into 400 rows.
    if (current_prefs.gfx_correct_aspect && host_display.width > 0)
        s = (current_prefs.gfx_lores ? 320.0 : 640.0) * height / (doubled ? 512 : 256) / host_display.width;
    int n = doubled ? LINE_MAP_ENTRIES : LINE_MAP_ENTRIES / 2;
    drawing.map_first_index = static_cast<int>(beam_first_display_line()) * (doubled ? 2 : 1);
    drawing.max_visible_lines = -1;
    // Entries before map_first_index need their own test, because truncation towards zero can turn
    // their small negative v into row 0. max_visible_lines takes the distance to the first entry
    // that falls below the screen and stays -1 when none does.
    for (int j = 0; j < n; j++) {
        int v = static_cast<int>(s * (j - drawing.map_first_index));
        if (v >= height && drawing.max_visible_lines == -1)
            drawing.max_visible_lines = j - drawing.map_first_index;
        drawing.amiga_to_row[j] = (j < drawing.map_first_index || v >= height) ? -1 : v;
    }
    // One entry past the used ones, read as the next row of the last line.
    for (int j = n; j <= LINE_MAP_ENTRIES; j++)
        drawing.amiga_to_row[j] = -1;
    // From entries to raster lines. The -1 for "everything fits" stays -1 under this shift, and
    // centre_visible_window relies on it.
    if (doubled)
        drawing.max_visible_lines >>= 1;
    for (int r = 0; r < height; r++)
        drawing.row_to_amiga[r] = -1;
    if (s < 1 && drawing.map_first_index < n - 1) {
        for (int j = n - 1; j > drawing.map_first_index; j--) {
            if (drawing.amiga_to_row[j] != drawing.amiga_to_row[j - 1])
                continue;
            if (doubled && (j & 1) == 0 && j + 1 < n && drawing.amiga_to_row[j + 1] != -1) {
                drawing.amiga_to_row[j] = drawing.amiga_to_row[j + 1];
                drawing.amiga_to_row[j + 1] = -1;
            } else {
                drawing.amiga_to_row[j] = -1;
            }
        }
    }
    // Going from the bottom up, each line claims its own row and the free rows below it. When
    // stretching with s = 2, the line at offset 3 claims rows 6 and 7 and stops at row 8, which
    // offset 4 already holds. The stored value is a raster line, hence j / 2 for doubled lines.
    for (int j = n - 1; j >= drawing.map_first_index; j--) {
        int k = drawing.amiga_to_row[j];
        if (k == -1 || k >= height)
            continue;
        for (; k < height && drawing.row_to_amiga[k] == -1; k++)
            drawing.row_to_amiga[k] = doubled ? j / 2 : j;
    }
}

void centre_visible_window()
{
    // Chooses which part of the line and of the frame is shown, from the display window and
    // bitplane extents gathered since the last call. Those extents are read here and emptied at
    // the end, so a second call in the same frame would centre on nothing.
    int h = current_prefs.gfx_center_horizontal, v = current_prefs.gfx_center_vertical;
    int w = host_display.width, line_wide = line_pixels_wide();
    int old_left = drawing.visible_left, old_top = drawing.visible_top;
    int left;
    if (h != 0) {
        int span = drawing.diw_extent_max - drawing.diw_extent_min;
        int half = (span - w) / 2;
        // Both forms put the window in the middle of the extent and differ only in which side gets
        // the odd pixel. For an extent of 100 to 740 and a width of 720, half is -40 and left
        // becomes 60 either way.
        left = (h == 2 && w > span) ? drawing.diw_extent_min + half : drawing.diw_extent_max - w - half;
        // Rounds down to a whole lores pixel: with res_shift 1, 61 becomes 60.
        left &= ~((1 << drawing.res_shift) - 1);
        // Setting 2 keeps the previous position while it still lies left of the extent and the new
        // one is within 32 pixels of the extent, so small changes do not move the picture.
        if (h == 2 && old_left > left && old_left < drawing.diw_extent_min &&
            drawing.diw_extent_min - left <= 32)
            left = old_left;
    } else {
        // Without centring the window shows the right-hand end of the line.
        left = line_wide - w;
    }
    // At least 32 pixels of the line stay in view. The lower limit is applied last, so left is
    // never negative even when the screen is wider than the line.
    left = std::max(std::min(left, line_wide - 32), 0);
    drawing.visible_left = left;
    drawing.visible_right = std::min(left + w, line_wide);
    // draw_frame_lines subtracts this from the target address, so that painting code can address
    // pixels by their position in the line.
    drawing.visible_left_bytes = left * host_display.pixel_bytes;

    int first = static_cast<int>(beam_first_display_line());
    int frame_lines = static_cast<int>(beam_lines_per_frame());
    int top = first;
    // With every line fitting on the screen there is nothing to centre.
    if (v != 0 && line_records.frame_first_bitplane_line != -1 && drawing.max_visible_lines != -1) {
        int span = line_records.frame_last_bitplane_line - line_records.frame_first_bitplane_line;
        top = line_records.frame_first_bitplane_line + (span - drawing.max_visible_lines) / 2;
        // Setting 2 leaves the picture where it was as long as the whole bitplane extent still
        // fits in the old window.
        if (v == 2 && top != old_top && old_top <= line_records.frame_first_bitplane_line &&
            line_records.frame_last_bitplane_line < old_top + drawing.max_visible_lines)
            top = old_top;
        // The window may not run past the end of the frame. The limit to the first display line
        // comes after this one and wins when both cannot be met.
        if (top + drawing.max_visible_lines > frame_lines)
            top = frame_lines - drawing.max_visible_lines;
        top = std::max(top, first);
    }
    int doubling = line_doubling() ? 2 : 1;
    drawing.visible_top = top;
    // Both values count line-state entries, two per raster line when lines are doubled, while
    // visible_top stays in raster lines.
    drawing.visible_line_count = (frame_lines - top) * doubling;
    drawing.visible_first_line = top * doubling;
    // A moved window makes every painted row wrong. begin_drawing_frame has already counted down
    // before it calls this function, so the bit set here still covers the frame that is starting.
    if (left != old_left || top != old_top)
        drawing.redraw_count |= (drawing.interlace_seen && line_doubling()) ? 2 : 1;
    // An empty range: the first track_diw_extent call replaces both ends.
    drawing.diw_extent_max = 0;
    drawing.diw_extent_min = 10000;
}

void track_diw_extent(int start, int stop)
{
    drawing.diw_extent_max = std::max(drawing.diw_extent_max, stop);
    drawing.diw_extent_min = std::min(drawing.diw_extent_min, start);
}

void request_full_redraw()
{
    drawing.screen_lost = 1;
    // begin_drawing_frame takes one off before any line of the next frame is decided, so 2 leaves
    // that whole frame marked for redrawing; 1 would cover only the rest of the current one.
    drawing.redraw_count = 2;
}

// The inverse of the AGA branch of sprite_line_span. With res_shift 1 and visible_left 40, x = 10
// gives 50 + 110 = 160; with res_shift 0 the sum is doubled first and gives 210.
int display_x_to_beam_x(int x) { return ((x + drawing.visible_left) << (1 - drawing.res_shift)) + 110; }

int display_y_to_raster_line(int y)
{
    // The map is built as if the window began at the first display line; the return value shifts
    // it to the real top. A y outside the picture uses -1 and gives the line just above the
    // window.
    int row = (drawing.row_to_amiga != nullptr && y >= 0 && y < host_display.height) ? drawing.row_to_amiga[y] : -1;
    return row + drawing.visible_top - static_cast<int>(beam_first_display_line());
}

void begin_drawing_frame()
{
    // Prepares the tables for a frame that will be drawn. The bitplane extent must be settled
    // before centre_visible_window reads it and forgotten only afterwards.
    drawing.res_shift = current_prefs.gfx_lores ? 0 : 1;
    swap_change_tables();
    line_records_settle_bitplane_extent(static_cast<int32_t>(beam_first_display_line()));
    // The margin covers the entries that set_line_state marks below a line; 313 raster lines with
    // doubling give 629 entries, cut to the table size.
    int entries = line_doubling() ? 2 * static_cast<int>(beam_lines_per_frame()) + 3 : static_cast<int>(beam_lines_per_frame()) + 2;
    entries = std::min(entries, LINE_STATE_ENTRIES);
    // Two results outlive the frame. A row that holds a copy becomes LINE_STALE, so that
    // set_line_state can confirm it without repainting, and a row already painted black stays as
    // it is. Everything else must be decided again.
    for (int i = 0; i < entries; i++) {
        uint8_t &s = drawing.line_state[i];
        if (s == LINE_DONE_AS_BEFORE)
            s = LINE_STALE;
        else if (s != LINE_BLACK_DONE)
            s = LINE_UNDECIDED;
    }
    lowest_row_drawn = 32767;
    highest_row_drawn = 0;
    pending_first = pending_last = -3;
    // The speed test holds the count at 1, so each line is painted every drawn frame whether it
    // changed or not.
    if (current_prefs.gfx_test_speed)
        drawing.redraw_count = 1;
    else if (drawing.redraw_count > 0)
        drawing.redraw_count--;
    centre_visible_window();
    forget_colour_snapshot();
    line_records_forget_bitplane_extent();
}

void drawing_reinit()
{
    drawing.res_shift = current_prefs.gfx_lores ? 0 : 1;
    drawing.diw_extent_max = 0;
    // All states have to go because the screen is cleared below: LINE_BLACK_DONE and
    // LINE_DONE_AS_BEFORE carry over in begin_drawing_frame and would describe rows that no longer
    // hold their picture.
    std::memset(drawing.line_state, LINE_UNDECIDED, sizeof drawing.line_state);
    build_line_maps();
    setup_row_starts();
    drawing.frames_since_draw = 0;
    line_records_clear_attach_marks();
    begin_drawing_frame();
    host_display.clear_display(&host_display);
    // Set after begin_drawing_frame, which would have taken one off the count.
    drawing.redraw_count = 2;
    drawing.screen_lost = 1;
}

void drawing_setup()
{
    build_playfield_tables();
    build_sprite_priority_tables();
    picasso_init();
    drawing.rtg_shown = drawing.rtg_requested = 0;
    host_graphics.switch_rtg(0);
    line_drawing.line_target = host_display.pixels;
    drawing.inhibit_frame = 0;
    // The callbacks must be in place before drawing_reinit, which calls clear_display.
    if (setup_count++ == 0) {
        host_display.line_done = nop_line_done;
        host_display.lines_done = nop_lines_done;
        host_display.frame_done = nop_frame_done;
        host_display.clear_display = nop_clear_display;
        host_display.lock_display = nop_lock_display;
        host_display.unlock_display = nop_unlock_display;
    }
    drawing_reinit();
}

// ---- Line states ------------------------------------------------------------------------------

void set_line_state(uint32_t index, int kind, int changed)
{
    // On skipped frames no decision is recorded, since nothing will be painted from it.
    if (drawing.frame_skip_count != 0 || kind < 0 || kind > 4 || index >= LINE_STATE_ENTRIES)
        return;
    // Kinds that mark the index below need it inside the table.
    if (kind != LINE_KIND_SINGLE && kind != LINE_KIND_LACE_SHORT && index + 1 >= LINE_STATE_ENTRIES)
        return;
    // A pending full redraw counts as a change, so unchanged lines are painted too.
    bool c = (changed + drawing.redraw_count) != 0;
    uint8_t *s = drawing.line_state;
    uint8_t single = c ? LINE_DRAW : LINE_DONE;
    switch (kind) {
    case LINE_KIND_SINGLE:
        s[index] = single;
        break;
    case LINE_KIND_DOUBLED:
        s[index] = c ? LINE_DRAW_DOUBLED : LINE_DONE;
        // The row below repeats this line. If nothing changed and the row held the copy last frame
        // (LINE_STALE), it is confirmed as done; otherwise it is left to be copied or painted from
        // this line's record.
        s[index + 1] = (!c && s[index + 1] == LINE_STALE) ? LINE_DONE_AS_BEFORE : LINE_AS_BEFORE;
        break;
    case LINE_KIND_LACE_LONG:
        s[index] = single;
        // The row below belongs to the other field. end_of_frame_display can hold back a field and
        // let both share one state table, so a row the other field has decided to draw is kept; it
        // turns black only when it has no picture of its own.
        if (s[index + 1] == LINE_UNDECIDED || s[index + 1] == LINE_STALE || s[index + 1] == LINE_AS_BEFORE)
            s[index + 1] = LINE_BLACK;
        break;
    case LINE_KIND_LACE_SHORT:
        // The mirror case: the row above belongs to the long field and turns black only if that
        // field has not decided it.
        if (index > 0 && s[index - 1] == LINE_UNDECIDED)
            s[index - 1] = LINE_BLACK;
        s[index] = single;
        break;
    default:
        s[index] = single;
        // A row that is already black is not painted again.
        if (s[index + 1] != LINE_BLACK_DONE)
            s[index + 1] = LINE_BLACK;
        break;
    }
}

// Sets the flag that lets end_of_frame_display hold a field back; it is cleared again at the next
// frame end that is not held back.
void drawing_mark_redraw() { drawing.interlace_seen = 1; }

void drawing_line_hook(uint32_t) {}

// ---- Row reporting ----------------------------------------------------------------------------

// A row is finished. Blocks hold at most block_lines rows; a gap of one row (scan-line mode)
// does not split a block.
static void flush_row(int r)
{
    // With block_lines 4, rows 0 to 3 go out as one block, while rows 4 and 5 stay pending until
    // the end of draw_frame_lines. Rows 0, 2 and 4 share a block, but row 5 after row 2 starts a
    // new one. With block_lines 0 each row is reported at once.
    lowest_row_drawn = std::min(lowest_row_drawn, r);
    highest_row_drawn = std::max(highest_row_drawn, r);
    if (host_display.block_lines == 0) {
        host_display.line_done(&host_display, r);
        return;
    }
    if (r > pending_last + 2) {
        if (pending_first != -3)
            host_display.lines_done(&host_display, pending_first, pending_last);
        pending_first = r;
    }
    pending_last = r;
    if (r - pending_first + 1 >= host_display.block_lines) {
        host_display.lines_done(&host_display, pending_first, r);
        pending_first = pending_last = -3;
    }
}

// ---- Drawing one line -------------------------------------------------------------------------

// The current frame's halves of the line records.
static line_draw_range *frame_ranges() { return line_records.line_draw_ranges[line_records.change_set_index & 1]; }
static color_change_entry *frame_changes() { return line_records.color_changes[line_records.change_set_index & 1]; }
static colour_snapshot_record *frame_snapshots()
{
    return line_records.color_snapshot[line_records.change_set_index & 1];
}
static sprite_span *frame_sprites() { return line_records.sprite_entries[line_records.change_set_index & 1]; }

static void fill_shown_width(uint32_t colour)
{
    // Border painting takes its colour from entry 0 and heeds border_blank, so both are replaced
    // for this one fill and put back; otherwise later lines would inherit them.
    uint32_t saved = line_drawing.draw_colours.host_colors[0];
    int blank = line_drawing.line_modes.border_blank;
    line_drawing.draw_colours.host_colors[0] = colour;
    line_drawing.line_modes.border_blank = 0;
    fill_border_span(drawing.visible_left, drawing.visible_left + host_display.width);
    line_drawing.draw_colours.host_colors[0] = saved;
    line_drawing.line_modes.border_blank = blank;
}

static uint32_t black_host_value()
{
    return aga() ? host_value_24(0) : colour_tables.colour12_pixels[0];
}

// Applies colour or bitplane-control change e to the colours and the record being drawn.
static void apply_change(const color_change_entry &e)
{
    // regno is a colour index below 0x1000 and a register offset plus 0x1000 above it: 0x1104 sets
    // bplcon2. Colour changes return early because the line modes do not depend on them.
    if (e.regno < 0x1000) {
        if (aga()) {
            int n = e.regno & 0xFF;
            line_drawing.draw_colours.aga_colors[n] = e.value & 0xFFFFFF;
            line_drawing.draw_colours.host_colors[n] = host_value_24(e.value);
        } else {
            int n = e.regno & 31;
            line_drawing.draw_colours.ecs_colors[n] = static_cast<uint16_t>(e.value & 0xFFF);
            line_drawing.draw_colours.host_colors[n] = colour_tables.colour12_pixels[e.value & 0xFFF];
        }
        return;
    }
    line_playfield_record &r = *line_drawing.draw_record;
    uint16_t v = static_cast<uint16_t>(e.value);
    switch (e.regno - 0x1000) {
    case 0x100:
        r.bplcon0 = v;
        // 1 is hires and 2 superhires; hires wins when both bits are set.
        r.plane_res = static_cast<uint8_t>((v & 0x8000) ? 1 : (v & 0x40) ? 2 : 0);
        // The low three bits of the plane count come from bits 12-14 and the fourth from bit 4:
        // 0x5200 gives 5 planes, 0x0010 gives 8.
        r.plane_count = static_cast<uint8_t>(((v >> 12) & 7) | ((v >> 1) & 8));
        r.line_flags = static_cast<uint16_t>((r.line_flags & ~LINE_USES_HAM) | ((v & 0x800) ? LINE_USES_HAM : 0));
        break;
    case 0x104: r.bplcon2 = v; break;
    case 0x106: r.bplcon3 = v; break;
    case 0x10C: r.bplcon4 = v; break;
    default: break;
    }
    decode_line_modes();
}

// Line pixel of a change's colour clock.
static int change_position(const color_change_entry &e)
{
    // Multiplied rather than shifted because the position can be negative: with res_shift 1, clock
    // 50 gives 72 and clock 20 gives -48. walk_spans applies such an early change without painting
    // anything before it.
    return (e.hpos * 2 - 64) * (1 << drawing.res_shift);
}

// The write pass over the line's spans, applying each change at its position. With
// ham_only, only the playfield parts of the spans are HAM-decoded.
static void walk_spans(const line_draw_range &range, bool ham_only)
{
    int pos = drawing.visible_left, limit = drawing.visible_left + host_display.width;
    // The loop runs one step past the last change; that step has no change to apply and carries
    // the painting to the right edge.
    for (int j = range.first_color_change; j <= range.end_color_change; j++) {
        int t = j == range.end_color_change ? limit : std::min(change_position(frame_changes()[j]), limit);
        if (pos < t) {
            if (ham_only) {
                ham_decode_line(std::max(pos, line_drawing.pf_draw_start),
                                std::min(t, line_drawing.pf_draw_end));
            } else {
                // Each span is cut into left border, playfield and right border. With the
                // playfield at 100 to 400, a span from 60 to 450 is painted as 60-100, 100-400 and
                // 400-450.
                if (pos < line_drawing.pf_draw_start) {
                    int e = std::min(t, line_drawing.pf_draw_start);
                    fill_border_span(pos, e);
                    pos = e;
                }
                if (pos < line_drawing.pf_draw_end && pos < t) {
                    int e = std::min(t, line_drawing.pf_draw_end);
                    write_index_line(pos, e);
                    pos = e;
                }
                fill_border_span(pos, t);
            }
            pos = t;
        }
        if (j < range.end_color_change)
            apply_change(frame_changes()[j]);
        // The write pass can stop once the right edge is painted; the HAM pass goes on and applies
        // the remaining changes.
        if (pos >= limit && !ham_only)
            break;
    }
}

static const uint32_t (*plane_rows_of(int index))[PLANE_ROW_WORDS]
{
    // Lines from SNAPSHOT_LINES - 1 onwards share the last set of rows, which keeps the index
    // inside the table.
    return index < SNAPSHOT_LINES ? line_records.line_plane_data[index]
                                  : line_records.line_plane_data[SNAPSHOT_LINES - 1];
}

// The sprite positions of an entry as line pixels (the position of the line's first pixel is
// 55, or 110 on AGA, in the chipset's sprite units).
static void sprite_line_span(const sprite_span &e, int &left, int &right)
{
    // AGA positions are twice as fine: with res_shift 1, AGA position 150 and the other chipsets'
    // position 75 both give line pixel 40.
    if (aga()) {
        left = ((e.pos - 110) * (1 << drawing.res_shift)) / 2;
        right = ((e.max - 110) * (1 << drawing.res_shift)) / 2;
    } else {
        left = (e.pos - 55) * (1 << drawing.res_shift);
        right = (e.max - 55) * (1 << drawing.res_shift);
    }
}

static void draw_playfield_line(int index, const line_draw_range &range)
{
    line_playfield_record &r = *line_drawing.draw_record;
    decode_line_modes();
    const line_mode_state &m = line_drawing.line_modes;
    int plf_left = (r.plfleft * 2 - 55) * (1 << drawing.res_shift);
    int plf_right = (r.playfield_end * 2 - 55) * (1 << drawing.res_shift);
    int start = r.window_first, end = r.window_last;
    bool sprites = range.sprite_entry_count > 0;
    // Without sprites only the part covered by bitplanes needs index data, and the rest is border.
    // With sprites the whole window is kept, because a sprite can lie beside the bitplanes.
    if (!sprites) {
        start = std::max(start, plf_left);
        end = std::min(end, plf_right);
    }
    end = std::max(end, start);
    line_drawing.pf_draw_start = line_drawing.pf_real_start =
        std::clamp(start, drawing.visible_left, drawing.visible_right);
    line_drawing.pf_draw_end = line_drawing.pf_real_end = std::clamp(end, drawing.visible_left, drawing.visible_right);
    // Sprites allowed in the border widen the painted range to the outermost sprite edges, still
    // within the visible window. The pf_real pair keeps the range before this widening.
    if (m.border_sprites && sprites) {
        int lo = 1 << 30, hi = -(1 << 30);
        for (int k = range.first_sprite_entry; k < range.end_sprite_entry; k++) {
            int a, b;
            sprite_line_span(frame_sprites()[k], a, b);
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
        line_drawing.pf_draw_start = std::max(std::min(line_drawing.pf_draw_start, lo), drawing.visible_left);
        line_drawing.pf_draw_end = std::min(std::max(line_drawing.pf_draw_end, hi), drawing.visible_right);
    }
    // Makes the leftmost bitplane pixel, at lores position plfleft * 2 - 55, fall on
    // PLAYFIELD_FIRST_PIXEL of the index buffer.
    line_drawing.pixel_offset = PLAYFIELD_FIRST_PIXEL - (r.plfleft * 2 - 55) * (1 << m.line_bplres);
    // The decoded line's source never leaves the line buffer.
    while (line_drawing.pf_draw_end > line_drawing.pf_draw_start &&
           line_pixel_source(line_drawing.pf_draw_end - 1) >= INDEX_LINE_BYTES)
        line_drawing.pf_draw_end--;
    while (line_drawing.pf_draw_start < line_drawing.pf_draw_end &&
           line_pixel_source(line_drawing.pf_draw_start) < 0)
        line_drawing.pf_draw_start++;
    // Taken after the trimming above, because it must match the final start.
    line_drawing.src_pixel = line_pixel_source(line_drawing.pf_draw_start);

    if (sprites) {
        auto clear = [](int a, int b) {
            a = std::clamp(a, 0, INDEX_LINE_BYTES);
            b = std::clamp(b, 0, INDEX_LINE_BYTES);
            if (a < b)
                std::memset(line_drawing.index_line_buffer + a, 0, static_cast<size_t>(b - a));
        };
        // Parts of the window beside the bitplanes get index 0, since with sprites they are
        // painted from the index buffer and not as border.
        clear(line_pixel_source(start), PLAYFIELD_FIRST_PIXEL);
        clear(line_pixel_source(plf_right), line_pixel_source(end));
    }
    bitplanes_to_indices(plane_rows_of(index), r.playfield_words);
    load_colour_snapshot(frame_snapshots(), r.snapshot_index, (r.line_flags & LINE_USES_HAM) || m.line_ehb);

    // A HAM line needs two passes over its changes: the first decodes the pixels with the colours
    // valid at each position, the second writes them out.
    if (r.line_flags & LINE_USES_HAM) {
        ham_prime_line_start();
        if (range.color_change_count == 0)
            ham_decode_line(line_drawing.pf_draw_start, line_drawing.pf_draw_end);
        else
            walk_spans(range, true);
        // The first pass has left the colours as they are at the line's end. They are loaded again
        // so that the second pass starts from the line's beginning, and line_ham is set back for
        // the same reason.
        forget_colour_snapshot();
        load_colour_snapshot(frame_snapshots(), r.snapshot_index, m.line_ehb);
        line_drawing.line_modes.line_ham = (r.line_flags & LINE_STARTS_IN_HAM) != 0;
    }
    apply_five_plane_rule();
    if (sprites) {
        if (line_drawing.line_modes.border_sprites)
            clear_index_line_margins();
        // Sprites go in after the playfield has been decoded to indices and before the write pass
        // turns the buffer into pixels.
        for (int k = range.first_sprite_entry; k < range.end_sprite_entry; k++)
            sprite_compositor(frame_sprites()[k], line_records.sprite_pixel_buffers.sprite_pixels,
                              line_records.sprite_pixel_buffers.sprite_attach_marks);
    }
    walk_spans(range, false);
}

// Changes in the first colour clocks of the next line belong to this line's right edge (the
// next line has them again at colour clock 4). With line doubling the index below is this
// line's copy, whose record is empty: the next line is the one after it.
static void take_early_changes(int index)
{
    if (index + 2 >= LINE_STATE_ENTRIES)
        return;
    line_draw_range &cur = frame_ranges()[index];
    line_draw_range *next = &frame_ranges()[index + 1];
    // A first_color_change of 0 is what marks the empty record of a doubled line's copy.
    if (line_doubling() && next->first_color_change == 0)
        next = &frame_ranges()[index + 2];
    while (cur.end_color_change < next->end_color_change) {
        color_change_entry &e = frame_changes()[cur.end_color_change];
        if (e.regno < 0 || e.hpos > 3)
            break;
        // Moves the change past the end of this line: clock 2 on a 227-clock line becomes 231. The
        // entry is handed over by moving both ranges, which works because the changes of
        // successive lines are adjacent in the table.
        e.hpos += static_cast<int32_t>(beam_cck_per_line()) + 2;
        cur.end_color_change++;
        cur.color_change_count++;
        next->first_color_change++;
        next->color_change_count--;
    }
}

void draw_frame_lines()
{
    // Without the lock nothing can be painted, so this frame's changes would be lost; the redraw
    // request makes up for them.
    if (!host_display.lock_display(&host_display)) {
        drawing.screen_lost = 1;
        drawing.redraw_count = 2;
        return;
    }
    int width = host_display.width, bytes = host_display.pixel_bytes;
    for (int i = 0; i < drawing.visible_line_count && drawing.amiga_to_row != nullptr; i++) {
        int index = drawing.visible_first_line + i;
        // The entry after index is also written below, so the last one of the table is never drawn
        // from here.
        if (index >= LINE_STATE_ENTRIES - 1 || drawing.map_first_index + i >= LINE_MAP_ENTRIES)
            break;
        uint8_t &state = drawing.line_state[index];
        // The first undecided line ends the picture; nothing was recorded for this frame from
        // there on.
        if (state == LINE_UNDECIDED)
            break;
        int row = drawing.amiga_to_row[drawing.map_first_index + i];
        if (row >= host_display.height)
            break;
        if (row == -1)
            continue;
        int next_row = drawing.amiga_to_row[drawing.map_first_index + i + 1];
        if (state == LINE_DRAW || state == LINE_DRAW_DOUBLED)
            take_early_changes(index);

        bool doubling = false, black = false;
        int source = index;
        switch (state) {
        // The line is painted once and its pixels are copied to the next row, whose state is
        // settled here so that the loop passes over it. If the next line has no row, there is
        // nothing to copy.
        case LINE_DRAW_DOUBLED:
            if (next_row != -1) {
                doubling = true;
                drawing.line_state[index + 1] = LINE_DONE_AS_BEFORE;
            }
            state = LINE_DONE;
            break;
        // No copy was made from the line above, so the row is painted from that line's record.
        case LINE_AS_BEFORE:
            source = index - 1;
            state = LINE_DONE_AS_BEFORE;
            break;
        case LINE_BLACK:
            black = true;
            state = LINE_BLACK_DONE;
            break;
        case LINE_BLACK_DONE:
        case LINE_DONE:
        case LINE_DONE_AS_BEFORE:
            continue;
        case LINE_STALE:
            if (!stale_logged++)
                log_message("Shouldn't get here... this is a bug.\n");
            continue;
        default:
            state = LINE_DONE;
            break;
        }
        line_drawing.draw_record = &line_records.line_playfield[source];
        const line_draw_range &range = frame_ranges()[source];
        // A plfleft of -1 marks a line without bitplanes.
        bool border = line_drawing.draw_record->plfleft == -1;
        int mode = 0;
        uint8_t *target = drawing.row_starts[row];
        // Mode 1 paints in the host's line buffer and leaves the transfer to the row callbacks, so
        // no row is copied here. Mode 2 paints a doubled line in driver_buffer and copies it to
        // both rows. Mode 0 paints straight into the row and copies from there when doubling.
        if (host_display.line_buffer != nullptr) {
            mode = 1;
            target = host_display.line_buffer;
        } else if (doubling && !border && host_display.driver_buffer != nullptr) {
            mode = 2;
            target = host_display.driver_buffer;
        }
        line_drawing.line_target = target - drawing.visible_left_bytes;
        size_t row_size = static_cast<size_t>(bytes) * static_cast<size_t>(width);
        if (black) {
            line_drawing.line_modes.border_blank = 0;
            fill_shown_width(black_host_value());
        } else if (border) {
            decode_line_modes();
            load_colour_snapshot(frame_snapshots(), line_drawing.draw_record->snapshot_index, 0);
            if (range.color_change_count == 0) {
                fill_border_span(drawing.visible_left, drawing.visible_left + width);
            } else {
                // An empty playfield at the right edge makes walk_spans treat the whole width as
                // border while still applying the colour changes.
                line_drawing.pf_draw_start = line_drawing.pf_draw_end = drawing.visible_right;
                walk_spans(range, false);
            }
        } else {
            draw_playfield_line(source, range);
        }
        if (mode == 2)
            std::memcpy(drawing.row_starts[row], target, row_size);
        flush_row(row);
        if (doubling) {
            if (mode != 1)
                std::memcpy(drawing.row_starts[next_row], mode == 2 ? target : drawing.row_starts[row],
                            row_size);
            flush_row(next_row);
        }
    }
    if (current_prefs.show_leds) {
        // Painted after the picture, because it covers the bottom 11 rows.
        for (int row = std::max(host_display.height - 11, 0); row < host_display.height; row++) {
            paint_led_status_line(row);
            flush_row(row);
        }
    }
    // Hands over the last, incomplete block while the display is still locked.
    if (pending_first != -3) {
        host_display.lines_done(&host_display, pending_first, pending_last);
        pending_first = pending_last = -3;
    }
    host_display.unlock_display(&host_display);
    if (lowest_row_drawn <= highest_row_drawn)
        host_display.frame_done(&host_display, lowest_row_drawn, highest_row_drawn);
    else if (current_prefs.gfx_fullscreen_amiga && current_prefs.gfx_vsync)
        host_display.frame_done(&host_display, 0, 0);
}

void show_last_frame_again()
{
    host_display_record &d = host_display;
    if (drawing.rtg_shown || d.height <= 0 || !d.lock_display(&d))
        return;
    // Nothing is painted: the rows already in the buffer are only reported as finished again.
    d.lines_done(&d, 0, d.height - 1);
    d.unlock_display(&d);
    d.frame_done(&d, 0, d.height - 1);
}

// ---- Frame end --------------------------------------------------------------------------------

void end_of_frame_display(uint16_t long_frame, int lof_changed)
{
    drawing.frames_since_draw++;
    // Holds back an interlaced field whose bit 15 is clear, so that it is painted together with
    // the next one. The count allows one field at most: it is 1 for the field held back and 2 for
    // the next, which is drawn whatever its bit says.
    bool skip = lof_changed == 0 && drawing.interlace_seen && drawing.frames_since_draw <= 1 &&
                !(long_frame & 0x8000);
    if (skip) {
        if (current_prefs.gfx_fullscreen_amiga && current_prefs.gfx_vsync)
            host_display.frame_done(&host_display, 0, 0);
    } else {
        drawing.interlace_seen = 0;
        drawing.frames_since_draw = 0;
        if (drawing.frame_skip_count == 0)
            draw_frame_lines();
        // A requested restore or rewind begins here, between two frames, once the last picture is
        // out.
        if (state_mode == STATE_MODE_RESTORE_REQUESTED || state_mode == STATE_MODE_REWIND_REQUESTED) {
            state_mode = state_mode == STATE_MODE_RESTORE_REQUESTED ? STATE_MODE_RESTORING : STATE_MODE_REWINDING;
            drawing_reinit();
            request_reset(0);
        }
        if (emulator.quit_state < 0) {
            take_quit_request();
            // Bit 1 of inhibit_frame stands for quitting and bit 2, set further down, for the RTG
            // display. The return leaves before a new frame is prepared.
            drawing.inhibit_frame |= 2;
            m68k.special_flags |= RUN_LOOP_BREAK;
            units_free_ainos();
            return;
        }
        savestate_take_capture(0);
        // Only frames with a count of 0 are recorded and drawn. With gfx_framerate 3 the count
        // runs 1, 2, 0, so every third frame appears; with 1 it returns to 0 each time.
        drawing.frame_skip_count++;
        if (current_prefs.gfx_framerate <= 0 ||
            drawing.frame_skip_count >= static_cast<uint32_t>(current_prefs.gfx_framerate))
            drawing.frame_skip_count = 0;
        // Must come before screen_lost is cleared; a mode switch below sets the flag again for the
        // next frame end.
        if (drawing.rtg_shown && drawing.screen_lost)
            picasso_refresh(1);
        drawing.screen_lost = 0;
        // The switch between the native and the RTG display waits for the frame end, so that no
        // frame is drawn half in each mode.
        if (drawing.rtg_requested != drawing.rtg_shown) {
            drawing.rtg_shown = drawing.rtg_requested;
            if (drawing.rtg_shown)
                drawing.inhibit_frame |= 4;
            else
                drawing.inhibit_frame &= ~4u;
            host_graphics.switch_rtg(drawing.rtg_shown);
            picasso_refresh_now(drawing.rtg_shown);
            drawing.redraw_count = 2;
            drawing.screen_lost = 1;
            refresh_host_colors();
        }
        if (host_graphics.display_prefs_check()) {
            drawing_reinit();
            drawing.screen_lost = 1;
            drawing.redraw_count = 2;
            refresh_host_colors();
        }
        audio_apply_pref_changes();
        apply_chipset_prefs();
        if (apply_cpu_prefs())
            rebase_frame_deadline();
        // Placed after the count was advanced, which may have made it 0. Holding it at 1 stops
        // both the recording of line states and the drawing until no inhibit bit is left.
        if (drawing.inhibit_frame != 0)
            drawing.frame_skip_count = 1;
        if (drawing.frame_skip_count == 0)
            begin_drawing_frame();
    }
    host_ui_hd_led(0);
    host_ui_cd_led(0);
}
