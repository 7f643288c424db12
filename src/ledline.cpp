// The status bar in the bottom eleven host rows: nine boxes for the CPU idle figure, the frame
// rate, the power, hard-disk and CD lamps and the four floppy drives with their tracks, black
// between them, painted whole from the host UI status record after the emulated lines of a
// drawn frame.
// Entry points: paint_led_status_line (the frame loop, once for each status row).
#include <algorithm>
#include <cstring>

#include "drawing.h"
#include "gfxutil.h"
#include "host_ui.h"

namespace {

constexpr int BAR_ROWS = 11;
constexpr int BOX_COUNT = 9;
constexpr int BOX_PITCH = 32;
constexpr int BOX_BODY = 24;
constexpr int BAR_RIGHT_MARGIN = 298;   // from the bar's first box body to the row's end
constexpr int GLYPH_SIZE = 7;
constexpr int GLYPH_COUNT = 14;
constexpr int FONT_ROW = GLYPH_COUNT * GLYPH_SIZE;
constexpr int GLYPH_C = 10, GLYPH_H = 11, GLYPH_D = 12, GLYPH_PERCENT = 13;
constexpr uint16_t FRAME_COLOUR = 0x333;
constexpr uint16_t GAP_COLOUR = 0x000;

// Glyphs 0-9, C, H, D and %: 'x' white, '+' black outline, '-' left as it is.
const char font[GLYPH_SIZE][FONT_ROW + 1] = {
    "+++++++--++++-+++++++++++++++++-++++++++++++++++++++++++++++++++++++++++++++-++++++-++++----++---+",
    "+xxxxx+--+xx+-+xxxxx++xxxxx++x+-+x++xxxxx++xxxxx++xxxxx++xxxxx++xxxxx++xxxx+-+x++x+-+xxx++-+xx+-+x",
    "+x+++x+--++x+-+++++x++++++x++x+++x++x++++++x++++++++++x++x+++x++x+++x++x++++-+x++x+-+x++x+--+x++x+",
    "+x+-+x+---+x+-+xxxxx++xxxxx++xxxxx++xxxxx++xxxxx+--++x+-+xxxxx++xxxxx++x+----+xxxx+-+x++x+----+x+-",
    "+x+++x+---+x+-+x++++++++++x++++++x++++++x++x+++x+--+x+--+x+++x++++++x++x++++-+x++x+-+x++x+---+x+x+",
    "+xxxxx+---+x+-+xxxxx++xxxxx+----+x++xxxxx++xxxxx+--+x+--+xxxxx++xxxxx++xxxx+-+x++x+-+xxx+---+x++xx",
    "+++++++---+++-++++++++++++++----+++++++++++++++++--+++--++++++++++++++++++++-++++++-++++----------",
};

constexpr int MAX_GLYPHS = 4;   // the idle figure 100 and its percent sign

struct box {
    uint16_t colour;
    int glyphs[MAX_GLYPHS];
    int glyph_count;
};

// The bar's area from the first box's body: the widest figure reaches left of the first
// frame pixel, the last box's frame pixel ends it.
constexpr int BAR_LEFT = std::min(-1, (BOX_BODY - GLYPH_SIZE * MAX_GLYPHS) / 2);
constexpr int BAR_RIGHT = BOX_PITCH * (BOX_COUNT - 1) + BOX_BODY;

// One host row of the bar, with every store kept inside the row.
struct bar_row {
    uint8_t *p;
    int width;
    int bytes;
    void put(int x, uint16_t colour) const
    {
        if (x < 0 || x >= width)
            return;
        const uint32_t v = colour_tables.colour12_pixels[colour & 0xFFF];
        std::memcpy(p + x * bytes, &v, static_cast<size_t>(bytes));   // native order: low bytes first
    }
};

// A figure in tenths as whole units, rounded: the hundreds only when not zero. Figures are
// kept to 0 ... 999.4 so that every digit is a digit glyph.
void add_figure(box &b, int32_t tenths)
{
    const int v = std::clamp<int32_t>(tenths, 0, 9994) + 5;
    const int hundreds = v / 1000;
    const int tens = (v / 10 - hundreds * 100) / 10;
    const int ones = (v / 10) % 10;
    if (hundreds != 0)
        b.glyphs[b.glyph_count++] = hundreds;
    b.glyphs[b.glyph_count++] = tens;
    b.glyphs[b.glyph_count++] = ones;
}

void fill_boxes(box (&boxes)[BOX_COUNT])
{
    const ui_status_record &u = ui_status;
    for (box &b : boxes)
        b = {0x000, {0, 0, 0, 0}, 0};
    add_figure(boxes[0], u.cpu_idle);
    boxes[0].glyphs[boxes[0].glyph_count++] = GLYPH_PERCENT;
    add_figure(boxes[1], u.frame_rate);
    boxes[2].colour = u.power_led ? 0xC00 : 0x300;
    boxes[3] = {static_cast<uint16_t>(u.hd_led == 1 ? 0x00C : u.hd_led == 2 ? 0xC00 : 0x003), {GLYPH_H, GLYPH_D}, 2};
    boxes[4] = {static_cast<uint16_t>(u.cd_led ? 0x00C : 0x003), {GLYPH_C, GLYPH_D}, 2};
    for (int d = 0; d < 4; d++) {
        const ui_drive_status &s = u.drive[d];
        box &b = boxes[5 + d];
        if (s.disabled) {
            b.colour = 0x030;
            continue;
        }
        b.colour = !s.motor ? 0x030 : s.writing ? 0xC00 : 0x0C0;
        const int track = std::min<int>(s.track, 99);
        b = {b.colour, {track / 10, track % 10}, 2};
    }
}

}   // namespace

void paint_led_status_line(int row)
{
    const host_display_record &d = host_display;
    const int first = d.height - BAR_ROWS, last = d.height - 1;
    if (row < first || row > last || row < 0)
        return;
    const bar_row out{d.line_buffer != nullptr ? d.line_buffer : drawing.row_starts[row], d.width, d.pixel_bytes};
    if (out.p == nullptr)
        return;
    box boxes[BOX_COUNT];
    fill_boxes(boxes);
    const bool edge = row == first || row == last;
    const int font_row = row - (d.height - 9);
    const int bar_x = d.width - BAR_RIGHT_MARGIN;
    // The whole area first: the rows under the bar are not drawn again while the picture
    // stays the same, so a wider figure of an earlier frame would stay in the gaps.
    for (int x = bar_x + BAR_LEFT; x <= bar_x + BAR_RIGHT; x++)
        out.put(x, GAP_COLOUR);
    for (int k = 0; k < BOX_COUNT; k++) {
        const box &b = boxes[k];
        const int x = bar_x + BOX_PITCH * k;
        out.put(x - 1, FRAME_COLOUR);
        out.put(x + BOX_BODY, FRAME_COLOUR);
        for (int i = 0; i < BOX_BODY; i++)
            out.put(x + i, edge ? FRAME_COLOUR : b.colour);
        if (font_row < 0 || font_row >= GLYPH_SIZE)
            continue;
        const int start = x + (BOX_BODY - GLYPH_SIZE * b.glyph_count) / 2;
        for (int g = 0; g < b.glyph_count; g++) {
            const char *cells = font[font_row] + b.glyphs[g] * GLYPH_SIZE;
            for (int c = 0; c < GLYPH_SIZE; c++) {
                if (cells[c] == 'x')
                    out.put(start + GLYPH_SIZE * g + c, 0xFFF);
                else if (cells[c] == '+')
                    out.put(start + GLYPH_SIZE * g + c, 0x000);
            }
        }
    }
}
