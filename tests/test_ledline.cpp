// The status bar of the bottom eleven host rows, painted into a frame buffer the test owns:
// box positions, frame and body colours, the figures and lamps the boxes show and the glyphs
// they show them with, every host pixel size, the one-line buffer, and clamped figures and
// narrow screens that keep every store inside the row and every glyph inside the font.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drawing.h"
#include "gfxutil.h"
#include "host_ui.h"

namespace {

constexpr uint8_t CANARY = 0xA5;
constexpr int GUARD = 64;

// Glyph pictures, row by row: 'x' white, '+' black, '-' the box's body colour.
const char *const glyph_0[7] = {"+++++++", "+xxxxx+", "+x+++x+", "+x+-+x+", "+x+++x+", "+xxxxx+", "+++++++"};
const char *const glyph_1[7] = {"--++++-", "--+xx+-", "--++x+-", "---+x+-", "---+x+-", "---+x+-", "---+++-"};
const char *const glyph_5[7] = {"+++++++", "+xxxxx+", "+x+++++", "+xxxxx+", "+++++x+", "+xxxxx+", "+++++++"};
const char *const glyph_7[7] = {"+++++++", "+xxxxx+", "+++++x+", "--++x+-", "--+x+--", "--+x+--", "--+++--"};
const char *const glyph_9[7] = {"+++++++", "+xxxxx+", "+x+++x+", "+xxxxx+", "+++++x+", "+xxxxx+", "+++++++"};
const char *const glyph_C[7] = {"++++++-", "+xxxx+-", "+x++++-", "+x+----", "+x++++-", "+xxxx+-", "++++++-"};
const char *const glyph_H[7] = {"++++++-", "+x++x+-", "+x++x+-", "+xxxx+-", "+x++x+-", "+x++x+-", "++++++-"};
const char *const glyph_D[7] = {"++++---", "+xxx++-", "+x++x+-", "+x++x+-", "+x++x+-", "+xxx+--", "++++---"};
const char *const glyph_pct[7] = {"-++---+", "+xx+-+x", "-+x++x+", "---+x+-", "--+x+x+", "-+x++xx", "-------"};

class LedLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = ui_status;
        std::memset(&ui_status, 0, sizeof ui_status);
        open(720, 120, 4);
    }
    void TearDown() override
    {
        ui_status = saved;
        host_display.pixels = host_display.line_buffer = nullptr;
        host_display.height = 0;
    }
    // A frame buffer of width x height pixels of `bytes`, with canary bytes around it and at
    // the end of every row; colour tables for the pixel size.
    void open(int width, int height, int bytes)
    {
        row_bytes = width * bytes + 16;
        buffer.assign(static_cast<size_t>(row_bytes) * height + 2 * GUARD, CANARY);
        host_display.pixels = buffer.data() + GUARD;
        host_display.line_buffer = host_display.driver_buffer = nullptr;
        host_display.row_bytes = row_bytes;
        host_display.pixel_bytes = bytes;
        host_display.width = width;
        host_display.height = height;
        for (int i = 0; i <= height; i++)
            drawing.row_starts[i] = host_display.pixels + i * row_bytes;
        if (bytes == 4)
            build_colour_tables(8, 8, 8, 16, 8, 0, 0, 0, 0, 0);
        else if (bytes == 2)
            build_colour_tables(5, 6, 5, 11, 5, 0, 0, 0, 0, 0);
        else
            palette_alloc_colours([](int, int, int, uint32_t *slot) {
                static uint32_t next;
                *slot = next++ & 0xFF;
                return 1;
            });
    }
    void paint_bar()
    {
        for (int row = host_display.height - 11; row < host_display.height; row++)
            paint_led_status_line(row);
    }
    uint32_t raw(int x, int row) const { return raw_in(buffer, x, row); }
    // The same pixel in a copy of the frame buffer.
    uint32_t raw_in(const std::vector<uint8_t> &from, int x, int row) const
    {
        uint32_t v = 0;
        const size_t at = static_cast<size_t>(drawing.row_starts[row] - buffer.data() + x * host_display.pixel_bytes);
        std::memcpy(&v, from.data() + at, static_cast<size_t>(host_display.pixel_bytes));
        return v;
    }
    uint32_t pixel_of(uint16_t colour) const
    {
        uint32_t v = colour_tables.colour12_pixels[colour];
        return host_display.pixel_bytes == 4 ? v : host_display.pixel_bytes == 2 ? v & 0xFFFF : v & 0xFF;
    }
    int box_x(int slot) const { return host_display.width - 298 + 32 * slot; }
    // The glyph cell of 7 x 7 pixels at host x, read back as a picture: white 'x', black '+',
    // anything else (the body or frame colour or the untouched buffer) '-'.
    std::vector<std::string> cell(int x) const
    {
        std::vector<std::string> rows;
        for (int r = 0; r < 7; r++) {
            std::string s;
            for (int c = 0; c < 7; c++) {
                uint32_t v = raw(x + c, host_display.height - 9 + r);
                s += v == pixel_of(0xFFF) ? 'x' : v == pixel_of(0x000) ? '+' : '-';
            }
            rows.push_back(s);
        }
        return rows;
    }
    // The glyph as it shows at host x in a box: its transparent cells read as black where the
    // ground is black, on a black body and in the gaps beside the box's frame pixels.
    std::vector<std::string> picture(const char *const (&g)[7], int x, int slot, uint16_t body) const
    {
        const int left = box_x(slot), right = box_x(slot) + 23;
        std::vector<std::string> rows(g, g + 7);
        for (std::string &r : rows)
            for (int c = 0; c < 7; c++) {
                const int at = x + c;
                const bool black = at >= left && at <= right ? body == 0x000 : at < left - 1 || at > right + 1;
                if (r[c] == '-' && black)
                    r[c] = '+';
            }
        return rows;
    }

    ui_status_record saved;
    std::vector<uint8_t> buffer;
    int row_bytes = 0;
};

// Each case: the status, the slot, its body colour and its glyphs from the first glyph's x
// (relative to the box's body).
TEST_F(LedLine, BoxesShowTheFiguresAndLamps)
{
    using glyph = const char *const (*)[7];
    const struct {
        const char *what;
        void (*set)(ui_status_record &);
        int slot;
        uint16_t body;
        int first_x;
        std::vector<glyph> glyphs;
    } cases[] = {
        {"rate 49.9 shows 50", [](ui_status_record &u) { u.frame_rate = 499; }, 1, 0x000, 5, {&glyph_5, &glyph_0}},
        {"rate 100.0: three glyphs", [](ui_status_record &u) { u.frame_rate = 1000; }, 1, 0x000, 1,
         {&glyph_1, &glyph_0, &glyph_0}},
        {"idle 100.0%: four glyphs over the frame pixel", [](ui_status_record &u) { u.cpu_idle = 1000; }, 0, 0x000, -2,
         {&glyph_1, &glyph_0, &glyph_0, &glyph_pct}},
        {"idle 0%", [](ui_status_record &u) { u.cpu_idle = 0; }, 0, 0x000, 1, {&glyph_0, &glyph_0, &glyph_pct}},
        {"idle 9.4% rounds down", [](ui_status_record &u) { u.cpu_idle = 94; }, 0, 0x000, 1, {&glyph_0, &glyph_9, &glyph_pct}},
        {"power off", [](ui_status_record &) {}, 2, 0x300, 0, {}},
        {"power on", [](ui_status_record &u) { u.power_led = 1; }, 2, 0xC00, 0, {}},
        {"hard disk off", [](ui_status_record &) {}, 3, 0x003, 5, {&glyph_H, &glyph_D}},
        {"hard disk on", [](ui_status_record &u) { u.hd_led = 1; }, 3, 0x00C, 5, {&glyph_H, &glyph_D}},
        {"hard disk red", [](ui_status_record &u) { u.hd_led = 2; }, 3, 0xC00, 5, {&glyph_H, &glyph_D}},
        {"CD off", [](ui_status_record &) {}, 4, 0x003, 5, {&glyph_C, &glyph_D}},
        {"CD on", [](ui_status_record &u) { u.cd_led = 1; }, 4, 0x00C, 5, {&glyph_C, &glyph_D}},
        {"drive 1 on track 79",
         [](ui_status_record &u) {
             u.drive[1].motor = 1;
             u.drive[1].track = 79;
         },
         6, 0x0C0, 5, {&glyph_7, &glyph_9}},
        {"drive 0 writing on track 0",
         [](ui_status_record &u) {
             u.drive[0].motor = 1;
             u.drive[0].writing = 1;
         },
         5, 0xC00, 5, {&glyph_0, &glyph_0}},
        {"drive 3 motor off on track 15", [](ui_status_record &u) { u.drive[3].track = 15; }, 8, 0x030, 5,
         {&glyph_1, &glyph_5}},
        {"drive 2 disabled: no digits",
         [](ui_status_record &u) {
             u.drive[2].disabled = 1;
             u.drive[2].motor = 1;
             u.drive[2].track = 79;
         },
         7, 0x030, 0, {}},
        // Figures beyond the glyphs are kept to the digits.
        {"rate beyond 999", [](ui_status_record &u) { u.frame_rate = 123456; }, 1, 0x000, 1,
         {&glyph_9, &glyph_9, &glyph_9}},
        {"negative idle", [](ui_status_record &u) { u.cpu_idle = -70; }, 0, 0x000, 1, {&glyph_0, &glyph_0, &glyph_pct}},
        {"track 200", [](ui_status_record &u) {
             u.drive[0].motor = 1;
             u.drive[0].track = 200;
         },
         5, 0x0C0, 5, {&glyph_9, &glyph_9}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&ui_status, 0, sizeof ui_status);
        c.set(ui_status);
        std::fill(buffer.begin(), buffer.end(), CANARY);
        paint_bar();
        const int x = box_x(c.slot);
        const int h = host_display.height;
        // The frame pixels beside the body, the body on the rows without glyphs, the edge rows
        // in the frame colour (a glyph may cover the frame pixels on its rows).
        for (int row : {h - 10, h - 2}) {
            EXPECT_EQ(raw(x - 1, row), pixel_of(0x333)) << row;
            EXPECT_EQ(raw(x + 24, row), pixel_of(0x333)) << row;
        }
        for (int i = 0; i < 24; i++) {
            EXPECT_EQ(raw(x + i, h - 10), pixel_of(c.body)) << i;
            EXPECT_EQ(raw(x + i, h - 2), pixel_of(c.body)) << i;
            EXPECT_EQ(raw(x + i, h - 11), pixel_of(0x333)) << i;
            EXPECT_EQ(raw(x + i, h - 1), pixel_of(0x333)) << i;
        }
        for (size_t g = 0; g < c.glyphs.size(); g++) {
            const int gx = x + c.first_x + 7 * static_cast<int>(g);
            EXPECT_EQ(cell(gx), picture(*c.glyphs[g], gx, c.slot, c.body)) << "glyph " << g;
        }
        if (c.glyphs.empty()) {
            for (int row = h - 9; row <= h - 3; row++)
                for (int i = 0; i < 24; i++)
                    ASSERT_EQ(raw(x + i, row), pixel_of(c.body)) << row << " " << i;
        }
    }
}

// On a 640-pixel screen the boxes span x = 341 ... 622 (their frame pixels included); the bar
// paints x = 340 ... 622, the pixel that the widest idle figure reaches left of the first box
// and the gaps between the boxes included, black where no box is. Everything left and right
// of it stays as it was.
TEST_F(LedLine, TheBarSpansItsNineBoxesAtTheRightEnd)
{
    open(640, 200, 4);
    paint_bar();
    const uint32_t untouched = 0xA5A5A5A5u;
    for (int row = 189; row < 200; row++) {
        EXPECT_EQ(raw(339, row), untouched) << row;
        EXPECT_EQ(raw(340, row), pixel_of(0x000)) << row;
        EXPECT_EQ(raw(341, row), pixel_of(0x333)) << row;
        EXPECT_EQ(raw(622, row), pixel_of(0x333)) << row;
        EXPECT_EQ(raw(623, row), untouched) << row;
        for (int k = 0; k < 8; k++)
            for (int x = box_x(k) + 25; x <= box_x(k) + 30; x++)
                EXPECT_EQ(raw(x, row), pixel_of(0x000)) << "the gaps, " << k << " x " << x;
    }
    for (int x = 0; x < 640; x++)
        ASSERT_EQ(raw(x, 188), untouched) << "the row above the bar, " << x;
    EXPECT_EQ(buffer[GUARD + 200 * row_bytes], CANARY) << "nothing after the last row";
}

// The rows under the bar are not drawn again while the picture stays the same, so each
// frame's bar repaints its whole area: after a wide figure ("100%" reaches past both frame
// pixels of its box) the next frame's bar is the one painted into a fresh buffer, for every
// figure and lamp that changes between the two.
TEST_F(LedLine, EachFramesBarRepaintsItsWholeArea)
{
    const struct {
        const char *what;
        void (*wide)(ui_status_record &);
    } cases[] = {
        {"idle 100%", [](ui_status_record &u) { u.cpu_idle = 1000; }},
        {"rate 100, drives on high tracks, every lamp lit",
         [](ui_status_record &u) {
             u.frame_rate = 1000;
             u.power_led = 1;
             u.hd_led = 2;
             u.cd_led = 1;
             for (ui_drive_status &d : u.drive) {
                 d.motor = 1;
                 d.track = 88;
             }
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        open(640, 40, 4);
        std::memset(&ui_status, 0, sizeof ui_status);
        ui_status.cpu_idle = 94;
        paint_bar();
        const std::vector<uint8_t> fresh = buffer;
        std::fill(buffer.begin(), buffer.end(), CANARY);
        c.wide(ui_status);
        paint_bar();
        std::memset(&ui_status, 0, sizeof ui_status);
        ui_status.cpu_idle = 94;
        paint_bar();
        for (int row = 29; row < 40; row++)
            for (int x = 0; x < 640; x++)
                ASSERT_EQ(raw(x, row), raw_in(fresh, x, row)) << "row " << row << " x " << x;
    }
}

// 8-, 16- and 32-bit pixels, and the one-line buffer of a driver that has one.
TEST_F(LedLine, EveryPixelSizeAndTheLineBuffer)
{
    const int sizes[] = {1, 2, 4};
    for (int bytes : sizes) {
        SCOPED_TRACE(bytes);
        open(720, 100, bytes);
        ui_status.power_led = 1;
        paint_bar();
        EXPECT_EQ(raw(box_x(2), 95), pixel_of(0xC00));
        EXPECT_EQ(raw(box_x(2) - 1, 95), pixel_of(0x333));
        EXPECT_EQ(raw(box_x(2) + 24, 95), pixel_of(0x333));
        EXPECT_EQ(cell(box_x(3) + 5), picture(glyph_H, box_x(3) + 5, 3, 0x003));
        for (size_t i = 0; i < buffer.size(); i++) {
            const uint8_t *p = buffer.data() + i;
            bool in_a_row = false;
            for (int row = 89; row < 100; row++)
                in_a_row |= p >= drawing.row_starts[row] && p < drawing.row_starts[row] + 720 * bytes;
            if (!in_a_row) {
                ASSERT_EQ(buffer[i], CANARY) << "byte " << i << " outside the bar's rows";
            }
        }
    }
    // With a line buffer every row is painted there, not into the frame buffer.
    open(720, 100, 4);
    std::vector<uint8_t> line(720 * 4 + GUARD, CANARY);
    host_display.line_buffer = line.data();
    paint_led_status_line(91);
    host_display.line_buffer = nullptr;
    uint32_t v;
    std::memcpy(&v, line.data() + box_x(0) * 4, 4);
    EXPECT_EQ(v, pixel_of(0x000));
    std::memcpy(&v, line.data() + (box_x(0) - 1) * 4, 4);
    EXPECT_EQ(v, pixel_of(0x333));
    EXPECT_EQ(line[720 * 4], CANARY);
    for (uint8_t b : buffer)
        ASSERT_EQ(b, CANARY);
}

// Rows outside the bar are left alone, and a screen narrower than the bar gets only the
// part of it that lies inside its rows.
TEST_F(LedLine, NarrowScreensAndOtherRowsKeepEveryStoreInside)
{
    open(720, 100, 4);
    paint_led_status_line(88);
    paint_led_status_line(100);
    paint_led_status_line(-1);
    for (uint8_t b : buffer)
        ASSERT_EQ(b, CANARY);
    const int widths[] = {200, 20, 1};
    for (int w : widths) {
        SCOPED_TRACE(w);
        open(w, 30, 4);
        ui_status.cpu_idle = 1000;
        paint_bar();
        for (size_t i = 0; i < buffer.size(); i++) {
            const uint8_t *p = buffer.data() + i;
            bool in_a_row = false;
            for (int row = 19; row < 30; row++)
                in_a_row |= p >= drawing.row_starts[row] && p < drawing.row_starts[row] + w * 4;
            if (!in_a_row) {
                ASSERT_EQ(buffer[i], CANARY) << "byte " << i;
            }
        }
    }
    open(720, 5, 4);   // fewer rows than the bar has
    for (int row = 0; row < 5; row++)
        paint_led_status_line(row);
    EXPECT_EQ(raw(box_x(0), 4), pixel_of(0x333)) << "the bar's last row";
}

}   // namespace
