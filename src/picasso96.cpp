// The graphics card: card memory and its refresh to the host screen, the offered modes, and the
// services of the Amiga-side driver. Every rectangle a service draws or reads is checked whole
// against card memory and its RenderInfo's row (service_rect) before any loop or buffer; a
// service that cannot draw answers 0 and the Amiga side draws by itself.
// Entry points: picasso_init (chipset set-up), gfxcard_bank (card memory), picasso_vsync,
// picasso_refresh and picasso_refresh_now (the frame end), picasso_set_refresh_interval and
// picasso_take_card_vtotal (the beam's set-up), picasso_service (the emulator service).
#include "picasso96.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "beam.h"
#include "byteorder.h"
#include "drawing.h"
#include "expansion.h"
#include "log.h"
#include "memory.h"
#include "newcpu.h"

// Cleared whole by picasso_init, then filled in by the mode, panning and colour services. A field
// added here therefore loses its value at each call of picasso_init; what must outlive that
// belongs in picasso.
rtg_state_record rtg_state;
picasso_state picasso;

// Keeps the once-only half of picasso_init from running again. That half raises the size maxima
// and renames the host's pixel format, so it does not start from fresh values a second time.
static bool modes_built;
// Limits the format mismatch message to one, since host_copy_kind runs for each refreshed row or
// rectangle. picasso_forget_modes arms it again.
static bool mismatch_logged;

// ---- Without a host screen --------------------------------------------------------------------

namespace {

int no_rtg_modes(uint16_t *) { return 0; }
void no_rtg_switch(int) {}
void no_rtg_mode(int, int, int) {}
void no_rtg_palette(int, int) {}
uint8_t *no_rtg_lock() { return nullptr; }
void no_rtg_unlock() {}
void no_rtg_lines(int, int) {}
int no_rtg_fill(int, int, int, int, uint32_t) { return 0; }
int no_rtg_blit(int, int, int, int, int, int, int) { return 0; }
int no_rtg_bits_per_gun() { return 8; }
int no_rtg_reopen(int, int, int) { return 0; }

} // namespace

rtg_host_screen_record rtg_host_screen;
// The initialiser is positional, so its order must follow the members of rtg_host_ops.
const rtg_host_ops no_rtg_ops = {
    no_rtg_modes,  no_rtg_switch, no_rtg_mode, no_rtg_palette,      no_rtg_lock,   no_rtg_unlock,
    no_rtg_lines,  no_rtg_fill,   no_rtg_blit, no_rtg_bits_per_gun, no_rtg_reopen,
};
// Starts at the empty operations, so callers use it without a null test.
const rtg_host_ops *rtg_ops = &no_rtg_ops;

// A format that is not listed gives 0. rect_memory refuses a pixel size of 0, so a drawing service
// that uses such a format answers 0 before it touches card memory. In picasso_set_panning the 0
// makes the bytes per row 0 as well, and card writes then only store.
int rtg_bytes_per_pixel(uint32_t format)
{
    switch (format) {
    case 1:
        return 1;
    case 2:
    case 3:
        return 3;
    case 4:
    case 5:
    case 10:
    case 11:
    case 12:
    case 13:
        return 2;
    case 6:
    case 7:
    case 8:
    case 9:
        return 4;
    default:
        return 0;
    }
}

// ---- Card memory ----------------------------------------------------------------------

static inline uint8_t *card_at(uint32_t a)
{
    // The mask folds the offset back into the card's window, so there is no failure answer here.
    // The bank functions use this form; the services go through card_range, which refuses instead
    // of folding.
    return expansion.gfxcard_memory + ((a - expansion.gfxcard_start) & expansion.gfxcard_mask);
}

// The host address of size bytes of card memory from guest address lo, or null when they do
// not all lie in card memory.
static uint8_t *card_range(int64_t lo, int64_t size)
{
    // A size of 0 is accepted, and callers use it to ask for a base address alone. A negative size
    // can arrive from picasso_line_refresh when nothing of a span is visible, and it is refused
    // here.
    if (expansion.gfxcard_allocated == 0 || expansion.gfxcard_memory == nullptr || size < 0)
        return nullptr;
    // Signed 64-bit arithmetic keeps an address below the card negative and a sum past 4 GB large,
    // so neither can wrap into the valid range.
    int64_t offset = lo - static_cast<int64_t>(expansion.gfxcard_start);
    if (offset < 0 || offset + size > static_cast<int64_t>(expansion.gfxcard_allocated))
        return nullptr;
    return expansion.gfxcard_memory + offset;
}

// Gathers CPU writes to one row of the screen into a single span, so that a run of writes costs
// one host copy. With 640 bytes per row, a 4-byte write at screen offset 1290 opens row 2 (offsets
// 1280 to 1920) with the span 1290 to 1294, and one at 1300 only stretches the end to 1304. A
// write elsewhere first sends the open row to the host through picasso_line_refresh.
static void note_card_write(uint32_t addr, uint32_t n)
{
    if (!drawing.rtg_shown)
        return;
    // Formed in 64 bits, because a write at the very top of the address space would otherwise give
    // an end of 0 or a little more and seem to lie inside the open row.
    uint64_t end = static_cast<uint64_t>(addr) + n;
    card_pending_row &pending = picasso.card_pending;
    if (pending.line_start != NO_PENDING_LINE && addr >= pending.line_start && end <= pending.line_end) {
        // end <= line_end, so it fits in 32 bits.
        pending.pending_start = std::min(pending.pending_start, addr);
        pending.pending_end = std::max(pending.pending_end, static_cast<uint32_t>(end));
        return;
    }
    // The record holds a single row, so the old one has to reach the host before its fields are
    // overwritten below.
    if (picasso.card_pending.line_start != NO_PENDING_LINE)
        picasso_line_refresh();
    // Before a mode sets the bytes per row, writes only store.
    uint32_t bpr = rtg_state.card_bytes_per_row;
    if (bpr == 0)
        return;
    // The subtraction is unsigned: an address below the screen becomes a huge row number and fails
    // the next test. For example, 16 bytes below with 640 bytes per row gives row 6710886.
    int64_t row = (addr - rtg_state.screen_address) / bpr;
    // Rows are counted from the start of the bitmap, so the rows on show run from y_offset for
    // card_height rows. Writes to other rows are stored but not recorded.
    if (row < rtg_state.y_offset || row >= static_cast<int64_t>(rtg_state.y_offset) + rtg_state.card_height)
        return;
    picasso.card_pending.line_start = rtg_state.screen_address + static_cast<uint32_t>(row) * bpr;
    picasso.card_pending.line_end = picasso.card_pending.line_start + bpr;
    picasso.card_pending.pending_line = static_cast<uint32_t>(row);
    picasso.card_pending.pending_start = addr;
    picasso.card_pending.pending_end = static_cast<uint32_t>(std::min<uint64_t>(end, 0xFFFFFFFFu));
}

// Card memory holds guest data in big-endian order whatever the host's order is, so the reads and
// writes of words and longs convert. Reads need no marking.
static uint32_t cardmem_lget(uint32_t a) { return get_be32(card_at(a)); }
static uint32_t cardmem_wget(uint32_t a) { return get_be16(card_at(a)); }
static uint32_t cardmem_bget(uint32_t a) { return *card_at(a); }
static void cardmem_lput(uint32_t a, uint32_t v)
{
    // Both steps matter: the store alone would leave the host picture stale until the next whole
    // refresh.
    put_be32(card_at(a), v);
    note_card_write(a, 4);
}
static void cardmem_wput(uint32_t a, uint32_t v)
{
    put_be16(card_at(a), static_cast<uint16_t>(v));
    note_card_write(a, 2);
}
static void cardmem_bput(uint32_t a, uint32_t v)
{
    *card_at(a) = static_cast<uint8_t>(v);
    note_card_write(a, 1);
}
static uint8_t *cardmem_xlate(uint32_t a) { return card_at(a); }
// A range that ends exactly at the end of card memory counts as invalid.
static int cardmem_check(uint32_t a, uint32_t size)
{
    const expansion_state &e = expansion;
    // Summed in 64 bits, since a size close to 4 GB added in 32 bits would wrap to a small value
    // and pass.
    return static_cast<uint64_t>((a - e.gfxcard_start) & e.gfxcard_mask) + size < e.gfxcard_allocated;
}

mem_bank gfxcard_bank = {cardmem_lget, cardmem_wget, cardmem_bget, cardmem_lput, cardmem_wput,
                         cardmem_bput, cardmem_xlate, cardmem_check, nullptr, cardmem_wget};

// ---- Bringing card pixels to the host -------------------------------------------------

static bool screen_shown(uint32_t address)
{
    // Only a RenderInfo that starts exactly at the displayed bitmap's address counts as the
    // screen; one that points into the middle of it does not. A screen address of 0 means that no
    // panning call has chosen a screen yet.
    return drawing.rtg_shown && rtg_state.screen_address != 0 && address == rtg_state.screen_address;
}

enum class host_copy { same, lookup, none };

// How card pixels of the displayed format reach host pixels of hb bytes: copied, through the
// colour lookup (a palette card on a true-colour host), or not at all (logged once).
static host_copy host_copy_kind(int b, int hb)
{
    // The pixel sizes are compared as well as the formats. On a host whose format picasso_init
    // renamed for byte swapping, the card's B8G8R8A8 pixels pass this test too, and copy_to_host
    // then reverses their bytes.
    if (rtg_host_screen.pixel_format == rtg_state.card_format && b == hb && b > 0)
        return host_copy::same;
    // Example: a one-byte palette card on a 4-byte host takes this way, while a 2-byte card format
    // on a 4-byte host falls through to none.
    if (rtg_state.card_format == RTG_FORMAT_CLUT && b == 1 && (hb == 2 || hb == 4))
        return host_copy::lookup;
    if (!mismatch_logged) {
        log_message("P96: card format %d cannot be shown on a host of format %d, %d bytes per pixel\n",
                    rtg_state.card_format, rtg_host_screen.pixel_format, hb);
        mismatch_logged = true;
    }
    return host_copy::none;
}

// Copies n bytes of card pixels (b bytes each) to host row `row`, starting x bytes (same
// format) or x pixels (through the lookup) into it; nothing outside the surface is written.
static void copy_to_host(uint8_t *host, const uint8_t *src, int64_t row, int64_t x, int64_t n,
                         host_copy kind)
{
    // The caller must hold the surface lock, since host is the pointer lock_rtg gave. In the
    // lookup case a card pixel is one byte, so n counts pixels and bytes alike.
    const rtg_host_screen_record &h = rtg_host_screen;
    if (row < 0 || row >= h.surface_height || x < 0 || n <= 0)
        return;
    int hb = h.host_pixel_bytes;
    uint8_t *dst_row = host + row * h.row_bytes;
    if (kind == host_copy::same) {
        // x and n are bytes here. With a surface 640 pixels wide at 4 bytes each, x = 2400 and n =
        // 400 are cut to the 160 bytes left in the row.
        n = std::min<int64_t>(n, static_cast<int64_t>(h.surface_width) * hb - x);
        if (n <= 0)
            return;
        // Works on whole pixels, turning 11 22 33 44 into 44 33 22 11, and leaves out a remainder
        // of fewer than 4 bytes. So x and n have to be multiples of 4 and src has to begin on a
        // pixel; picasso_line_refresh widens its span for this reason.
        if (picasso.argb32_swap && hb == 4) {
            for (int64_t i = 0; i + 4 <= n; i += 4) {
                dst_row[x + i] = src[i + 3];
                dst_row[x + i + 1] = src[i + 2];
                dst_row[x + i + 2] = src[i + 1];
                dst_row[x + i + 3] = src[i];
            }
        } else {
            std::memcpy(dst_row + x, src, static_cast<size_t>(n));
        }
    } else if (kind == host_copy::lookup) {
        n = std::min<int64_t>(n, h.surface_width - x);
        for (int64_t i = 0; i < n; i++) {
            // The table entry already is the host pixel in the host's own byte order, so it is
            // stored without conversion. A 2-byte host takes its low 16 bits.
            uint32_t v = h.colour_lookup[src[i]];
            if (hb == 2) {
                uint16_t v16 = static_cast<uint16_t>(v);
                std::memcpy(dst_row + (x + i) * 2, &v16, 2);
            } else {
                std::memcpy(dst_row + (x + i) * 4, &v, 4);
            }
        }
    }
}

// Sends the recorded span to the host and closes the record. The span is first expressed in bytes
// from the row's start in card memory, then shifted by the panning offset and cut to the visible
// width.
void picasso_line_refresh()
{
    const rtg_state_record &s = rtg_state;
    // pending_line counts from the top of the bitmap; taking off the panning offset gives the host
    // row. The offset may have changed since the row was recorded, so the range is tested again
    // below.
    int64_t r = static_cast<int64_t>(picasso.card_pending.pending_line) - s.y_offset;
    if (picasso.card_pending.line_start != NO_PENDING_LINE && r >= 0 && r < s.card_height) {
        rtg_ops->mark_rtg_lines(static_cast<int>(r), static_cast<int>(r));
        int b = s.card_bytes_per_pixel;
        const card_pending_row &pending = picasso.card_pending;
        int64_t from = static_cast<int64_t>(pending.pending_start) - pending.line_start;   // bytes into the card row
        int64_t to = static_cast<int64_t>(pending.pending_end) - pending.line_start;
        if (picasso.argb32_swap && b == 4) {
            // Byte-reversed pixels go whole: the span widens to the pixels it touches.
            from &= ~int64_t{3};
            // A span of bytes 5 to 7 becomes 4 to 8. The end is also held to the row's length, so
            // that the widening does not reach into the next row.
            to = std::min<int64_t>((to + 3) & ~int64_t{3}, s.card_bytes_per_row);
        }
        // Example with 2 bytes per pixel and an x offset of 10: the span 16 to 40 gives x = -4 and
        // n = 24. The cut below then moves it to from = 20, n = 20 and x = 0.
        int64_t x = from - static_cast<int64_t>(s.x_offset) * b;
        int64_t n = to - from;
        if (x < 0) {
            from -= x;
            n += x;
            x = 0;
        }
        int64_t visible = static_cast<int64_t>(s.card_width) * b;
        if (x + n > visible)
            n = visible - x;
        // After the two cuts n is 0 or less for a span wholly to the left or right of the visible
        // part. card_range refuses a negative size, and the n > 0 test stops the rest.
        const uint8_t *src = card_range(static_cast<int64_t>(picasso.card_pending.line_start) + from, n);
        if (rtg_host_screen.ready && n > 0 && src != nullptr) {
            uint8_t *host = rtg_ops->lock_rtg();
            if (host != nullptr) {
                host_copy kind = host_copy_kind(b, rtg_host_screen.host_pixel_bytes);
                copy_to_host(host, src, r, x, n, kind);
                rtg_ops->unlock_rtg();
            }
        }
    }
    // Closed even when nothing could be copied: the span is not tried again, and the next write
    // opens a new record.
    picasso.card_pending.line_start = NO_PENDING_LINE;
}

// The card memory of a rectangle of a RenderInfo: the host address of pixel (x, y), or null
// when any row of the rectangle leaves card memory or the rectangle is empty.
static uint8_t *rect_memory(const renderinfo_copy &ri, int64_t x, int64_t y, int64_t w, int64_t h, int b)
{
    if (w <= 0 || h <= 0 || b <= 0 || x < 0 || y < 0)
        return nullptr;
    // Bytes per row may be negative, so the first row can be the highest in memory. With -640
    // bytes per row, y = 2 and h = 3, the first row starts 1280 below the address and the last
    // 2560 below it. The range checked runs from the last row's start to the first row's end, and
    // the pointer returned is 1280 past its low end.
    int64_t first = static_cast<int64_t>(ri.address) + y * ri.bytes_per_row + x * b;
    int64_t last = first + (h - 1) * ri.bytes_per_row;
    int64_t lo = std::min(first, last);
    int64_t hi = std::max(first, last) + w * b;
    uint8_t *base = card_range(lo, hi - lo);
    return base == nullptr ? nullptr : base + (first - lo);
}

// The card memory of a rectangle a service draws or reads, as rect_memory gives it, and only
// when the RenderInfo's rows hold the rectangle's row (width x bytes per pixel at most the
// bytes per row, rows going down or up), so that no two of its rows meet.
static uint8_t *service_rect(const renderinfo_copy &ri, int64_t x, int64_t y, int64_t w, int64_t h, int b)
{
    int64_t bpr = ri.bytes_per_row;
    // Example: 400 pixels of 2 bytes need 800 bytes and are refused in rows of 640. Zero width or
    // a pixel size of 0 passes this line and is refused by rect_memory.
    if (w * b > (bpr < 0 ? -bpr : bpr))
        return nullptr;
    return rect_memory(ri, x, y, w, h, b);
}

// Brings a rectangle that the caller has already changed in card memory to the host. Positions are
// in bitmap pixels; they are made relative to the panning offset and cut to the visible screen.
// Then the host is asked to copy its own pixels if that is allowed, and otherwise the rows are
// copied from card memory. src_x, src_y and opcode matter only to the host's own copy.
void picasso_draw_rect(const renderinfo_copy &ri, int b, int src_x, int src_y, int x, int y,
                       int width, int height, int opcode, int host_blit_allowed)
{
    const rtg_state_record &s = rtg_state;
    int64_t sx = src_x, sy = src_y, w = width, h = height;
    // The host can copy only pixels that it shows. If any part of the source lies outside the
    // visible window, the pixels have to come from card memory.
    if (host_blit_allowed &&
        !(sy >= s.y_offset && sx >= s.x_offset && sx - s.x_offset + w <= s.card_width &&
          sy - s.y_offset + h <= s.card_height))
        host_blit_allowed = 0;
    int64_t dx = static_cast<int64_t>(x) - s.x_offset, dy = static_cast<int64_t>(y) - s.y_offset;
    // Each cut on the left or top moves the source by the same amount, so both rectangles stay
    // matched. With x = 90, width 50 and an x offset of 100, dx is -10: the width becomes 40, the
    // source moves right by 10 and dx becomes 0.
    if (dx < 0) {
        w += dx;
        sx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        h += dy;
        sy -= dy;
        dy = 0;
    }
    // With a negative panning offset the host shows nothing left of or above the bitmap.
    if (dx + s.x_offset < 0) {
        w += dx + s.x_offset;
        sx -= dx + s.x_offset;
        dx = -static_cast<int64_t>(s.x_offset);
    }
    if (dy + s.y_offset < 0) {
        h += dy + s.y_offset;
        sy -= dy + s.y_offset;
        dy = -static_cast<int64_t>(s.y_offset);
    }
    w = std::min<int64_t>(w, s.card_width - dx);
    h = std::min<int64_t>(h, s.card_height - dy);
    if (w <= 0 || h <= 0)
        return;
    // The host copy's source is where the source rectangle shows on the host.
    if (host_blit_allowed &&
        rtg_ops->blit_rtg_rect(static_cast<int>(sx - s.x_offset), static_cast<int>(sy - s.y_offset),
                               static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(w),
                               static_cast<int>(h), opcode))
        return;
    // For the host's own copy this point is not reached; the lines are marked here only when the
    // pixels come from card memory.
    rtg_ops->mark_rtg_lines(static_cast<int>(dy), static_cast<int>(dy + h - 1));
    if (!rtg_host_screen.ready)
        return;
    // The pixels shown at host (dx, dy) are those at the panning offset in card memory.
    const uint8_t *src = rect_memory(ri, dx + s.x_offset, dy + s.y_offset, w, h, b);
    if (src == nullptr)
        return;
    uint8_t *host = rtg_ops->lock_rtg();
    if (host == nullptr)
        return;
    host_copy kind = host_copy_kind(b, rtg_host_screen.host_pixel_bytes);
    // copy_to_host counts its start in bytes for a plain copy and in pixels for the lookup. The
    // length w * b suits both, because the lookup is only chosen for pixels of one byte.
    int64_t hx = kind == host_copy::same ? dx * b : dx;
    for (int64_t i = 0; i < h; i++)
        copy_to_host(host, src + i * ri.bytes_per_row, dy + i, hx, w * b, kind);
    rtg_ops->unlock_rtg();
}

// Redraws all that is visible from card memory. It serves the frame end, a palette change and a
// new mode or panning, and does nothing while the card's picture is not shown.
static void whole_screen_refresh()
{
    if (!drawing.rtg_shown)
        return;
    if (picasso.card_frame_lines != 0)
        picasso.card_vtotal_set = 1;
    // The beam gets the card's frame length before the address test, so the timing is passed on
    // even when there is no screen to draw yet.
    beam_take_card_timing(picasso.card_frame_lines);
    const rtg_state_record &s = rtg_state;
    if (s.screen_address == 0) {
        log_message("P96: ERROR - picasso_refresh() can't refresh!\n");
        return;
    }
    renderinfo_copy ri{card_range(s.screen_address, 0), s.card_bytes_per_row,
                       static_cast<uint32_t>(s.card_format), s.screen_address};
    // With panning the whole bitmap is offered and picasso_draw_rect cuts it. For a bitmap 1024
    // wide on a 640-wide screen with an x offset of 100, the width goes from 1024 to 924 and then
    // to 640. Starting from the screen's 640 would leave 540 and miss the 100 columns at the
    // right.
    int w = picasso.panning_used ? s.bitmap_width : s.card_width;
    int h = picasso.panning_used ? s.bitmap_height : s.card_height;
    picasso_draw_rect(ri, s.card_bytes_per_pixel, 0, 0, 0, 0, w, h, 12, 0);
}

void picasso_refresh(int)
{
    whole_screen_refresh();
}

void picasso_refresh_now(int)
{
    // The whole copy that follows includes the recorded span, so the span is dropped instead of
    // being copied twice. picasso_refresh leaves the record open.
    picasso.card_pending.line_start = NO_PENDING_LINE;
    whole_screen_refresh();
}

void picasso_vsync()
{
    // The changed colours form a range from first up to but not including end; 256 and -1 stand
    // for an empty range. Changes to colours 4 to 6 and 10 to 11 between two calls join into 4 to
    // 12, so 8 colours are sent from colour 4.
    if (picasso.palette_dirty_first < picasso.palette_dirty_end) {
        rtg_ops->set_rtg_palette(picasso.palette_dirty_first,
                                 picasso.palette_dirty_end - picasso.palette_dirty_first);
        // When the host's format differs, host pixels were made through the colour lookup, and
        // those already drawn keep the old colours until they are converted again.
        if (rtg_host_screen.pixel_format != rtg_state.card_format && drawing.rtg_shown)
            whole_screen_refresh();
    }
    picasso.palette_dirty_first = 256;
    picasso.palette_dirty_end = -1;
}

void picasso_empty_hook() {}
void picasso_set_refresh_interval() {}

// Answers true once for each change of the card's frame length, including a change back to 0,
// because asking also records the value as taken.
bool picasso_take_card_vtotal()
{
    if (picasso.card_frame_lines == picasso.card_vtotal_taken)
        return false;
    picasso.card_vtotal_taken = picasso.card_frame_lines;
    return true;
}

// ---- Start-up -------------------------------------------------------------------------

static bool mode_before(const rtg_mode_entry &a, const rtg_mode_entry &b)
{
    // Equal sizes must end up next to each other, since picasso_fill_board builds one resolution
    // record from each run of equal width and height. Refresh rates are not compared: the stable
    // sort keeps such modes in the order the host gave them.
    if (a.width != b.width)
        return a.width > b.width;
    if (a.height != b.height)
        return a.height > b.height;
    return a.bytes_per_pixel < b.bytes_per_pixel;
}

// The first part runs at each call and returns the card to "no screen, no mode". The second builds
// the mode list and tables once and is skipped until picasso_forget_modes is called.
void picasso_init()
{
    rtg_state = rtg_state_record{};
    picasso.card_pending.line_start = NO_PENDING_LINE;
    picasso.panning_used = picasso.mode_set = 0;
    picasso.palette_dirty_first = 256;
    picasso.palette_dirty_end = -1;
    drawing_request_rtg(false);
    if (modes_built)
        return;
    modes_built = true;
    // Spreads the 8 bits of a byte over 8 bytes, leftmost bit first, each byte 0 or 1. For 0xA0
    // the words are 0x01000100 and 0, which written big-endian give the pixels 1 0 1 0 0 0 0 0.
    // picasso_blit_planar_chunky shifts the entries left by the plane number and joins them.
    for (int v = 0; v < 256; v++) {
        uint32_t words[2] = {0, 0};
        for (int bit = 0; bit < 8; bit++)
            if (v & (0x80 >> bit))
                words[bit / 4] |= 1u << (24 - 8 * (bit % 4));
        picasso.plane_expand_table[v][0] = words[0];
        picasso.plane_expand_table[v][1] = words[1];
    }
    // The host's count is clamped so that later loops over rtg_modes stay inside the array even
    // for a negative or too large answer.
    picasso.mode_count = std::clamp(rtg_ops->add_rtg_modes(&picasso.rtg_format_mask), 0, RTG_MAX_MODES);
    std::stable_sort(picasso.rtg_modes, picasso.rtg_modes + picasso.mode_count, mode_before);
    if (rtg_host_screen.pixel_format == RTG_FORMAT_A8R8G8B8) {
        rtg_host_screen.pixel_format = RTG_FORMAT_B8G8R8A8;
        // Of the formats the host offered, only bit 1 survives, and bit 9 is added: 0x42 becomes
        // 0x202. picasso_fill_board passes this mask on, so the driver is offered only formats
        // that the swapped copy can show.
        picasso.rtg_format_mask = static_cast<uint16_t>((picasso.rtg_format_mask & 2) | 0x200);
        picasso.argb32_swap = 1;
        log_message("Enabling argb32 byte-swapping for P96.\n");
    }
    for (int i = 0; i < picasso.mode_count; i++) {
        rtg_mode_entry &m = picasso.rtg_modes[i];
        // The size has to stand first and be followed by a comma, because picasso_fill_board cuts
        // the name at the first comma to get the text for a resolution.
        std::snprintf(m.name, sizeof m.name, "%dx%d, %d-bit, %d Hz", m.width, m.height,
                      m.bytes_per_pixel * 8, m.refresh);
        int slot = std::clamp(m.bytes_per_pixel, 1, 4);
        uint16_t *largest = picasso.max_resolution[slot];
        // Width and height are raised separately, so the pair need not be a real mode: 1280x720
        // and 1024x768 together give 1280x768.
        largest[0] = std::max<uint16_t>(largest[0], static_cast<uint16_t>(m.width));
        largest[1] = std::max<uint16_t>(largest[1], static_cast<uint16_t>(m.height));
    }
}

// Forgets the built mode list, so that the next picasso_init builds it again (tests).
void picasso_forget_modes()
{
    modes_built = false;
    mismatch_logged = false;
    picasso.mode_count = 0;
    picasso.rtg_format_mask = 0x0002;
    picasso.argb32_swap = 0;
    // picasso_init only ever raises the maxima, so they must go back to these starting values, or
    // sizes of the old list would remain in them.
    static const uint16_t start[5][2] = {{320, 240}, {640, 480}, {640, 480}, {640, 480}, {640, 480}};
    std::memcpy(picasso.max_resolution, start, sizeof picasso.max_resolution);
}

// ---- The services ---------------------------------------------------------------------

static inline uint32_t dw(cpu_regs *r, int n) { return dreg(r, n) & 0xFFFF; }
// Arguments sit in the low byte or low word of a data register; whatever the upper bits hold is
// ignored.
static inline uint32_t db(cpu_regs *r, int n) { return dreg(r, n) & 0xFF; }

// Called before a service draws, so that CPU writes still waiting in the record reach the host
// first. A copy that the host makes from its own surface would otherwise pick up pixels older than
// those in card memory.
static void flush()
{
    if (picasso.card_pending.line_start != NO_PENDING_LINE && drawing.rtg_shown)
        picasso_line_refresh();
}

static bool copy_renderinfo(uint32_t addr, renderinfo_copy *ri)
{
    // All 12 bytes must lie in one area before they are read: the address at 0, the bytes per row
    // at 4 and the format at 8.
    if (!get_bank(addr)->check(addr, 12)) {
        log_message("P96: ERROR - Invalid RenderInfo memory area.\n");
        return false;
    }
    ri->address = get_long(addr);
    // Taken as signed, so that a RenderInfo can describe rows that run upwards in memory.
    ri->bytes_per_row = static_cast<int16_t>(get_word(addr + 4));
    ri->format = get_long(addr + 8);
    // Null when the address lies outside card memory. That is no failure here: the services test
    // the full rectangle through service_rect.
    ri->memory = card_range(ri->address, 0);
    return true;
}

// Brings a drawn rectangle to the host when it lies on the displayed screen.
static void refresh_rect(const renderinfo_copy &ri, int x, int y, int w, int h)
{
    // Source and target are the same place because the drawing is already in card memory, and the
    // host's own copy is ruled out by the last argument.
    if (screen_shown(ri.address))
        picasso_draw_rect(ri, rtg_bytes_per_pixel(ri.format), x, y, x, y, w, h, 12, 0);
}

// The bytes of value v in a pixel of b bytes, most significant first.
static void pen_bytes(uint32_t v, int b, uint8_t out[4])
{
    // For b from 1 to 4 exactly b bytes are written, so the target may be a pixel in card memory.
    // The value 0x11223344 gives 33 44 for 2 bytes and 22 33 44 for 3.
    switch (b) {
    case 1:
        out[0] = static_cast<uint8_t>(v);
        break;
    case 2:
        put_be16(out, static_cast<uint16_t>(v));
        break;
    case 3:
        out[0] = static_cast<uint8_t>(v >> 16);
        out[1] = static_cast<uint8_t>(v >> 8);
        out[2] = static_cast<uint8_t>(v);
        break;
    default:
        put_be32(out, v);
        break;
    }
}

// Bits set in mask come from value, the others stay. Storing 0x5A with mask 0x0F over 0xC3 gives
// 0xCA.
static inline void masked_store(uint8_t *p, uint8_t value, uint8_t mask)
{
    *p = static_cast<uint8_t>((value & mask) | (*p & ~mask));
}

// Service 16.
static uint32_t picasso_report_memory(cpu_regs *r)
{
    // Answers only once after each picasso_init, which clears memory_reported along with the rest
    // of rtg_state.
    if (expansion.gfxcard_allocated == 0 || rtg_state.memory_reported)
        return 0;
    uint32_t board = areg(r, 0);
    put_long(board + 4, expansion.gfxcard_start);
    // The last 0x8000 bytes are left out of the reported size because picasso_fill_board keeps its
    // mode and resolution records there.
    put_long(board + 12, expansion.gfxcard_allocated - 0x8000);
    rtg_state.memory_reported = 1;
    return 0xFFFFFFFF;
}

// Service 17.
static uint32_t picasso_fill_rect(cpu_regs *r)
{
    flush();
    renderinfo_copy ri;
    uint32_t x = dw(r, 0), y = dw(r, 1), w = dw(r, 2), h = dw(r, 3);
    uint32_t pen = dreg(r, 4), mask = db(r, 5), format = dreg(r, 7);
    if (!copy_renderinfo(areg(r, 1), &ri) || y == 0xFFFF)
        return 0;
    // A mismatch is only logged. The pixel size follows the register's format, not the
    // RenderInfo's.
    if (format != ri.format)
        log_message("Weird Stuff!\n");
    int b = rtg_bytes_per_pixel(format);
    uint8_t *p = service_rect(ri, x, y, w, h, b);
    if (p == nullptr)
        return 0;
    // The mask applies to pixels of one byte only; for larger pixels it is ignored and the plain
    // fill runs.
    if (mask != 0xFF && b == 1) {
        if (format != RTG_FORMAT_CLUT)
            return 0;
        for (uint32_t i = 0; i < h; i++)
            for (uint32_t j = 0; j < w; j++)
                masked_store(p + static_cast<int64_t>(i) * ri.bytes_per_row + j, static_cast<uint8_t>(pen),
                             static_cast<uint8_t>(mask));
        refresh_rect(ri, x, y, w, h);
        return 1;
    }
    uint8_t bytes[4];
    pen_bytes(pen, b, bytes);
    if ((w == 1 || h == 1) && screen_shown(ri.address)) {
        // Through the card's write rule, so the pending-line marking sees each pixel.
        uint32_t a = ri.address + y * static_cast<uint32_t>(ri.bytes_per_row) + x * static_cast<uint32_t>(b);
        // A negative row length works through 32-bit wrap-around: -640 is added as 0xFFFFFD80 and
        // moves the address 640 down. A horizontal line collects into one recorded row, while a
        // vertical one sends the previous row each time it moves on.
        uint32_t step = w == 1 ? static_cast<uint32_t>(ri.bytes_per_row) : static_cast<uint32_t>(b);
        uint32_t count = w == 1 ? h : w;
        for (uint32_t i = 0; i < count; i++, a += step) {
            if (b == 4)
                cardmem_lput(a, pen);
            else if (b == 2)
                cardmem_wput(a, pen);
            else
                for (int k = 0; k < b; k++)
                    cardmem_bput(a + static_cast<uint32_t>(k), bytes[k]);
        }
        return 1;
    }
    // Only the first row is built pixel by pixel; the others are copies of it. This relies on
    // service_rect having refused rows that overlap.
    for (uint32_t j = 0; j < w; j++)
        std::memcpy(p + j * b, bytes, static_cast<size_t>(b));
    for (uint32_t i = 1; i < h; i++)
        std::memmove(p + static_cast<int64_t>(i) * ri.bytes_per_row, p, static_cast<size_t>(w) * b);
    if (!screen_shown(ri.address))
        return 1;
    const rtg_state_record &s = rtg_state;
    // The same cuts as in picasso_draw_rect, but without its case for positions left of or above
    // the bitmap: x and y come from unsigned words and cannot be negative.
    int64_t hx = static_cast<int64_t>(x) - s.x_offset, hy = static_cast<int64_t>(y) - s.y_offset;
    int64_t hw = w, hh = h;
    if (hx < 0) {
        hw += hx;
        hx = 0;
    }
    if (hy < 0) {
        hh += hy;
        hy = 0;
    }
    hw = std::min<int64_t>(hw, s.card_width - hx);
    hh = std::min<int64_t>(hh, s.card_height - hy);
    if (hw <= 0 || hh <= 0)
        return 1;
    // The host colour is the host pixel the software copy would make of the first card pixel.
    int hb = rtg_host_screen.host_pixel_bytes;
    host_copy kind = host_copy_kind(b, hb);
    if (kind != host_copy::none && hb >= 1 && hb <= 4) {
        uint8_t host_pixel[4] = {0, 0, 0, 0};
        if (kind == host_copy::lookup) {
            // A palette pixel is the low byte of the pen, and the table turns it into the host's
            // pixel.
            uint32_t v = rtg_host_screen.colour_lookup[bytes[0]];
            std::memcpy(host_pixel, &v, 4);
        } else if (picasso.argb32_swap && b == 4) {
            for (int k = 0; k < 4; k++)
                host_pixel[k] = bytes[3 - k];
        } else {
            std::memcpy(host_pixel, bytes, static_cast<size_t>(b));
        }
        uint32_t colour = 0;
        // Loads the pixel as it lies in memory. A 2-byte pen of 0xF800 is stored as F8 00, which a
        // little-endian host reads as 0x00F8, the same value its surface would hold after the
        // software copy.
        std::memcpy(&colour, host_pixel, static_cast<size_t>(hb));   // the host's own byte order
        if (rtg_ops->fill_rtg_rect(static_cast<int>(hx), static_cast<int>(hy), static_cast<int>(hw),
                                   static_cast<int>(hh), colour))
            return 1;
    }
    // Reached when the host declined the fill or the formats cannot be matched; the filled card
    // memory is then the source.
    picasso_draw_rect(ri, b, x, y, x, y, w, h, 12, 0);
    return 1;
}

// Service 18.
static uint32_t picasso_display_switch(cpu_regs *r)
{
    drawing_request_rtg(dw(r, 0) != 0);
    // The answer is the inverse of the request: 0 when the card's picture is asked for, 1 when it
    // is switched off.
    return dw(r, 0) == 0 ? 1 : 0;
}

// Service 19.
static uint32_t picasso_set_colors(cpu_regs *r)
{
    uint32_t first = dw(r, 0);
    uint32_t count = dw(r, 1);
    uint32_t board = areg(r, 0);
    if (first >= 256 || count == 0)
        return 1;
    // Cut so that the range ends at colour 255: first = 250 with count = 20 leaves 6 colours.
    // Since first is below 256, the subtraction cannot go below 1.
    count = std::min(count, 256 - first);
    bool changed = false;
    for (uint32_t i = first; i < first + count; i++) {
        uint32_t a = board + 0x242 + 3 * i;
        card_colour c{static_cast<uint8_t>(get_byte(a)), static_cast<uint8_t>(get_byte(a + 1)),
                      static_cast<uint8_t>(get_byte(a + 2))};
        // Compared before storing, so that setting the same colours again marks nothing and causes
        // no host palette update or redraw.
        card_colour &old = rtg_state.card_palette[i];
        if (old.red != c.red || old.green != c.green || old.blue != c.blue) {
            old = c;
            changed = true;
        }
    }
    if (changed) {
        // The full requested range is marked even if one colour in it changed, and it is joined
        // with what is already marked. The host gets it at the next picasso_vsync.
        picasso.palette_dirty_first =
            std::min<int32_t>(picasso.palette_dirty_first, static_cast<int32_t>(first));
        picasso.palette_dirty_end = std::max<int32_t>(picasso.palette_dirty_end, static_cast<int32_t>(first + count));
    }
    return 1;
}

static void apply_mode()
{
    rtg_ops->set_rtg_mode(rtg_state.card_width, rtg_state.card_height, rtg_state.card_depth);
    rtg_ops->set_rtg_palette(0, 256);
    // The recorded row belongs to the previous mode or panning position, and the whole refresh on
    // the next line reads card memory anew.
    picasso.card_pending.line_start = NO_PENDING_LINE;
    whole_screen_refresh();
}

// Service 21: only a size from the offered modes is taken.
static uint32_t picasso_set_mode(cpu_regs *r)
{
    uint32_t info = areg(r, 1);
    // These are the offsets at which picasso_fill_board stores width, height and depth in its mode
    // records.
    int w = static_cast<int>(get_word(info + 0x12));
    int h = static_cast<int>(get_word(info + 0x14));
    bool offered = std::any_of(picasso.rtg_modes, picasso.rtg_modes + picasso.mode_count,
                               [&](const rtg_mode_entry &m) { return m.width == w && m.height == h; });
    if (!offered) {
        log_message("P96: mode %dx%d is not offered\n", w, h);
        return 0;
    }
    // The bitmap starts out as large as the screen; picasso_set_panning replaces its size with
    // that of the real bitmap.
    rtg_state.card_width = rtg_state.bitmap_width = static_cast<uint16_t>(w);
    rtg_state.card_height = rtg_state.bitmap_height = static_cast<uint16_t>(h);
    rtg_state.card_depth = static_cast<uint8_t>(get_byte(info + 0x16));
    // From here on picasso_set_panning applies its changes at once. Before the first mode it only
    // records them.
    picasso.mode_set = 1;
    apply_mode();
    return 1;
}

// Service 22.
static uint32_t picasso_set_panning(cpu_regs *r)
{
    rtg_state_record &s = rtg_state;
    // Offsets are signed words: 0xFFEC is -20, which places the bitmap 20 pixels to the right of
    // the screen's edge.
    s.x_offset = static_cast<int16_t>(dw(r, 1));
    s.y_offset = static_cast<int16_t>(dw(r, 2));
    s.card_format = static_cast<int32_t>(dreg(r, 7));
    flush();
    s.screen_address = areg(r, 1);
    uint32_t bitmap = get_long(areg(r, 0) + 0x54A);
    s.bitmap_width = static_cast<uint16_t>(get_word(bitmap + 0x28));
    s.bitmap_height = static_cast<uint16_t>(get_word(bitmap + 0x2A));
    s.card_bytes_per_pixel = static_cast<uint8_t>(rtg_bytes_per_pixel(dreg(r, 7)));
    // D0 holds the row length in pixels: 640 pixels of 2 bytes give 1280. note_card_write and the
    // whole refresh find their rows with this value.
    s.card_bytes_per_row = static_cast<uint16_t>(dw(r, 0) * s.card_bytes_per_pixel);
    // Makes whole_screen_refresh use the bitmap's size, which can be larger than the screen's.
    picasso.panning_used = 1;
    if (picasso.mode_set)
        apply_mode();
    return 1;
}

// Service 23.
static uint32_t picasso_bytes_per_row(cpu_regs *r)
{
    // Cut to a word, as is the row length that picasso_set_panning stores. 800 pixels of 4 bytes
    // give 3200, and an unknown format gives 0.
    return (dw(r, 0) * static_cast<uint32_t>(rtg_bytes_per_pixel(dreg(r, 7)))) & 0xFFFF;
}

// A planar BitMap: each plane's host bytes, or all clear or all set.
struct bitmap_copy {
    uint32_t bytes_per_row;
    uint32_t rows;
    uint8_t flags;
    // At most 8 after a successful copy_bitmap. Only entries below depth are filled in, so the
    // loops over planes and fill must stop there.
    uint8_t depth;
    const uint8_t *planes[8];   // null: all clear (PLANE_ZEROS) or all set (PLANE_ONES)
    int fill[8];                // 0 or 0xFF for the planes without memory
};

// Reads the BitMap once and checks each plane with memory for its full size, so that the blits can
// then read plane bytes through host pointers without further bank checks. False means that a
// service must answer 0.
static bool copy_bitmap(uint32_t addr, bitmap_copy *bm)
{
    bm->bytes_per_row = get_word(addr);
    bm->rows = get_word(addr + 2);
    bm->flags = static_cast<uint8_t>(get_byte(addr + 4));
    bm->depth = static_cast<uint8_t>(get_byte(addr + 5));
    if (bm->depth > 8) {
        log_message("P96: WARNING - Can't handle %d-bit deep bitmap\n", bm->depth);
        return false;
    }
    // Two words multiplied fit in 32 bits: the largest product is 65535 * 65535 = 4294836225.
    uint32_t size = bm->bytes_per_row * bm->rows;
    for (int k = 0; k < bm->depth; k++) {
        uint32_t a = get_long(addr + 8 + 4 * static_cast<uint32_t>(k));
        bm->planes[k] = nullptr;
        bm->fill[k] = 0;
        if (a == 0)
            continue;
        // Plane addresses 0 and 0xFFFFFFFF are markers, not memory, so both are sorted out before
        // the bank check.
        if (a == 0xFFFFFFFF) {
            bm->fill[k] = 0xFF;
            continue;
        }
        if (!get_bank(a)->check(a, size))
            return false;
        bm->planes[k] = get_host_pointer(a);
    }
    return true;
}

// The source rectangle of a planar blit must lie in the BitMap: rows below its height, and the
// bytes a row reads (from source x / 8, as many as its bits span) inside its bytes per row.
static bool planar_source_fits(const bitmap_copy &bm, uint32_t sx, uint32_t sy, uint32_t w, uint32_t h)
{
    // Example: sx = 13 and w = 10 start at bit 5 of byte 1, and (5 + 10 + 7) / 8 = 2 bytes are
    // read, so the row needs at least 3 bytes.
    uint64_t bytes = ((sx & 7) + static_cast<uint64_t>(w) + 7) / 8;
    return w > 0 && h > 0 && static_cast<uint64_t>(sy) + h <= bm.rows && sx / 8 + bytes <= bm.bytes_per_row;
}

// The 8 plane bits from bit `shift` of byte `index` of a row of `bytes` bytes, most
// significant first; bits past the row read as clear.
static inline uint32_t plane_bits(const uint8_t *row, uint32_t index, uint32_t bytes, int shift)
{
    // row already points at the byte holding the first source pixel, and bytes counts from there.
    // The bytes 12 34 (hex) with shift 4 give 0x23. The following byte is read only inside the
    // row, so the last group does not read past the checked plane.
    uint32_t hi = row[index];
    uint32_t lo = index + 1 < bytes ? row[index + 1] : 0;
    return (((hi << 8) | lo) << shift >> 8) & 0xFF;
}

// Service 24.
static uint32_t picasso_blit_planar_chunky(cpu_regs *r)
{
    flush();
    uint32_t sx = dw(r, 0), sy = dw(r, 1), dx = dw(r, 2), dy = dw(r, 3), w = dw(r, 4), h = dw(r, 5);
    uint32_t plane_mask = db(r, 7);
    renderinfo_copy ri;
    bitmap_copy bm;
    // Only operation 12, the plain copy, is handled; any other is left to the Amiga side.
    if (db(r, 6) != 12 || !copy_renderinfo(areg(r, 2), &ri) || !copy_bitmap(areg(r, 1), &bm))
        return 0;
    if (rtg_bytes_per_pixel(ri.format) != 1 || !planar_source_fits(bm, sx, sy, w, h))
        return 0;
    uint8_t *dst = service_rect(ri, dx, dy, w, h, 1);
    if (dst == nullptr)
        return 0;
    int shift = static_cast<int>(sx & 7);
    uint32_t row_bytes = ((sx & 7) + w + 7) / 8;
    for (uint32_t i = 0; i < h; i++) {
        uint8_t *out = dst + static_cast<int64_t>(i) * ri.bytes_per_row;
        for (uint32_t g = 0; g * 8 < w; g++) {
            uint32_t pixels = std::min<uint32_t>(8, w - g * 8);
            // Keeps the leftmost bits that belong to the rectangle: for 3 pixels 0xFF00 >> 3 is
            // 0x1FE0, and its low byte 0xE0 has the top 3 bits set.
            uint32_t keep = (0xFF00u >> pixels) & 0xFF;
            uint32_t words[2] = {0, 0};
            for (int k = 0; k < bm.depth; k++) {
                // A plane left out by the mask contributes 0, so its bit is cleared in the target
                // pixel; it does not keep the old value.
                if (!(plane_mask & (1u << k)))
                    continue;
                uint32_t bits;
                if (bm.planes[k] == nullptr) {
                    bits = static_cast<uint32_t>(bm.fill[k]);
                } else {
                    const uint8_t *row = bm.planes[k] + (sy + i) * bm.bytes_per_row + sx / 8;
                    bits = plane_bits(row, g, row_bytes, shift);
                }
                bits &= keep;
                // Each byte of a table word is 0 or 1 and k is at most 7, so the shift puts the
                // bit at position k of its own pixel without reaching the neighbour.
                words[0] |= picasso.plane_expand_table[bits][0] << k;
                words[1] |= picasso.plane_expand_table[bits][1] << k;
            }
            uint8_t group[8];
            // The leftmost pixel is in the top byte of the first word, which is why the words are
            // stored big-endian on any host.
            put_be32(group, words[0]);
            put_be32(group + 4, words[1]);
            std::memcpy(out + g * 8, group, pixels);
        }
    }
    refresh_rect(ri, dx, dy, w, h);
    return 1;
}

// Service 32.
static uint32_t picasso_blit_planar_direct(cpu_regs *r)
{
    flush();
    uint32_t sx = dw(r, 0), sy = dw(r, 1), dx = dw(r, 2), dy = dw(r, 3), w = dw(r, 4), h = dw(r, 5);
    renderinfo_copy ri;
    bitmap_copy bm;
    if (db(r, 6) != 12 || !copy_renderinfo(areg(r, 2), &ri) || !copy_bitmap(areg(r, 1), &bm))
        return 0;
    int b = rtg_bytes_per_pixel(ri.format);
    if (b < 2 || !planar_source_fits(bm, sx, sy, w, h))
        return 0;
    uint8_t *dst = service_rect(ri, dx, dy, w, h, b);
    if (dst == nullptr)
        return 0;
    // 256 entries are enough because copy_bitmap allows at most 8 planes. They are read once
    // before the drawing, from 4 bytes into the colour map.
    uint32_t colours[256];
    uint32_t map = areg(r, 3);
    for (uint32_t i = 0; i < 256; i++)
        colours[i] = get_long(map + 4 + 4 * i);
    for (uint32_t i = 0; i < h; i++) {
        uint8_t *out = dst + static_cast<int64_t>(i) * ri.bytes_per_row;
        for (uint32_t j = 0; j < w; j++) {
            // Counts from the byte that holds source pixel sx. For sx = 13 and j = 4, bit is 9:
            // the second byte from there, second bit from the left, which is source pixel 17.
            uint32_t bit = (sx & 7) + j;
            uint32_t index = 0;
            for (int k = 0; k < bm.depth; k++) {
                uint32_t set;
                if (bm.planes[k] == nullptr)
                    set = bm.fill[k] & 1;
                else
                    set = (bm.planes[k][(sy + i) * bm.bytes_per_row + sx / 8 + bit / 8] >> (7 - bit % 8)) & 1;
                index |= set << k;
            }
            pen_bytes(colours[index], b, out + j * static_cast<uint32_t>(b));
        }
    }
    refresh_rect(ri, dx, dy, w, h);
    return 1;
}

// Moves h rows of n bytes from src to dst (rows bpr_s and bpr_d apart), in the order that keeps
// an overlapping copy right.
static void move_rows(uint8_t *dst, int32_t bpr_d, const uint8_t *src, int32_t bpr_s, uint32_t h,
                      size_t n, bool bottom_first)
{
    for (uint32_t k = 0; k < h; k++) {
        // memmove deals with overlap inside a row, the row order with overlap between rows.
        // Copying one row down from the top would overwrite row 1 with row 0 before row 1 was
        // read.
        int64_t i = bottom_first ? h - 1 - k : k;
        std::memmove(dst + i * bpr_d, src + i * bpr_s, n);
    }
}

// Service 25.
static uint32_t picasso_blit_rect_masked(cpu_regs *r)
{
    flush();
    uint32_t sx = dw(r, 0), sy = dw(r, 1), dx = dw(r, 2), dy = dw(r, 3), w = dw(r, 4), h = dw(r, 5);
    uint32_t mask = db(r, 6);
    renderinfo_copy ri;
    if (!copy_renderinfo(areg(r, 1), &ri))
        return 0;
    // For pixels of more than one byte the mask is dropped, so they always take the plain move.
    int b = rtg_bytes_per_pixel(ri.format);
    if (b > 1)
        mask = 0xFF;
    uint8_t *src = service_rect(ri, sx, sy, w, h, b);
    uint8_t *dst = service_rect(ri, dx, dy, w, h, b);
    if (src == nullptr || dst == nullptr)
        return 0;
    size_t n = static_cast<size_t>(w) * b;
    if (mask != 0xFF) {
        // The source is copied aside first: writing pixel by pixel into an overlapping rectangle
        // would read pixels already changed. Rows of the copy are rounded up to 16 bytes, so n =
        // 20 uses 32.
        size_t stride = (n + 15) & ~size_t{15};
        std::vector<uint8_t> copy(stride * h);
        for (uint32_t i = 0; i < h; i++)
            std::memcpy(copy.data() + stride * i, src + static_cast<int64_t>(i) * ri.bytes_per_row, n);
        for (uint32_t i = 0; i < h; i++)
            for (size_t j = 0; j < n; j++)
                masked_store(dst + static_cast<int64_t>(i) * ri.bytes_per_row + j, copy[stride * i + j],
                             static_cast<uint8_t>(mask));
        // Refreshed from card memory, because the host's own rectangle copy takes no mask.
        refresh_rect(ri, dx, dy, w, h);
        return 1;
    }
    // Bottom first only when the target lies lower. On equal rows the order does not matter, as
    // memmove handles a sideways shift.
    move_rows(dst, ri.bytes_per_row, src, ri.bytes_per_row, h, n, sy != dy && dy > sy);
    if (screen_shown(ri.address))
        picasso_draw_rect(ri, b, sx, sy, dx, dy, w, h, 12, 1);
    return 1;
}

static inline uint32_t rect_op(int opcode, uint32_t s, uint32_t d)
{
    // The opcode is a truth table: 8 stands for s and d, 4 for s without d, 2 for d without s, 1
    // for neither. So 6 = 4 + 2 is the exclusive or, and 14 = 8 + 4 + 2 is the or. Opcode 12 would
    // be s, but the caller handles it as a move. Codes not listed leave d unchanged.
    switch (opcode) {
    case 0: return 0;
    case 1: return ~(s | d);
    case 2: return d & ~s;
    case 3: return ~s;
    case 4: return s & ~d;
    case 5: return ~d;
    case 6: return s ^ d;
    case 7: return ~(s & d);
    case 8: return s & d;
    case 9: return ~(s ^ d);
    case 11: return d | ~s;
    case 13: return s | ~d;
    case 14: return s | d;
    case 15: return 0xFFFFFFFF;
    default: return d;
    }
}

// Service 28.
static uint32_t picasso_blit_rect_op(cpu_regs *r)
{
    flush();
    uint32_t sx = dw(r, 0), sy = dw(r, 1), dx = dw(r, 2), dy = dw(r, 3), w = dw(r, 4), h = dw(r, 5);
    int opcode = static_cast<int>(db(r, 6));
    renderinfo_copy src_ri, dst_ri;
    // A zero A2 means that source and target share one RenderInfo; dst_ri is then filled from
    // src_ri below.
    bool same = areg(r, 2) == 0;
    if (!copy_renderinfo(areg(r, 1), &src_ri) || (!same && !copy_renderinfo(areg(r, 2), &dst_ri)))
        return 0;
    if (same)
        dst_ri = src_ri;
    // This opcode keeps the target as it is, so the service answers "done" without testing or
    // refreshing the rectangles.
    if (opcode == 10) {
        log_message("P96: WARNING - BlitRect() being called with opcode of BLIT_DST\n");
        return 1;
    }
    int b = rtg_bytes_per_pixel(src_ri.format);
    uint8_t *src = service_rect(src_ri, sx, sy, w, h, b);
    uint8_t *dst = service_rect(dst_ri, dx, dy, w, h, b);
    if (src == nullptr || dst == nullptr)
        return 0;
    size_t n = static_cast<size_t>(w) * b;
    if (opcode == 12) {
        bool same_memory = src_ri.address == dst_ri.address;
        // Within one bitmap on the same rows each memmove is enough. Otherwise a target row number
        // at or beyond the source's takes the rows from the bottom up.
        bool bottom_first = !(same_memory && sy == dy) && sy <= dy;
        move_rows(dst, dst_ri.bytes_per_row, src, src_ri.bytes_per_row, h, n, bottom_first);
    } else {
        if (opcode == 16)
            log_message("P96: ERROR - do_blitrect_frame_buffer shouldn't get BLIT_LAST!\n");
        for (uint32_t i = 0; i < h; i++) {
            uint8_t *d = dst + static_cast<int64_t>(i) * dst_ri.bytes_per_row;
            uint8_t *s = src + static_cast<int64_t>(i) * src_ri.bytes_per_row;
            size_t j = 0;
            // Goes by 4 bytes while more than 4 remain; the byte loop finishes the last 1 to 4.
            // For n = 8 that is one word and four bytes. The operations act on each bit alone, so
            // the host's byte order does not change the result.
            for (; j + 4 < n; j += 4) {
                uint32_t sv, dv;
                std::memcpy(&sv, s + j, 4);
                std::memcpy(&dv, d + j, 4);
                // Both values were loaded before either is stored, which the exchange depends on.
                if (opcode == 30) {
                    std::memcpy(s + j, &dv, 4);
                    std::memcpy(d + j, &sv, 4);
                } else {
                    uint32_t v = rect_op(opcode, sv, dv);
                    std::memcpy(d + j, &v, 4);
                }
            }
            for (; j < n; j++) {
                if (opcode == 30)
                    std::swap(s[j], d[j]);
                else
                    d[j] = static_cast<uint8_t>(rect_op(opcode, s[j], d[j]));
            }
        }
    }
    // Within one RenderInfo the host may repeat the operation on its own pixels. With two, the
    // source need not be on the host screen, so the finished target is copied from card memory.
    if (screen_shown(dst_ri.address)) {
        if (same)
            picasso_draw_rect(dst_ri, b, sx, sy, dx, dy, w, h, opcode, 1);
        else
            picasso_draw_rect(dst_ri, b, dx, dy, dx, dy, w, h, opcode, 0);
    }
    // An exchange changed the source rectangle as well.
    if (opcode == 30 && screen_shown(src_ri.address))
        picasso_draw_rect(src_ri, b, sx, sy, sx, sy, w, h, 12, 0);
    return 1;
}

// Service 31.
static uint32_t picasso_invert_rect(cpu_regs *r)
{
    flush();
    uint32_t x = dw(r, 0), y = dw(r, 1), w = dw(r, 2), h = dw(r, 3);
    uint32_t mask = db(r, 4);
    renderinfo_copy ri;
    if (!copy_renderinfo(areg(r, 1), &ri))
        return 0;
    // The pixel size comes from the format in D7, not from the RenderInfo.
    int b = rtg_bytes_per_pixel(dreg(r, 7));
    if (b > 1)
        mask = 0xFF;
    uint8_t *p = service_rect(ri, x, y, w, h, b);
    if (p == nullptr)
        return 0;
    size_t n = static_cast<size_t>(w) * b;
    for (uint32_t i = 0; i < h; i++) {
        uint8_t *row = p + static_cast<int64_t>(i) * ri.bytes_per_row;
        for (size_t j = 0; j < n; j++)
            row[j] ^= static_cast<uint8_t>(mask);
    }
    refresh_rect(ri, x, y, w, h);
    return 1;
}

// One pixel of a pattern or template: bit set or clear under the draw mode.
static inline void draw_bit(uint8_t *p, int b, bool set, int mode, const uint8_t fg[4],
                            const uint8_t bg[4], uint32_t mask)
{
    // The low two bits choose the drawing: 0 draws set bits in the first pen and skips clear ones,
    // 1 draws clear bits in the second pen, 2 exclusive-ors the first pen where bits are set. Bit
    // 2 of the mode swaps set and clear, but only for kinds 0 and 1, as kind 2 has returned by
    // then. Kind 3 is refused by the callers.
    int kind = mode & 3;
    if (kind == 2) {
        if (set)
            for (int k = 0; k < b; k++)
                p[k] ^= fg[k];
        return;
    }
    if (mode & 4)
        set = !set;
    const uint8_t *pen = set ? fg : (kind == 1 ? bg : nullptr);
    if (pen == nullptr)
        return;
    if (b == 1 && mask != 0xFF)
        masked_store(p, pen[0], static_cast<uint8_t>(mask));
    else
        std::memcpy(p, pen, static_cast<size_t>(b));
}

// What a pattern or template draw starts from: the rectangle, the mask, the RenderInfo and the
// pattern or template record (A2), which must lie whole in one area.
struct bit_draw {
    uint32_t x, y, w, h, mask;
    renderinfo_copy ri;
    uint32_t record;
};

// The common opening of the pattern and template services. It checks the whole record before the
// caller reads its fields; on false the caller answers 0 and nothing has been drawn.
static bool start_bit_draw(cpu_regs *r, uint32_t record_size, const char *invalid, bit_draw *d)
{
    flush();
    d->x = dw(r, 0);
    d->y = dw(r, 1);
    d->w = dw(r, 2);
    d->h = dw(r, 3);
    d->mask = db(r, 4);
    d->record = areg(r, 2);
    if (!copy_renderinfo(areg(r, 1), &d->ri))
        return false;
    if (!get_bank(d->record)->check(d->record, record_size)) {
        log_message("%s", invalid);
        return false;
    }
    return true;
}

static const char invalid_pattern[] = "P96: ERROR - Invalid Pattern memory area.\n";
static const char invalid_template[] = "P96: ERROR - Invalid Template memory area.\n";

// Service 30.
static uint32_t picasso_blit_pattern(cpu_regs *r)
{
    bit_draw d;
    if (!start_bit_draw(r, 18, invalid_pattern, &d))
        return 0;
    uint32_t x = d.x, y = d.y, w = d.w, h = d.h, mask = d.mask, pat = d.record;
    const renderinfo_copy &ri = d.ri;
    uint32_t memory = get_long(pat);
    uint32_t x_off = get_word(pat + 4), y_off = get_word(pat + 6);
    uint32_t fg = get_long(pat + 8), bg = get_long(pat + 12);
    uint32_t size = get_byte(pat + 16);
    int mode = static_cast<int>(get_byte(pat + 17));
    // 2^size words of pattern, all in one area.
    if (size >= 31 || !get_bank(memory)->check(memory, 2u << size)) {
        log_message("%s", invalid_pattern);
        return 0;
    }
    int b = rtg_bytes_per_pixel(ri.format);
    if ((mode & 3) == 3)
        return 0;
    if (mask != 0xFF) {
        // draw_bit applies no mask in the exclusive-or kind, so a masked draw of that kind is left
        // to the Amiga side, whatever the pixel size.
        if ((mode & 3) == 2)
            return 0;
        if (b > 1)
            mask = 0xFF;
    }
    uint8_t *p = service_rect(ri, x, y, w, h, b);
    if (p == nullptr)
        return 0;
    uint8_t fgb[4], bgb[4];
    pen_bytes(fg, b, fgb);
    pen_bytes(bg, b, bgb);
    // size is at most 30 at this point, so the shift stays in range. The row count is a power of
    // two and the mask repeats the pattern: with size 3 and y_off 6, row 3 reads pattern word (6 +
    // 3) & 7 = 1.
    uint32_t rows_mask = (1u << size) - 1;
    int rot = static_cast<int>(x_off & 15);
    for (uint32_t i = 0; i < h; i++) {
        uint32_t word = get_word(memory + 2 * ((y_off + i) & rows_mask));
        // Turns the word left by the x offset, with the bits pushed out coming back at the right.
        // With an offset of 4 the first pixel takes bit 11 of the word.
        uint32_t rotated = ((word << rot) | (word >> (16 - rot))) & 0xFFFF;
        uint8_t *row = p + static_cast<int64_t>(i) * ri.bytes_per_row;
        for (uint32_t j = 0; j < w; j++) {
            // The pattern repeats every 16 pixels counted from the rectangle's left edge.
            bool set = (rotated >> (15 - (j & 15))) & 1;
            draw_bit(row + j * static_cast<uint32_t>(b), b, set, mode, fgb, bgb, mask);
        }
    }
    if (rtg_host_screen.ready)
        refresh_rect(ri, x, y, w, h);
    return 1;
}

// Service 27.
static uint32_t picasso_blit_template(cpu_regs *r)
{
    bit_draw d;
    if (!start_bit_draw(r, 16, invalid_template, &d))
        return 0;
    uint32_t x = d.x, y = d.y, w = d.w, h = d.h, mask = d.mask, tmpl = d.record;
    const renderinfo_copy &ri = d.ri;
    uint32_t memory = get_long(tmpl);
    int32_t bpr = static_cast<int16_t>(get_word(tmpl + 4));
    uint32_t x_off = get_byte(tmpl + 6);
    int mode = static_cast<int>(get_byte(tmpl + 7));
    uint32_t fg = get_long(tmpl + 8), bg = get_long(tmpl + 12);
    int b = rtg_bytes_per_pixel(ri.format);
    if (b > 1)
        mask = 0xFF;
    // An empty rectangle must be refused before the range is worked out, because h - 1 is unsigned
    // and would become a huge number for h = 0.
    if ((mode & 3) >= 2 || w == 0 || h == 0)
        return 0;
    // The template bytes the rectangle reads, every row of them in one area.
    uint32_t start = memory + ((x_off / 8) & 0x1F);
    // The x offset is in bits and splits into whole bytes and a rest: 11 skips one byte and shifts
    // by 3. With w = 10 the row then spans (3 + 10 + 7) / 8 = 2 bytes.
    int shift = static_cast<int>(x_off & 7);
    uint32_t row_bytes = (static_cast<uint32_t>(shift) + w + 7) / 8;
    // Template rows may run upwards, so the lowest and highest byte are found in 64 bits. The
    // limits tested below make sure that the casts to 32 bits lose nothing.
    int64_t first = start, last = start + static_cast<int64_t>(h - 1) * bpr;
    int64_t lo = std::min(first, last), hi = std::max(first, last) + row_bytes;
    if (lo < 0 || hi > 0x100000000ll || !get_bank(static_cast<uint32_t>(lo))->check(static_cast<uint32_t>(lo), static_cast<uint32_t>(hi - lo))) {
        log_message("%s", invalid_template);
        return 0;
    }
    uint8_t *p = service_rect(ri, x, y, w, h, b);
    if (p == nullptr)
        return 0;
    uint8_t fgb[4], bgb[4];
    pen_bytes(fg, b, fgb);
    pen_bytes(bg, b, bgb);
    for (uint32_t i = 0; i < h; i++) {
        uint32_t row_addr = static_cast<uint32_t>(first + static_cast<int64_t>(i) * bpr);
        uint8_t *row = p + static_cast<int64_t>(i) * ri.bytes_per_row;
        for (uint32_t g = 0; g * 8 < w; g++) {
            uint32_t hi_byte = get_byte(row_addr + g);
            // The byte after the row's last one lies outside the checked range and may not exist,
            // so it counts as 0.
            uint32_t lo_byte = g + 1 < row_bytes ? get_byte(row_addr + g + 1) : 0;
            uint32_t bits = (((hi_byte << 8) | lo_byte) << shift >> 8) & 0xFF;
            uint32_t pixels = std::min<uint32_t>(8, w - g * 8);
            for (uint32_t j = 0; j < pixels; j++)
                draw_bit(row + (g * 8 + j) * static_cast<uint32_t>(b), b, (bits >> (7 - j)) & 1, mode,
                         fgb, bgb, mask);
        }
    }
    if (rtg_host_screen.ready)
        refresh_rect(ri, x, y, w, h);
    return 1;
}

static uint32_t display_identifier(int w, int h, int k)
{
    static const struct {
        int w, h;
        uint32_t id;
    } ids[] = {{320, 200, 0x50001000}, {320, 240, 0x50011000}, {640, 400, 0x50021000},
               {640, 480, 0x50031000}, {800, 600, 0x50041000}, {1024, 768, 0x50051000},
               {1152, 864, 0x50061000}, {1280, 1024, 0x50071000}, {1600, 1280, 0x50081000}};
    for (const auto &e : ids)
        if (e.w == w && e.h == h)
            return e.id;
    // Sizes outside the table get a number from k, the place of the size in the sorted list: k = 2
    // gives 0x500B1000. Such an identifier therefore changes when the host offers a different list
    // of modes.
    return 0x50091000 + 0x10000 * static_cast<uint32_t>(k);
}

// Service 29.
static uint32_t picasso_fill_board(cpu_regs *r)
{
    uint32_t board = areg(r, 2);
    put_long(board + 170, 14);
    put_word(board + 184, static_cast<uint32_t>(rtg_ops->bits_per_gun()));
    put_word(board + 190, picasso.rtg_format_mask);
    put_word(board + 200, picasso.rtg_format_mask);
    for (uint32_t i = 0; i < 5; i++) {
        put_word(board + 222 + 2 * i, picasso.max_resolution[i][0]);
        put_word(board + 232 + 2 * i, picasso.max_resolution[i][1]);
    }
    if (picasso.mode_count == 0 || expansion.gfxcard_memory == nullptr || expansion.gfxcard_allocated < 0x8000)
        return 0;
    uint32_t usable = expansion.gfxcard_allocated - 0x8000;
    uint32_t infos = 0;
    int k = 0;
    const rtg_mode_entry *modes = picasso.rtg_modes;
    // Each turn handles one run of modes of equal size; k counts the runs and i jumps to the start
    // of the next. This needs the order made by mode_before.
    for (int i = 0; i < picasso.mode_count; k++) {
        const rtg_mode_entry &first = modes[i];
        uint32_t slots[5] = {0, 0, 0, 0, 0};
        int j = i;
        for (; j < picasso.mode_count && modes[j].width == first.width && modes[j].height == first.height; j++) {
            const rtg_mode_entry &m = modes[j];
            uint64_t bytes = static_cast<uint64_t>(m.width) * m.height * m.bytes_per_pixel;
            // A mode whose picture does not fit into the usable memory gets no record, and its
            // slot stays 0 unless another mode fills it. The product is formed in 64 bits so that
            // it cannot wrap and seem to fit.
            if (bytes >= usable)
                continue;
            infos++;
            // infos runs on across all sizes and is raised first, so the first record starts 48
            // bytes before the end and the next 96 before it.
            uint32_t offset = expansion.gfxcard_allocated - 48 * infos;
            uint8_t *mi = expansion.gfxcard_memory + offset;
            std::memset(mi, 0, 48);
            put_be16(mi + 0x12, static_cast<uint16_t>(m.width));
            put_be16(mi + 0x14, static_cast<uint16_t>(m.height));
            mi[0x16] = static_cast<uint8_t>(m.bytes_per_pixel * 8);
            put_be16(mi + 0x18, static_cast<uint16_t>(m.width));
            put_be16(mi + 0x22, static_cast<uint16_t>(m.height));
            mi[0x2A] = 98;
            mi[0x2B] = 14;
            put_be32(mi + 0x2C, static_cast<uint32_t>(m.width) * static_cast<uint32_t>(m.height) *
                                    static_cast<uint32_t>(m.refresh));
            const int slot = m.bytes_per_pixel >= 1 && m.bytes_per_pixel <= 3 ? m.bytes_per_pixel : 4;
            // Holds the guest address of the mode record. If several modes share size and pixel
            // size but differ in refresh rate, the last one in the list is kept.
            slots[slot] = expansion.gfxcard_start + offset;
        }
        uint32_t offset = expansion.gfxcard_allocated - 0x4000 + 80 * static_cast<uint32_t>(k);
        uint32_t rec = expansion.gfxcard_start + offset;
        uint8_t *p = expansion.gfxcard_memory + offset;
        std::memset(p, 0, 80);
        // The name pointer refers to the text inside the same record. The text has the 28 bytes
        // from 14 up to the identifier at 42, and snprintf cuts a longer name to fit.
        put_be32(p + 10, rec + 14);
        const char *name = first.name;
        size_t name_len = std::strcspn(name, ",");
        char text[28];
        std::snprintf(text, sizeof text, "P96-0:kytgfx:%.*s", static_cast<int>(name_len), name);
        std::memcpy(p + 14, text, std::strlen(text) + 1);
        put_be32(p + 42, display_identifier(first.width, first.height, k));
        put_be16(p + 46, static_cast<uint16_t>(first.width));
        put_be16(p + 48, static_cast<uint16_t>(first.height));
        put_be16(p + 50, 2);
        for (int s = 0; s < 5; s++)
            put_be32(p + 52 + 4 * s, slots[s]);
        put_be32(p + 72, board);
        // Append at the tail of the board's resolution list.
        uint32_t tail_pred = get_long(board + 166);
        // The usual linking of an Amiga list: the new node's successor is the list's tail field,
        // its predecessor the old last node. In an empty list that predecessor is the list head
        // itself, so the same store sets the first node. The old last node has to be read before
        // board + 166 is replaced.
        put_be32(p + 0, board + 162);
        put_be32(p + 4, tail_pred);
        put_long(tail_pred, rec);
        put_long(board + 166, rec);
        i = j;
    }
    return 0;
}

uint32_t picasso_service(uint32_t number, cpu_regs *r)
{
    // Numbers 20 and 34 are accepted without any work, and 26 only tests D0 for zero. An unknown
    // number answers 0, like a service that could not draw.
    switch (number) {
    case 16: return picasso_report_memory(r);
    case 17: return picasso_fill_rect(r);
    case 18: return picasso_display_switch(r);
    case 19: return picasso_set_colors(r);
    case 20: return 1;
    case 21: return picasso_set_mode(r);
    case 22: return picasso_set_panning(r);
    case 23: return picasso_bytes_per_row(r);
    case 24: return picasso_blit_planar_chunky(r);
    case 25: return picasso_blit_rect_masked(r);
    case 26: return dreg(r, 0) == 0 ? 1 : 0;
    case 27: return picasso_blit_template(r);
    case 28: return picasso_blit_rect_op(r);
    case 29: return picasso_fill_board(r);
    case 30: return picasso_blit_pattern(r);
    case 31: return picasso_invert_rect(r);
    case 32: return picasso_blit_planar_direct(r);
    case 34: return 1;
    default: return 0;
    }
}
