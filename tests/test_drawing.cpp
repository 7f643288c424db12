// Drawing: colour tables, the palette of 8-bit hosts, the picture geometry, planar to chunky
// decoding, the colour rules, sprite compositing, the line writers and the frame loop, drawn
// into a host frame buffer the tests own (8-bit palette, 16- and 32-bit true colour).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "custom.h"
#include "drawing.h"
#include "gfx-sdl/rtg_screen.h"
#include "gfx-sdl/sdlgfx.h"
#include "gfxutil.h"
#include "line_handler.h"
#include "linerec.h"
#include "main.h"
#include "options.h"
#include "prefs.h"
#include "support.h"

namespace {

// Four of these in a row read as 0xA5A5A5A5, the value the tests expect from an undrawn 32-bit
// pixel. On an 8-bit host 0xA5 is also a palette index (165), so those tests draw with other
// indices, such as 215 for white.
constexpr uint8_t CANARY = 0xA5;
// Bytes kept before and after the pixels. An overrun of up to 64 bytes lands in memory the buffer
// owns and shows up as a changed canary. A longer one leaves the vector.
constexpr int GUARD = 64;

// A host frame buffer with canary bytes around it.
struct host_buffer {
    // Laid out as GUARD bytes, then h rows of row_bytes, then GUARD bytes again.
    std::vector<uint8_t> bytes;
    int width = 0, height = 0, pixel_bytes = 0, row_bytes = 0;
    // The 8 spare bytes at the end of a row make the pitch differ from the visible width: 720
    // pixels of 4 bytes give 2888 and not 2880. Drawing code that steps by width instead of
    // row_bytes lands on the wrong pixels. The assign may move the storage, so pointers taken from
    // pixels() before it are stale.
    void open(int w, int h, int pb, int extra_row_bytes = 8)
    {
        width = w;
        height = h;
        pixel_bytes = pb;
        row_bytes = w * pb + extra_row_bytes;
        bytes.assign(static_cast<size_t>(row_bytes) * h + 2 * GUARD, CANARY);
    }
    uint8_t *pixels() { return bytes.data() + GUARD; }
    // Copies pixel_bytes bytes into a zeroed value, so on a little-endian machine an 8- or 16-bit
    // pixel comes back with zero upper bits. A 16-bit table entry 0x88008800 is therefore read
    // back as 0x8800. x and y are not checked, so callers must first know that the row exists.
    uint32_t pixel(int x, int y) const
    {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + GUARD + static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x) * pixel_bytes,
                    pixel_bytes);
        return v;
    }
    // One pass checks both ends: i counts up through the leading guard while the mirrored index
    // counts down through the trailing one. The spare bytes at the row ends are not looked at. The
    // buffer must have been opened, or there are no guard bytes to index.
    bool guards_intact() const
    {
        for (int i = 0; i < GUARD; i++)
            if (bytes[i] != CANARY || bytes[bytes.size() - 1 - i] != CANARY)
                return false;
        return true;
    }
};

// An allocator that hands out palette indices in order, as a host palette would.
std::vector<int> allocated_levels;
// The next index to hand out. It and allocated_levels must be reset before each palette run, or
// the indices carry on from the last run and white is no longer 215.
int next_palette_index;
// Records the request as 0xRGB, which keeps the channels apart as long as each level is 0 to 15.
// It returns 1 for each request, so the palette code is never refused a colour here.
int sequential_alloc(int r, int g, int b, uint32_t *slot)
{
    allocated_levels.push_back((r << 8) | (g << 4) | b);
    *slot = static_cast<uint32_t>(next_palette_index++);
    return 1;
}

// The host's pixel formats: 8-bit palette, 5-6-5 and 8-8-8.
void build_tables_for(int pixel_bytes)
{
    // Clearing the record and the counter first makes the result repeatable: black gets index 0
    // and white 215, numbers the 8-bit tests compare against directly.
    if (pixel_bytes == 1) {
        allocated_levels.clear();
        next_palette_index = 0;
        palette_alloc_colours(sequential_alloc);
    } else if (pixel_bytes == 2) {
        // Channel widths come first, then their shifts: red 5 bits at bit 11, green 6 at bit 5,
        // blue 5 at bit 0. The next three arguments describe alpha (bits, shift, value), and the
        // last asks for byte swapping.
        build_colour_tables(5, 6, 5, 11, 5, 0, 0, 0, 0, 0);
    } else {
        build_colour_tables(8, 8, 8, 16, 8, 0, 0, 0, 0, 0);
    }
}

// The rows, frame and clear reports of the host display.
std::vector<std::string> reports;
// What the lock_display hook returns. It lives at namespace scope, like the reports, because the
// hooks are lambdas that capture nothing. Setting it to 0 makes the next lock fail.
int lock_result = 1;

// The drawing code works on global state, so SetUp puts the globals these tests share back to
// known values and opens a 720x568 host of 32-bit pixels. Tests that need another host call
// open_host again. Cases declared with plain TEST get none of this: they set up what they use and
// restore values such as the chipset and res_shift by hand.
class Drawing : public ::testing::Test {
protected:
    host_buffer host;
    void SetUp() override
    {
        // Clearing first means that a preference the defaults leave alone is zero and not a value
        // from the test before.
        std::memset(&current_prefs, 0, sizeof current_prefs);
        prefs_set_defaults(&current_prefs, 0);
        current_prefs.chipset = 0;
        // Both preference sets start equal. Tests that change current_prefs and then run
        // end_of_frame_display copy it across again.
        pending_prefs = current_prefs;
        // The expected numbers further down rest on these three values: 27 is the first line
        // shown, 313 - 27 lines are counted as visible, and a line is 227 colour clocks long,
        // which decides where a change moved to the line above ends up.
        beam.first_display_line = 27;
        beam.lines_per_frame = 313;
        beam.cck_per_line = 227;
        drawing.frame_skip_count = 0;
        drawing.inhibit_frame = 0;
        line_records.change_set_index = 0;
        reports.clear();
        lock_result = 1;
        // Comes last because drawing_setup and drawing_reinit inside it work out the geometry from
        // the preferences and beam values set above.
        open_host(720, 568, 4);
    }
    void TearDown() override
    {
        // host_display is global while the pixels belong to the fixture, which is destroyed after
        // this. Without the reset the global would keep a pointer into freed memory.
        host_display.pixels = nullptr;
        host_display.line_buffer = host_display.driver_buffer = nullptr;
    }
    // Opens a buffer, builds the colour tables for its format and points host_display at it. It
    // also replaces the hooks, line_buffer and driver_buffer, so a test that wants its own must
    // install them after this call. The preferences that shape the geometry have to be set before
    // it.
    void open_host(int w, int h, int bytes)
    {
        host.open(w, h, bytes);
        build_tables_for(bytes);
        host_display.pixels = host.pixels();
        host_display.line_buffer = nullptr;
        host_display.driver_buffer = nullptr;
        host_display.row_bytes = host.row_bytes;
        host_display.pixel_bytes = bytes;
        host_display.width = w;
        host_display.height = h;
        // RowsAreReportedInBlocks sets this to 8 after open_host to have its rows reported in
        // groups.
        host_display.block_lines = 0;
        drawing_setup();
        // The hooks turn what the display is told into strings, so a test can compare the order
        // and the row numbers of the calls as well as the pixels.
        host_display.line_done = [](host_display_record *, int r) { reports.push_back("row " + std::to_string(r)); };
        host_display.lines_done = [](host_display_record *, int a, int b) {
            reports.push_back("rows " + std::to_string(a) + "-" + std::to_string(b));
        };
        host_display.frame_done = [](host_display_record *, int a, int b) {
            reports.push_back("frame " + std::to_string(a) + "-" + std::to_string(b));
        };
        host_display.lock_display = [](host_display_record *) { return lock_result; };
        drawing_reinit();
    }
};

// Makes a line record of these control values the one drawn, and decodes its modes.
line_playfield_record &draw_line_with(uint32_t chipset, uint16_t bplcon0, uint16_t bplcon2, uint16_t bplcon3,
                                      uint16_t bplcon4, uint8_t plane_res = 0)
{
    // Static because line_drawing.draw_record keeps its address after the function returns. Each
    // call clears and reuses the same record, so a reference from an earlier call sees the new
    // values.
    static line_playfield_record r;
    current_prefs.chipset = chipset;
    r = {};
    r.bplcon0 = bplcon0;
    r.bplcon2 = bplcon2;
    r.bplcon3 = bplcon3;
    r.bplcon4 = bplcon4;
    r.plane_res = plane_res;
    line_drawing.draw_record = &r;
    // Decoding reads the record through draw_record, so the pointer is set first. A caller that
    // changes the returned record or res_shift afterwards has to decode again, as ColourRules and
    // FivePlaneRule do.
    decode_line_modes();
    return r;
}

// ---- Colour tables --------------------------------------------------------------------------

TEST(ColourTables, FormatsAndMasks)
{
    build_colour_tables(5, 6, 5, 11, 5, 0, 0, 0, 0, 0);
    // A 16-bit pixel is stored twice in the 32-bit entry, so one 32-bit store paints two equal
    // pixels.
    EXPECT_EQ(colour_tables.colour12_pixels[0xFFF], 0xFFFFFFFFu);
    // Red level 8 widens to the byte 0x88. Its top five bits are 10001, or 17, and 17 << 11 is
    // 0x8800, which then appears in both halves.
    EXPECT_EQ(colour_tables.colour12_pixels[0x800], 0x88008800u);
    EXPECT_EQ(colour_tables.colour12_pixels[0x000], 0u);
    EXPECT_EQ(colour_tables.aga_red_pixels[0xFF] | colour_tables.aga_green_pixels[0xFF] | colour_tables.aga_blue_pixels[0xFF], 0xFFFFFFFFu);
    // Green keeps six bits: the top six of 0x80 are 32, and 32 << 5 is 0x0400.
    EXPECT_EQ(colour_tables.aga_green_pixels[0x80], 0x04000400u);
    // Byte-swapped 16-bit values keep the doubling.
    build_colour_tables(5, 6, 5, 11, 5, 0, 0, 0, 0, 1);
    // 0x8800 swapped within its 16 bits is 0x0088. The swap comes before the doubling, so both
    // halves still hold the same pixel.
    EXPECT_EQ(colour_tables.colour12_pixels[0x800], 0x00880088u);
    build_colour_tables(8, 8, 8, 16, 8, 0, 8, 24, 255, 0);
    // Each 4-bit level is repeated to fill a byte, so 1, 2, 3 become 0x11, 0x22, 0x33. The alpha
    // arguments put 255 into bits 24 to 31.
    EXPECT_EQ(colour_tables.colour12_pixels[0x123], 0xFF112233u);
    EXPECT_EQ(colour_tables.colour12_pixels[0xFFF], 0xFFFFFFFFu);
    // Each of the three channel tables carries the full alpha by itself, so a colour made by
    // combining them has it whatever its levels are, including level 0.
    for (int i : {0, 0x40, 0xFF}) {
        EXPECT_EQ(colour_tables.aga_red_pixels[i] >> 24, 0xFFu);
        EXPECT_EQ(colour_tables.aga_green_pixels[i] >> 24, 0xFFu);
        EXPECT_EQ(colour_tables.aga_blue_pixels[i] >> 24, 0xFFu);
    }
    EXPECT_EQ(host_value_24(0x123456), 0xFF123456u);
    build_colour_tables(8, 8, 8, 16, 8, 0, 0, 0, 0, 1);
    // The 32-bit swap reverses all four bytes: 0x00112233 becomes 0x33221100.
    EXPECT_EQ(colour_tables.colour12_pixels[0x123], 0x33221100u);
    // The top five bits of 0xAB are 10101, or 21, and 21 << 11 is 0xA800. With a width of 0
    // nothing of the byte is left, and with 8 bits at shift 0 it passes through unchanged.
    EXPECT_EQ(colour_byte_to_mask(0xAB, 5, 11), 0xA800u);
    EXPECT_EQ(colour_byte_to_mask(0xAB, 0, 11), 0u);
    EXPECT_EQ(colour_byte_to_mask(0xAB, 8, 0), 0xABu);
}

TEST(ColourTables, PaletteOfAnEightBitHost)
{
    allocated_levels.clear();
    next_palette_index = 0;
    palette_alloc_colours(sequential_alloc);
    // An ASSERT, because the checks below index up to entry 216 and would read past a shorter
    // list.
    ASSERT_EQ(allocated_levels.size(), 256u) << "never more than 256 host colours";
    // The 6x6x6 cube first, red outermost, then the colours farthest from it.
    EXPECT_EQ(allocated_levels[0], 0x000);
    // The cube uses the levels 0, 3, 6, 9, 12 and 15 with blue changing fastest, so the second
    // request is 0x003. Six cubed is 216, which puts the last cube colour, white, at index 215 and
    // the first extra colour at 216.
    EXPECT_EQ(allocated_levels[1], 0x003);
    EXPECT_EQ(allocated_levels[215], 0xFFF);
    EXPECT_EQ(allocated_levels[216], 0xEEE);
    // The index fills all four bytes, here 0xD7D7D7D7, so that a wide store paints several equal
    // 8-bit pixels. The loop at the end of the test checks this for the whole table.
    EXPECT_EQ(colour_tables.colour12_pixels[0xFFF], 215u * 0x01010101u);
    EXPECT_EQ(colour_tables.colour12_pixels[0xEEE], 216u * 0x01010101u);
    EXPECT_EQ(colour_tables.colour12_pixels[0x000], 0u);
    // A 24-bit colour reaches a palette host through the 12-bit table, not as black.
    EXPECT_EQ(host_value_24(0xFFFFFF), colour_tables.colour12_pixels[0xFFF]);
    // The upper nibble of each byte picks the 12-bit colour, so 0xE0E0E0 finds the entry of 0xEEE.
    EXPECT_EQ(host_value_24(0xE0E0E0), colour_tables.colour12_pixels[0xEEE]);
    for (uint32_t v : colour_tables.colour12_pixels)
        EXPECT_EQ(v, (v & 0xFF) * 0x01010101u);
}

// ---- Geometry -------------------------------------------------------------------------------

TEST_F(Drawing, DefaultGeometry)
{
    EXPECT_EQ(host_display.width, 720);
    EXPECT_EQ(host_display.height, 568);
    EXPECT_EQ(drawing.res_shift, 1u);
    // The line ends at pixel 824 and the 720 host pixels are taken from its right end, so 104
    // pixels are cut off on the left. At 4 bytes each that is 416 bytes.
    EXPECT_EQ(drawing.visible_left, 824 - 720);
    EXPECT_EQ(drawing.visible_right, 824);
    EXPECT_EQ(drawing.visible_left_bytes, 104 * 4);
    EXPECT_EQ(drawing.map_first_index, 54);
    EXPECT_EQ(drawing.max_visible_lines, 284);
    // Line doubling: index j maps to row j - 54 while it fits; all 568 rows show a line.
    for (int r = 0; r < 568; r++) {
        EXPECT_EQ(drawing.amiga_to_row[54 + r], r);
        EXPECT_EQ(drawing.row_to_amiga[r], (54 + r) / 2);
    }
    // -1 stands for an index without a host row. The two checks are just before the first mapped
    // index and just after the last.
    EXPECT_EQ(drawing.amiga_to_row[53], -1);
    EXPECT_EQ(drawing.amiga_to_row[54 + 568], -1);
    EXPECT_EQ(drawing.visible_top, 27);
    // visible_top counts raster lines, while this counts line indices, which are twice as many
    // with line doubling: 27 * 2 = 54.
    EXPECT_EQ(drawing.visible_first_line, 54);
    // This gives 572, four more than the 568 host rows. A visible index can therefore lack a row,
    // and code that looks one up must be ready for -1.
    EXPECT_EQ(drawing.visible_line_count, (313 - 27) * 2);
    // The bound is inclusive because row_starts has one entry past the last row, pointing at the
    // byte where the next row would begin.
    for (int i = 0; i <= 568; i++)
        EXPECT_EQ(drawing.row_starts[i], host.pixels() + i * host.row_bytes);
    EXPECT_EQ(display_x_to_beam_x(0), 104 + 110);
    EXPECT_EQ(display_y_to_raster_line(10), 32);
    // A row far outside the display has no line. The sum comes to -1.
    EXPECT_EQ(display_y_to_raster_line(5000), -1 + 27 - 27);
}

TEST_F(Drawing, TooManyRowsEndTheProgram)
{
    host_display.height = MAX_HOST_ROWS + 1;
    // The exit test runs the statement in a child process, so the exit does not end the test run.
    EXPECT_EXIT(setup_row_starts(), ::testing::ExitedWithCode(1), "Resolution too high, aborting");
    // The oversized height was set in this process and not in the child, so it has to be put back
    // here.
    host_display.height = 568;
}

TEST_F(Drawing, AspectCorrectionNeverSharesARow)
{
    // Set before open_host, since the row map is built inside that call.
    current_prefs.gfx_correct_aspect = 1;
    open_host(640, 400, 4);
    // s = 640 * 400 / 512 / 640 < 1: consecutive indices never keep the same row.
    int last = -2;
    // With a scale of about 0.78 there are more indices than rows, so some of them map to -1 and
    // are skipped. The start value of last, -2, cannot equal a mapped row, so the first comparison
    // passes.
    for (int j = drawing.map_first_index; j < LINE_MAP_ENTRIES; j++) {
        if (drawing.amiga_to_row[j] == -1)
            continue;
        EXPECT_NE(drawing.amiga_to_row[j], last) << j;
        EXPECT_LT(drawing.amiga_to_row[j], 400);
        last = drawing.amiga_to_row[j];
    }
    // The opposite direction must have no holes: a row with -1 here would have no line to show.
    for (int r = 0; r < 400; r++)
        EXPECT_NE(drawing.row_to_amiga[r], -1) << r;
}

TEST_F(Drawing, Centring)
{
    // With h at 1 the middle of the window is placed in the middle of the host: for 200 to 600
    // that is 400 - 720 / 2 = 40. In the last case 1500 - 360 = 1140 would leave no picture, so
    // left stops at 824 - 32 = 792.
    const struct {
        int h, v;
        int diw_min, diw_max;
        int first_bpl, last_bpl;
        int height;
        int left, top;
    } cases[] = {
        {0, 0, 200, 600, 40, 290, 568, 104, 27},
        // Simple horizontal centring of a 400-pixel window in 720 pixels.
        {1, 0, 200, 600, 40, 290, 568, 40, 27},
        // Smart centring of a narrow window.
        {2, 0, 300, 500, 40, 290, 568, 40, 27},
        // All lines fit (max_visible_lines -1): nothing to centre vertically.
        {0, 1, 200, 600, 100, 200, 1200, 104, 27},
        // 200 rows (100 lines) with bitplanes on lines 100-200: top = 100 + (100 - 100) / 2.
        {0, 1, 200, 600, 100, 200, 200, 104, 100},
        // A window wider than the line's pixels: left never negative, never past L - 32.
        {1, 0, 0, 3000, 40, 290, 568, 792, 27},
    };
    for (const auto &c : cases) {
        current_prefs.gfx_center_horizontal = c.h;
        current_prefs.gfx_center_vertical = c.v;
        open_host(720, c.height, 4);
        // Tracking follows open_host and comes before centring, which uses the extent up. Each
        // case therefore has to report its own window.
        track_diw_extent(c.diw_min, c.diw_max);
        line_records.frame_first_bitplane_line = c.first_bpl;
        line_records.frame_last_bitplane_line = c.last_bpl;
        centre_visible_window();
        EXPECT_EQ(drawing.visible_left, c.left) << c.h << " " << c.diw_min;
        EXPECT_GE(drawing.visible_left, 0);
        EXPECT_LE(drawing.visible_right, 824);
        EXPECT_EQ(drawing.visible_top, c.top) << c.v << " " << c.height;
        // Centring leaves the extent empty, with the minimum above the maximum, so the next frame
        // starts measuring afresh and does not inherit an older, wider window.
        EXPECT_EQ(drawing.diw_extent_min, 10000);
        EXPECT_EQ(drawing.diw_extent_max, 0);
    }
}

// ---- Decoding -------------------------------------------------------------------------------

TEST(Decoding, PlanarToChunkyMatchesAPerPixelReference)
{
    build_playfield_tables();
    // The fixed seed makes a failing pixel fail again on the next run.
    std::mt19937 rng(18);
    static uint32_t planes[PLANE_ROWS][PLANE_ROW_WORDS];
    for (auto &p : planes)
        for (auto &w : p)
            w = rng();
    // Zero planes is a real case: the indices must still be written, as zeros, over the 0xEE that
    // fills the buffer beforehand.
    for (int n = 0; n <= 8; n++) {
        line_drawing.line_modes.line_planes = n;
        std::memset(line_drawing.index_line_buffer, 0xEE, sizeof line_drawing.index_line_buffer);
        const int words = 50;
        bitplanes_to_indices(planes, words);
        for (int x = 0; x < words * 32; x++) {
            int expect = 0;
            // Plane k supplies bit k of the index, and the leftmost pixel is the top bit of a
            // word. Pixel 33, for example, comes from bit 30 of each plane's second word.
            for (int k = 0; k < n; k++)
                expect |= ((planes[k][x / 32] >> (31 - x % 32)) & 1) << k;
            ASSERT_EQ(line_drawing.index_line_buffer[PLAYFIELD_FIRST_PIXEL + x], expect) << n << " planes, pixel " << x;
        }
        // The byte before the first pixel must keep its fill value as well, so the decoder may not
        // round its start down.
        EXPECT_EQ(line_drawing.index_line_buffer[PLAYFIELD_FIRST_PIXEL - 1], 0xEE);
        EXPECT_EQ(line_drawing.index_line_buffer[PLAYFIELD_FIRST_PIXEL + words * 32], 0xEE) << "nothing past the line's words";
    }
}

TEST(Decoding, DualPlayfieldTables)
{
    build_playfield_tables();
    // pf1 0, pf2 3 (planes 2 and 4): index 11 with playfield 1 priority.
    EXPECT_EQ(line_tables.dpf_index_pf1pri[0x0A], 11);
    // pf1 5 (planes 1, 5), pf2 3 (planes 2, 4).
    const uint8_t both = 0x01 | 0x10 | 0x02 | 0x08;
    // The byte is 0x1B, with playfield 1 at 5 and playfield 2 at 3. The playfield with priority
    // decides: 3 + 8 = 11 in one table, plain 5 in the other.
    EXPECT_EQ(line_tables.dpf_index_pf2pri[both], 11);
    EXPECT_EQ(line_tables.dpf_index_pf1pri[both], 5);
    // Bit 7 marks a sprite pixel. The rest of the byte, 0x13, is its colour register, and both
    // tables pass it through whichever playfield has priority.
    EXPECT_EQ(line_tables.dpf_index_pf1pri[0x93], 0x13);
    EXPECT_EQ(line_tables.dpf_index_pf2pri[0x93], 0x13);
    // The owner is 1 or 2 for the playfield that shows and 0 where both are transparent.
    EXPECT_EQ(line_tables.dpf_owner_pf1pri[both], 1);
    EXPECT_EQ(line_tables.dpf_owner_pf2pri[both], 2);
    EXPECT_EQ(line_tables.dpf_owner_pf1pri[0], 0);
    // This table holds the bare value 3 without the 8 added, unlike dpf_index_pf2pri.
    EXPECT_EQ(line_tables.dpf_value_pf2pri[both], 3);
}

TEST(Decoding, HamAndLineModes)
{
    // With six planes the top two bits say what a byte does and the low four hold the data. 0x2F
    // sets red to F, 0x1A sets blue to A and 0x35 sets green to 5, which builds up 0xF00, 0xF0A,
    // 0xF5A. In HAM8 the data is six bits wide and the low two bits of the channel survive: blue
    // 0x33 changed by 0xFD becomes 0xFC | 3 = 0xFF.
    const struct {
        uint32_t chipset;
        int planes;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> colours;
    } cases[] = {
        {0, 6, {0x2F, 0x1A, 0x35}, {0xF00, 0xF0A, 0xF5A}},
        {0, 6, {0x01, 0x1F, 0x00}, {0x345, 0x34F, 0x000}},
        {CHIPSET_AGA, 6, {0x2F, 0x1A, 0x35}, {0xF00000, 0xF000A0, 0xF050A0}},
        // HAM8: control in the two low bits; 0x04 is register 1.
        {CHIPSET_AGA, 8, {0x04, 0xFD, 0xFE, 0xFF}, {0x112233, 0x1122FF, 0xFD22FF, 0xFDFEFF}},
        // Without HAM's plane counts the bytes are registers.
        {0, 5, {0x01, 0x02}, {0x345, 0x0F0}},
    };
    for (const auto &c : cases) {
        current_prefs.chipset = c.chipset;
        std::memset(&line_drawing.draw_colours, 0, sizeof line_drawing.draw_colours);
        line_drawing.draw_colours.ecs_colors[1] = 0x345;
        line_drawing.draw_colours.ecs_colors[2] = 0x0F0;
        line_drawing.draw_colours.aga_colors[1] = 0x112233;
        static line_playfield_record r;
        r = {};
        // The record needs a playfield start, because -1 in this field marks a border line.
        r.plfleft = 0x38;
        r.plane_count = static_cast<uint8_t>(c.planes);
        r.line_flags = LINE_USES_HAM | LINE_STARTS_IN_HAM;
        line_drawing.draw_record = &r;
        // A lores line on a lores host has one byte per host pixel, so the span 0 to n below
        // decodes exactly the n bytes of the case.
        drawing.res_shift = 0;
        decode_line_modes();
        line_drawing.pixel_offset = 1000;
        for (size_t i = 0; i < c.bytes.size(); i++)
            line_drawing.index_line_buffer[1000 + i] = c.bytes[i];
        // Priming comes before the decoding, which builds on the colour held so far. Register 0 is
        // black in these cases, so the first byte, 0x2F, yields 0xF00 with nothing in the other
        // channels.
        ham_prime_line_start();
        ham_decode_line(0, static_cast<int>(c.bytes.size()));
        for (size_t i = 0; i < c.colours.size(); i++)
            EXPECT_EQ(line_drawing.ham_colour_line[1000 + i], c.colours[i]) << c.chipset << " planes " << c.planes << " pixel " << i;
    }
    // The plain tests share this global, and a later one that assumes the 12-bit chipset would
    // otherwise run as AGA.
    current_prefs.chipset = 0;
}

TEST(Decoding, LineModesFromTheControlRegisters)
{
    // In the priority mask each 16-bit half holds two bits per sprite, and priority p clears the
    // low 4 * p of them. Priority 2 for both playfields gives 0xFF00 twice, so sprite pairs 2 and
    // 3 stay behind. Priority 0 clears nothing. Priority 7 asks for 28 bits, more than a half
    // holds, and leaves the mask empty.
    const struct {
        uint32_t chipset;
        uint16_t bplcon0, bplcon2, bplcon3, bplcon4;
        int ehb, dual, pf2pri, border_blank, border_sprites, bplam;
        uint32_t pri_mask;
    } cases[] = {
        {0, 0x6000, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0xFFFFFFFFu},
        {0, 0x6800, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu},   // HAM is not EHB
        {CHIPSET_AGA, 0x6000, 0x0200, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu},   // KILLEHB
        {CHIPSET_AGA, 0x6000, 0, 0, 0x3300, 1, 0, 0, 0, 0, 0x33, 0xFFFFFFFFu},
        {0, 0x0400, 0x0040 | 0x0012, 0, 0, 0, 1, 1, 0, 0, 0, 0xFF00FF00u},
        {CHIPSET_ECS_DENISE, 0x0001, 0, 0x0020, 0, 0, 0, 0, 1, 0, 0, 0xFFFFFFFFu},
        {CHIPSET_AGA, 0x0001, 0, 0x0002, 0, 0, 0, 0, 0, 1, 0, 0xFFFFFFFFu},
        // Priority 7 of both playfields: shifts stay below 32.
        {0, 0, 0x003F, 0, 0, 0, 0, 0, 0, 0, 0, 0x00000000u},
    };
    for (const auto &c : cases) {
        draw_line_with(c.chipset, c.bplcon0, c.bplcon2, c.bplcon3, c.bplcon4);
        EXPECT_EQ(line_drawing.line_modes.line_ehb, c.ehb) << std::hex << c.bplcon0;
        EXPECT_EQ(line_drawing.line_modes.line_dual, c.dual);
        EXPECT_EQ(line_drawing.line_modes.line_pf2pri, c.pf2pri);
        EXPECT_EQ(line_drawing.line_modes.border_blank, c.border_blank);
        EXPECT_EQ(line_drawing.line_modes.border_sprites, c.border_sprites);
        EXPECT_EQ(line_drawing.line_modes.line_bplam, c.bplam);
        EXPECT_EQ(line_drawing.line_modes.sprite_pri_mask, c.pri_mask) << std::hex << c.bplcon2;
    }
    current_prefs.chipset = 0;
}

TEST(Decoding, RepeatedSnapshotLoadsCopyNothing)
{
    static colour_snapshot_record snaps[2];
    snaps[0].host_colors[0] = 0x11;
    snaps[0].ecs_colors[0] = 0x123;
    current_prefs.chipset = 0;
    // Without this an earlier test that loaded index 0 could make the first load below look like a
    // repeat, and nothing would be copied.
    forget_colour_snapshot();
    load_colour_snapshot(snaps, 0, 0);
    EXPECT_EQ(line_drawing.draw_colours.host_colors[0], 0x11u);
    // Both values are markers that differ from the snapshot. If the repeated load did copy, 0x11
    // would come back in place of 0x99.
    line_drawing.draw_colours.host_colors[0] = 0x99;
    line_drawing.draw_colours.ecs_colors[0] = 0;
    load_colour_snapshot(snaps, 0, 0);
    EXPECT_EQ(line_drawing.draw_colours.host_colors[0], 0x99u) << "the same snapshot again copies nothing";
    // The last argument asks for the register values too, so an equal index alone must not be
    // enough to skip the copy.
    load_colour_snapshot(snaps, 0, 1);
    EXPECT_EQ(line_drawing.draw_colours.ecs_colors[0], 0x123) << "a full load after a partial one";
}

// ---- Sprites --------------------------------------------------------------------------------

struct sprite_case {
    uint32_t chipset;
    uint16_t bplcon0, bplcon2, bplcon4;
    uint8_t plane_res;
    uint8_t background;
    // Two bits per sprite with sprite 0 lowest: 0x0041 is colour 1 of sprite 0 together with
    // colour 1 of sprite 3.
    uint16_t pixel;
    // The marks that say which pairs are attached at this pixel. 0x04 attaches pair 1, while 0x01
    // belongs to another pair.
    uint8_t attach;
    // The flag of the whole span. It does not attach anything by itself: the pixel's mark has to
    // name the pair as well.
    int attached;
    int expect;   // the index byte (or override byte) afterwards
    bool override_line;
};

TEST(Sprites, PriorityPairsAndColours)
{
    build_sprite_priority_tables();
    build_playfield_tables();
    // On the 12-bit chipsets the index is 16 + 4 * pair + value, so sprite 4 with value 3 gives 16
    // + 8 + 3 = 27. Within a pair the even sprite goes first: 0x00B0 holds 3 for sprite 2 and 2
    // for sprite 3, which shows 16 + 4 + 3 = 23. When the pair is attached, the same bits form one
    // number, 11, and give 27.
    const sprite_case cases[] = {
        // Sprites 0 and 3 both set: pair 0 wins, sprite 0's bits give index 17.
        {0, 0, 0, 0, 0, 0, 0x0041, 0, 0, 17, false},
        // Sprite 4 = 3: pair 2, index 27.
        {0, 0, 0, 0, 0, 0, 0x0300, 0, 0, 27, false},
        // Playfield-2 priority 2: pairs 2-3 hidden over the playfield, shown over colour 0.
        {0, 0, 0x0010, 0, 0, 5, 0x0300, 0, 0, 5, false},
        {0, 0, 0x0010, 0, 0, 5, 0x3000, 0, 0, 5, false},
        {0, 0, 0x0010, 0, 0, 5, 0x0030, 0, 0, 23, false},
        {0, 0, 0x0010, 0, 0, 5, 0x0001, 0, 0, 17, false},
        {0, 0, 0x0010, 0, 0, 0, 0x0300, 0, 0, 27, false},
        {0, 0, 0x0010, 0, 0, 0, 0xC000, 0, 0, 31, false},
        // Attached pair 1 with bits 0b1011: 16 + 11.
        {0, 0, 0, 0, 0, 0, 0x00B0, 0x04, 1, 27, false},
        // An attachment mark of another pair does not attach this one.
        {0, 0, 0, 0, 0, 0, 0x00B0, 0x01, 1, 23, false},
        // Dual playfield on the 12-bit chipsets: 0x80 + the index.
        {0, 0x0400, 0, 0, 0, 0, 0x0001, 0, 0, 0x80 + 17, false},
        // AGA banks of BPLCON4 0x0031: odd sprite bits 2 give 0x12, even bits 1 give 0x31.
        {CHIPSET_AGA, 0, 0, 0x0031, 1, 0, 0x0008, 0, 0, 0x12, false},
        {CHIPSET_AGA, 0, 0, 0x0031, 1, 0, 0x0001, 0, 0, 0x31, false},
        // AGA keeps BPLAM off sprites: stored XORed, the writer's XOR restores it.
        {CHIPSET_AGA, 0, 0, 0x4411, 1, 0, 0x0001, 0, 0, 0x11 ^ 0x44, false},
        // AGA dual playfield: the sprite colour goes to the override line.
        {CHIPSET_AGA, 0x0400, 0, 0x0011, 1, 0, 0x0001, 0, 0, 0x11, true},
    };
    for (const auto &c : cases) {
        draw_line_with(c.chipset, c.bplcon0, c.bplcon2, 0, c.bplcon4, c.plane_res);
        line_drawing.pixel_offset = 1760;
        // The background fills the whole buffer, so it is both the playfield under the sprite,
        // which decides the priority cases, and the value expected in the pixel next to it.
        std::memset(line_drawing.index_line_buffer, c.background, sizeof line_drawing.index_line_buffer);
        std::memset(line_drawing.sprite_override_line, 0, sizeof line_drawing.sprite_override_line);
        static uint16_t pixels[4];
        static uint8_t marks[4];
        pixels[0] = c.pixel;
        marks[0] = c.attach;
        // The sprite position that falls on pixel_offset. AGA positions are twice as fine, so the
        // same place has twice the number. The span below covers one position and should change
        // the byte at 1760 + 10.
        int base = c.chipset ? 110 : 55;
        sprite_span e = {static_cast<uint16_t>(base + 10), static_cast<uint16_t>(base + 11), 0, c.attached};
        sprite_compositor(e, pixels, marks);
        int got = c.override_line ? line_drawing.sprite_override_line[1770] : line_drawing.index_line_buffer[1770];
        EXPECT_EQ(got, c.expect) << std::hex << "pixel " << c.pixel << " chipset " << c.chipset;
        // The span's end is exclusive, so the next pixel must keep the background.
        EXPECT_EQ(line_drawing.index_line_buffer[1771], c.background);
    }
    current_prefs.chipset = 0;
}

TEST(Sprites, HiresAndFarPositionsStayInTheLineBuffer)
{
    build_sprite_priority_tables();
    const struct {
        uint32_t chipset;
        uint8_t plane_res;
        // How many line pixels one sprite position fills. Positions are lores steps on the 12-bit
        // chipsets and hires steps on AGA, so one plane resolution above that step covers two
        // pixels.
        int covered;
    } cases[] = {{0, 1, 2}, {0, 0, 1}, {CHIPSET_AGA, 2, 2}, {CHIPSET_AGA, 1, 1}};
    for (const auto &c : cases) {
        current_prefs.chipset = c.chipset;
        static line_playfield_record r;
        r = {};
        r.plane_res = c.plane_res;
        line_drawing.draw_record = &r;
        decode_line_modes();
        line_drawing.pixel_offset = 1760;
        std::memset(line_drawing.index_line_buffer, 0, sizeof line_drawing.index_line_buffer);
        // Long enough for the far span below, which reads about 2200 entries. Each entry is colour
        // 1 of sprite 0, so there is no transparent position that could hide a missing write.
        static std::vector<uint16_t> pixels(4000, 0x0001);
        static std::vector<uint8_t> marks(4000, 0);
        int base = c.chipset ? 110 : 55;
        sprite_span near = {static_cast<uint16_t>(base + 4), static_cast<uint16_t>(base + 5), 0, 0};
        sprite_compositor(near, pixels.data(), marks.data());
        // Position base + 4 lies four pixels in, or eight where a position covers two pixels.
        int p = c.covered == 2 ? 1760 + 8 : 1760 + 4;
        for (int j = 0; j < c.covered; j++)
            EXPECT_NE(line_drawing.index_line_buffer[p + j], 0) << c.chipset << " res " << int(c.plane_res);
        EXPECT_EQ(line_drawing.index_line_buffer[p + c.covered], 0);
        // Positions far to the right reach past the buffer: clipped (the sanitizers watch).
        sprite_span far = {static_cast<uint16_t>(base + 800), static_cast<uint16_t>(base + 3000), 0, 0};
        sprite_compositor(far, pixels.data(), marks.data());
        // The last byte must be filled: clipping has to shorten the span to the buffer and not
        // drop it.
        EXPECT_NE(line_drawing.index_line_buffer[INDEX_LINE_BYTES - 1], 0);
    }
    current_prefs.chipset = 0;
}

// ---- Line writers ---------------------------------------------------------------------------

// The colour a writer must give the byte at buffer position src, computed pixel by pixel
// from the bit fields.
uint32_t reference_colour(bool aga, int rule, int src, const std::vector<uint8_t> &overrides)
{
    // rule is 0 for plain indices, 1 for dual playfield, 2 for extra half-brite and 3 for HAM. The
    // colour is derived from the bits without the lookup tables the writers use for indices, so a
    // wrong dual playfield table cannot hide by being wrong on both sides.
    const line_mode_state &m = line_drawing.line_modes;
    uint32_t i = line_drawing.index_line_buffer[src];
    // Gathers bits first, first + 2, first + 4 and first + 6 into one value. The byte 0x1B gives 5
    // from the even bits (playfield 1) and 3 from the odd bits (playfield 2).
    auto field = [](uint32_t b, int first) {
        int v = 0;
        for (int k = 0; k < 4; k++)
            v |= ((b >> (first + 2 * k)) & 1) << k;
        return v;
    };
    int pf1 = field(i, 0), pf2 = field(i, 1);
    // HAM lines are handled first because their colours are already decoded into ham_colour_line.
    // The index byte plays no part in them.
    if (rule == 3) {
        uint32_t v = line_drawing.ham_colour_line[src];
        if (!aga)
            return colour_tables.colour12_pixels[v & 0xFFF];
        return host_value_24(v);
    }
    if (!aga) {
        if (rule == 1) {
            // A byte of 128 or more is a sprite pixel and wins over both playfields: 0x93 gives
            // register 0x13. Otherwise the playfield with priority shows where it is not 0, and
            // the other one shows through where it is.
            int idx = i >= 128 ? static_cast<int>(i - 128) : m.line_pf2pri ? (pf2 ? pf2 + 8 : pf1) : (pf1 ? pf1 : pf2 ? pf2 + 8 : 0);
            return line_drawing.draw_colours.host_colors[idx];
        }
        // Index 33 means register 1 at half brightness. The nibbles are halved separately so that
        // no bit moves into the neighbouring channel: 0x8A4 becomes 0x452.
        if (rule == 2 && i >= 32) {
            uint32_t reg = line_drawing.draw_colours.ecs_colors[i - 32];
            uint32_t half = (((reg >> 8) & 0xF) >> 1) << 8 | (((reg >> 4) & 0xF) >> 1) << 4 | ((reg & 0xF) >> 1);
            return colour_tables.colour12_pixels[half];
        }
        return line_drawing.draw_colours.host_colors[i];
    }
    uint32_t bplam = static_cast<uint32_t>(m.line_bplam);
    if (rule == 1) {
        // On AGA the sprites of a dual playfield line come from the override line. A byte other
        // than 0 is used as the register directly, without the XOR that playfield pixels get.
        if (overrides[src] != 0)
            return line_drawing.draw_colours.host_colors[overrides[src]];
        bool pf2_wins = m.line_pf2pri ? pf2 != 0 : (pf1 == 0 && pf2 != 0);
        // The offset is added to a playfield 2 pixel that shows, and the XOR follows the addition.
        // Where both playfields are 0, v stays 0 and just the XOR applies.
        uint32_t v = pf2_wins ? pf2 + pf2_offsets[m.line_pf2of] : pf1;
        return line_drawing.draw_colours.host_colors[(v ^ bplam) & 0xFF];
    }
    // The XOR comes before the half-brite test, so it can move a byte into or out of the range 32
    // to 63: index 1 with a BPLAM of 0x20 becomes 33 and shows register 1 at half brightness.
    uint32_t j = i ^ bplam;
    if (rule == 2 && j >= 32 && j < 64) {
        uint32_t reg = line_drawing.draw_colours.aga_colors[j - 32];
        // Each channel keeps its upper seven bits, so 0xFF8040 becomes 0x7F4020 and no bit crosses
        // into the next byte.
        uint32_t half = ((reg >> 17) & 0x7F) << 16 | ((reg >> 9) & 0x7F) << 8 | ((reg >> 1) & 0x7F);
        return host_value_24(half);
    }
    return line_drawing.draw_colours.host_colors[j & 0xFF];
}

TEST(LineWriters, EveryWriterMatchesAPerPixelReference)
{
    build_playfield_tables();
    std::mt19937 rng(1805);
    static line_playfield_record r;
    for (int aga = 0; aga <= 1; aga++)
        for (int bytes : {1, 2, 4})
            for (int bplres = 0; bplres <= 2; bplres++)
                for (int shift = 0; shift <= 1; shift++)
                    for (int rule = 0; rule < 4; rule++) {
                        current_prefs.chipset = aga ? CHIPSET_AGA : 0;
                        // The tables must exist before the colours below are chosen, because
                        // host_colors is filled from them in this host's format.
                        build_tables_for(bytes);
                        host_display.pixel_bytes = bytes;
                        r = {};
                        r.plane_res = static_cast<uint8_t>(bplres);
                        r.plane_count = 6;
                        // 0x6400 is six planes with dual playfield, and 0x6000 is six planes
                        // without it, which means half-brite. Plain and HAM lines leave the
                        // register at 0 and get their rule from the flags alone.
                        r.bplcon0 = rule == 1 ? 0x6400 : rule == 2 ? 0x6000 : 0;
                        r.bplcon2 = (rng() & 1) ? 0x0040 : 0;
                        r.bplcon3 = static_cast<uint16_t>((rng() & 7) << 10);
                        r.bplcon4 = aga ? static_cast<uint16_t>((rng() & 0xFF) << 8) : 0;
                        r.line_flags = rule == 3 ? LINE_USES_HAM : 0;
                        line_drawing.draw_record = &r;
                        drawing.res_shift = static_cast<uint32_t>(shift);
                        // Runs after the record and res_shift are complete, since res_diff and the
                        // colour rule come from both.
                        decode_line_modes();
                        // Bytes of 12-bit dual playfield lines include sprite-marked ones.
                        for (auto &b : line_drawing.index_line_buffer)
                            b = static_cast<uint8_t>(rng() & ((aga || rule == 1) ? 0xFF : 0x3F));
                        for (auto &v : line_drawing.ham_colour_line)
                            v = rng() & (aga ? 0xFFFFFF : 0xFFF);
                        std::vector<uint8_t> overrides(INDEX_LINE_BYTES);
                        // About one byte in four carries a sprite, so a span contains both sprite
                        // and playfield pixels.
                        for (auto &o : overrides)
                            o = (rng() % 4 == 0) ? static_cast<uint8_t>(rng()) : 0;
                        std::memcpy(line_drawing.sprite_override_line, overrides.data(), INDEX_LINE_BYTES);
                        // There are 32 such registers, which fits the 12-bit half-brite lines:
                        // their random bytes stay below 64, so index - 32 is at most 31.
                        for (int k = 0; k < 32; k++)
                            line_drawing.draw_colours.ecs_colors[k] = static_cast<uint16_t>(rng() & 0xFFF);
                        for (int k = 0; k < 256; k++) {
                            line_drawing.draw_colours.aga_colors[k] = rng() & 0xFFFFFF;
                            line_drawing.draw_colours.host_colors[k] = aga ? host_value_24(line_drawing.draw_colours.aga_colors[k])
                                                              : colour_tables.colour12_pixels[rng() & 0xFFF];
                        }
                        line_drawing.pixel_offset = 1000;
                        // Spans of every parity, each into a fresh row with canaries.
                        for (int start : {0, 1, 7, 10})
                            for (int n : {0, 1, 2, 5, 8, 33}) {
                                std::vector<uint8_t> row(static_cast<size_t>(100 * bytes) + 2 * GUARD, CANARY);
                                // The target is the address of host x 0 and not of the span, so
                                // the writer itself has to add start.
                                line_drawing.line_target = row.data() + GUARD;
                                // Copied again for each span because the writer clears the
                                // override bytes it uses. The reference reads the untouched
                                // vector.
                                std::memcpy(line_drawing.sprite_override_line, overrides.data(), INDEX_LINE_BYTES);
                                write_index_line(start, start + n);
                                std::string what = "aga " + std::to_string(aga) + " bytes " + std::to_string(bytes) +
                                                   " res_diff " + std::to_string(line_drawing.line_modes.res_diff) + " rule " +
                                                   std::to_string(rule) + " span " + std::to_string(start) + "+" +
                                                   std::to_string(n);
                                // A separate case for 4 bytes, since shifting a 32-bit value by 32
                                // is undefined.
                                const uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
                                for (int x = 0; x < 100; x++) {
                                    uint32_t got = 0;
                                    std::memcpy(&got, row.data() + GUARD + x * bytes, bytes);
                                    uint32_t expect = 0xA5A5A5A5u & mask;
                                    if (x >= start && x < start + n) {
                                        int d = line_drawing.line_modes.res_diff;
                                        // A positive res_diff repeats source pixels and a negative
                                        // one skips them. With 1, host pixel 7 shows source 3.
                                        // With -2, host pixel 3 shows source 12.
                                        int src = line_drawing.pixel_offset + (d >= 0 ? x >> d : x * (1 << -d));
                                        expect = reference_colour(aga, rule, src, overrides) & mask;
                                    }
                                    ASSERT_EQ(got, expect) << what << " x " << x;
                                }
                                for (int g = 0; g < GUARD; g++) {
                                    ASSERT_EQ(row[g], CANARY) << what;
                                    ASSERT_EQ(row[row.size() - 1 - g], CANARY) << what;
                                }
                                if (n > 0 && aga && rule == 1) {
                                    int d = line_drawing.line_modes.res_diff;
                                    // The source byte of the span's first pixel, found the same
                                    // way as above. If it stayed set, an old sprite pixel could
                                    // appear in a line drawn later.
                                    int src = line_drawing.pixel_offset + (d >= 0 ? start >> d : start << -d);
                                    EXPECT_EQ(line_drawing.sprite_override_line[src], 0) << "a used override byte is cleared";
                                }
                            }
                    }
    // Puts back the values the plain tests after this one start from, since no fixture resets
    // them.
    current_prefs.chipset = 0;
    drawing.res_shift = 1;
}

TEST(LineWriters, ColourRules)
{
    build_playfield_tables();
    build_tables_for(4);
    host_display.pixel_bytes = 4;
    // Some results worked out: dual byte 0x0A is playfield 2 with value 3, so register 11 and
    // 0x10B. AGA byte 1 with a BPLAM of 0x33 is register 0x32. With offset 8, the byte 0x02 is
    // value 1 of playfield 2 and shows register 9.
    const struct {
        const char *what;
        uint32_t chipset;
        uint16_t bplcon0, bplcon2, bplcon3, bplcon4;
        bool ham;
        uint8_t byte, override_byte;
        uint32_t ham_value;
        uint32_t expect;   // the colour shown, 12-bit or 24-bit
    } cases[] = {
        {"plain", 0, 0x5000, 0, 0, 0, false, 5, 0, 0, 0x105},
        {"EHB base colour", 0, 0x6000, 0, 0, 0, false, 31, 0, 0, 0x11F},
        {"EHB half of register 1", 0, 0x6000, 0, 0, 0, false, 33, 0, 0, 0x8A4 >> 1 & 0x777},
        {"dual, pf2 alone", 0, 0x4400, 0, 0, 0, false, 0x0A, 0, 0, 0x10B},
        {"dual, pf2 priority", 0, 0x4400, 0x0040, 0, 0, false, 0x1B, 0, 0, 0x10B},
        {"dual, pf1 priority", 0, 0x4400, 0, 0, 0, false, 0x1B, 0, 0, 0x105},
        {"dual, sprite mark", 0, 0x4400, 0, 0, 0, false, 0x93, 0, 0, 0x113},
        {"HAM", 0, 0x6800, 0, 0, 0, true, 0, 0, 0xF5A, 0xF5A},
        {"AGA plain, BPLAM", CHIPSET_AGA, 0x1000, 0, 0, 0x3300, false, 1, 0, 0, 0x323232},
        {"AGA EHB", CHIPSET_AGA, 0x6000, 0, 0, 0, false, 32, 0, 0, 0x7F4020},
        {"AGA EHB killed", CHIPSET_AGA, 0x6000, 0x0200, 0, 0, false, 32, 0, 0, 0x202020},
        {"AGA dual, pf2 offset 8", CHIPSET_AGA, 0x4400, 0, 3 << 10, 0, false, 0x02, 0, 0, 0x090909},
        {"AGA dual, sprite", CHIPSET_AGA, 0x4400, 0, 3 << 10, 0, false, 0x02, 0x15, 0, 0x151515},
        {"AGA HAM", CHIPSET_AGA, 0x6800, 0, 0, 0, true, 0, 0, 0x123456, 0x123456},
    };
    for (const auto &c : cases) {
        line_playfield_record &r = draw_line_with(c.chipset, c.bplcon0, c.bplcon2, c.bplcon3, c.bplcon4);
        // The helper cleared the flags and decoded the line without HAM, so the flag is set here
        // and the modes are decoded a second time.
        r.line_flags = c.ham ? LINE_USES_HAM : 0;
        drawing.res_shift = 0;
        decode_line_modes();
        // Register i is colour 0x1ii (12-bit) or 0xiiiiii (AGA); register 1 is 0x8A4 and
        // 0xFF8040 for the half-brite cases.
        for (int i = 0; i < 256; i++) {
            uint32_t colour = c.chipset ? static_cast<uint32_t>(i) * 0x010101u : 0x100u + (i & 0xFF);
            if (c.chipset) {
                line_drawing.draw_colours.aga_colors[i] = colour;
                line_drawing.draw_colours.host_colors[i] = host_value_24(colour);
            } else {
                line_drawing.draw_colours.host_colors[i] = colour_tables.colour12_pixels[colour & 0xFFF];
                if (i < 32)
                    line_drawing.draw_colours.ecs_colors[i] = static_cast<uint16_t>(colour & 0xFFF);
            }
        }
        // Half-brite byte 33 refers to this register, 33 - 32 = 1, and shows 0x452. The host
        // colour of index 1 is left as it was, because the half is made from the register value.
        line_drawing.draw_colours.ecs_colors[1] = 0x8A4;
        // The AGA half-brite case uses byte 32, which refers to register 0 and shows 0x7F4020.
        // With half-brite switched off the same byte is plain register 32, or 0x202020.
        line_drawing.draw_colours.aga_colors[0] = 0xFF8040;
        line_drawing.pixel_offset = 500;
        line_drawing.index_line_buffer[500] = c.byte;
        line_drawing.sprite_override_line[500] = c.override_byte;
        line_drawing.ham_colour_line[500] = c.ham_value;
        uint32_t out = 0;
        // A single 32-bit variable serves as the host row, which is enough because the span is one
        // pixel and the tables were built for 4 bytes.
        line_drawing.line_target = reinterpret_cast<uint8_t *>(&out);
        write_index_line(0, 1);
        uint32_t expect = c.chipset ? host_value_24(c.expect) : colour_tables.colour12_pixels[c.expect & 0xFFF];
        EXPECT_EQ(out, expect) << c.what;
    }
    current_prefs.chipset = 0;
    drawing.res_shift = 1;
}

TEST(LineWriters, SourcePositionFollowsTheSpanStart)
{
    // A lores playfield on a hires host split at an odd pixel: the second span continues
    // with the same source pixel, nothing slips.
    current_prefs.chipset = 0;
    build_tables_for(4);
    host_display.pixel_bytes = 4;
    static line_playfield_record r;
    r = {};
    line_drawing.draw_record = &r;
    drawing.res_shift = 1;
    decode_line_modes();
    for (int k = 0; k < 32; k++)
        line_drawing.draw_colours.host_colors[k] = 0x1000u + k;
    line_drawing.pixel_offset = 100;
    for (int i = 0; i < 20; i++)
        line_drawing.index_line_buffer[100 + i] = static_cast<uint8_t>(i);
    uint32_t row[20];
    line_drawing.line_target = reinterpret_cast<uint8_t *>(row);
    write_index_line(0, 3);
    // The last pixel of the span, x 2, came from byte 101, and the position is left one past it.
    EXPECT_EQ(line_drawing.src_pixel, 102);
    // x 3 still belongs to byte 101, so the writer has to work out its source from the start of
    // the span. Going on from src_pixel, which is 102, would shift the rest of the line by one
    // source pixel.
    write_index_line(3, 10);
    EXPECT_EQ(line_drawing.src_pixel, 105);
    for (int x = 0; x < 10; x++)
        EXPECT_EQ(row[x], 0x1000u + x / 2) << x;
    // A span with start >= end writes nothing and leaves the position.
    line_drawing.src_pixel = 77;
    // 77 is a marker no real span here would leave, so an empty span that touched the position
    // would be noticed.
    write_index_line(5, 5);
    EXPECT_EQ(line_drawing.src_pixel, 77);
    // Superhires on a lores host takes every fourth pixel.
    r.plane_res = 2;
    drawing.res_shift = 0;
    decode_line_modes();
    write_index_line(0, 4);
    // plane_res 2 on a host with res_shift 0 gives a res_diff of -2, so host pixel x reads byte 4
    // * x.
    for (int x = 0; x < 4; x++)
        EXPECT_EQ(row[x], 0x1000u + 4 * x) << x;
    drawing.res_shift = 1;
}

TEST(LineWriters, BorderFills)
{
    for (int bytes : {1, 2, 4}) {
        for (int blank = 0; blank <= 1; blank++) {
            host_display.pixel_bytes = bytes;
            // Set directly and not through a decoded record, so the fill is tested apart from the
            // rule that enables a blank border.
            line_drawing.line_modes.border_blank = blank;
            // The 8- and 16-bit values repeat their pixel across the word, as the colour tables
            // do, so the fill may store whole words.
            line_drawing.draw_colours.host_colors[0] = bytes == 1 ? 0x07070707u : bytes == 2 ? 0x12341234u : 0x00ABCDEFu;
            // Odd starts and short lengths make the fill begin and end between word boundaries,
            // including spans too short to hold a whole word.
            for (int start : {0, 1, 3})
                for (int n : {0, 1, 4, 5, 9}) {
                    std::vector<uint8_t> row(static_cast<size_t>(32 * bytes), CANARY);
                    line_drawing.line_target = row.data();
                    fill_border_span(start, start + n);
                    for (int x = 0; x < 32; x++) {
                        uint32_t got = 0;
                        std::memcpy(&got, row.data() + x * bytes, bytes);
                        uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
                        uint32_t canary = 0xA5A5A5A5u & mask;
                        // A blank border is 0 and ignores colour 0 altogether.
                        uint32_t expect = (x >= start && x < start + n) ? (blank ? 0 : line_drawing.draw_colours.host_colors[0] & mask)
                                                                        : canary;
                        ASSERT_EQ(got, expect) << bytes << " bytes, blank " << blank << " x " << x;
                    }
                }
        }
    }
    line_drawing.line_modes.border_blank = 0;
}

// ---- Frame drawing --------------------------------------------------------------------------

TEST_F(Drawing, LineStates)
{
    // A doubled line also decides the index after it, and an interlaced or scan-line one may
    // decide a neighbour too. An unchanged doubled line marks a stale second row as done, but one
    // that is still undecided gets LINE_AS_BEFORE. A long-field line blackens a stale row below it
    // and leaves a finished one alone, while a short-field line blackens an undecided row above
    // it.
    const struct {
        int kind;
        int changed;
        uint8_t before_prev, before_next;
        uint8_t prev, self, next;
    } cases[] = {
        {LINE_KIND_SINGLE, 1, LINE_UNDECIDED, LINE_UNDECIDED, LINE_UNDECIDED, LINE_DRAW, LINE_UNDECIDED},
        {LINE_KIND_SINGLE, 0, LINE_UNDECIDED, LINE_UNDECIDED, LINE_UNDECIDED, LINE_DONE, LINE_UNDECIDED},
        {LINE_KIND_DOUBLED, 1, LINE_UNDECIDED, LINE_STALE, LINE_UNDECIDED, LINE_DRAW_DOUBLED, LINE_AS_BEFORE},
        {LINE_KIND_DOUBLED, 0, LINE_UNDECIDED, LINE_STALE, LINE_UNDECIDED, LINE_DONE, LINE_DONE_AS_BEFORE},
        {LINE_KIND_DOUBLED, 0, LINE_UNDECIDED, LINE_UNDECIDED, LINE_UNDECIDED, LINE_DONE, LINE_AS_BEFORE},
        {LINE_KIND_LACE_LONG, 1, LINE_UNDECIDED, LINE_STALE, LINE_UNDECIDED, LINE_DRAW, LINE_BLACK},
        {LINE_KIND_LACE_LONG, 1, LINE_UNDECIDED, LINE_DONE, LINE_UNDECIDED, LINE_DRAW, LINE_DONE},
        {LINE_KIND_LACE_SHORT, 0, LINE_UNDECIDED, LINE_UNDECIDED, LINE_BLACK, LINE_DONE, LINE_UNDECIDED},
        {LINE_KIND_LACE_SHORT, 0, LINE_DRAW, LINE_UNDECIDED, LINE_DRAW, LINE_DONE, LINE_UNDECIDED},
        {LINE_KIND_SCANLINES, 1, LINE_UNDECIDED, LINE_BLACK_DONE, LINE_UNDECIDED, LINE_DRAW, LINE_BLACK_DONE},
        {LINE_KIND_SCANLINES, 1, LINE_UNDECIDED, LINE_DONE, LINE_UNDECIDED, LINE_DRAW, LINE_BLACK},
    };
    for (const auto &c : cases) {
        // Must be 0 here, or the unchanged cases would be treated as changed lines.
        drawing.redraw_count = 0;
        drawing.line_state[99] = c.before_prev;
        drawing.line_state[100] = LINE_UNDECIDED;
        drawing.line_state[101] = c.before_next;
        set_line_state(100, c.kind, c.changed);
        EXPECT_EQ(drawing.line_state[99], c.prev) << c.kind << " " << c.changed;
        EXPECT_EQ(drawing.line_state[100], c.self) << c.kind << " " << c.changed;
        EXPECT_EQ(drawing.line_state[101], c.next) << c.kind << " " << c.changed;
    }
    // A redraw counts every line as changed; skipped frames decide nothing.
    drawing.redraw_count = 1;
    set_line_state(100, LINE_KIND_SINGLE, 0);
    EXPECT_EQ(drawing.line_state[100], LINE_DRAW);
    drawing.frame_skip_count = 1;
    set_line_state(100, LINE_KIND_SINGLE, 0);
    set_line_state(100, 5, 1);
    // The state is still the LINE_DRAW of the redraw above. Neither of the two calls made while
    // frames are skipped has replaced it.
    EXPECT_EQ(drawing.line_state[100], LINE_DRAW);
    drawing.frame_skip_count = 0;
}

// Records of a frame without line doubling: every index up to `last` decided, the ones in
// `drawn` to be drawn.
class FrameDrawing : public Drawing {
protected:
    void SetUp() override
    {
        Drawing::SetUp();
        // The base class has already opened a host with line doubling. The line mode is changed
        // and the host opened again so that the row map is rebuilt with one index per row.
        current_prefs.gfx_linemode = 0;
        open_host(720, 280, 4);
        fresh_frame();
    }
    // A frame start with nothing to redraw; every line a border line of snapshot 0 (blue),
    // in the half the frame start made current.
    void fresh_frame()
    {
        // A pending redraw would count each decided line as changed and paint rows the tests
        // expect to be untouched.
        drawing.redraw_count = 0;
        // Has to run before the records are filled: it picks the half to use, and half() gives the
        // right answer from here on.
        begin_drawing_frame();
        std::memset(line_records.line_playfield, 0, sizeof line_records.line_playfield);
        for (auto &r : line_records.line_playfield) {
            r.plfleft = -1;
            r.snapshot_index = 0;
        }
        std::memset(line_records.line_draw_ranges, 0, sizeof line_records.line_draw_ranges);
        // A register number of -1 ends the list of colour changes.
        line_records.color_changes[half()][0].regno = -1;
        // The colour is stored twice: plain and border pixels use the host value, while HAM
        // decoding starts from the register value. A test that changes one of them has to consider
        // which form its line reads.
        line_records.color_snapshot[half()][0].host_colors[0] = colour_tables.colour12_pixels[0x00F];
        line_records.color_snapshot[half()][0].ecs_colors[0] = 0x00F;
    }
    // Selects one of the two sets of ranges, colour changes, snapshots and sprite entries. The
    // playfield records and plane data are not split this way.
    static int half() { return line_records.change_set_index & 1; }
    // Runs through the lines from the first visible one to last inclusive and marks those from
    // first_drawn to last_drawn as changed. The others end up as done. last must not be below
    // last_drawn, or the lines after it remain undecided.
    void decide(int last, int first_drawn, int last_drawn)
    {
        for (int i = drawing.visible_first_line; i <= last; i++)
            set_line_state(static_cast<uint32_t>(i), LINE_KIND_SINGLE, i >= first_drawn && i <= last_drawn);
    }
    int row_of(int index) { return drawing.amiga_to_row[index]; }
    // A lores playfield from colour clock 0x38 (line pixel 114, host x 10) for 32 colour
    // clocks, the window open all line; pixel k's colour index is bytes[k].
    line_playfield_record &playfield_line(int index, uint16_t bplcon0, int planes, const std::vector<uint8_t> &bytes)
    {
        line_playfield_record &r = line_records.line_playfield[index];
        r.plfleft = 0x38;
        r.playfield_end = 0x38 + 32;
        // 32 colour clocks hold 64 lores pixels, which is two words of 32 in each plane.
        r.playfield_words = 2;
        r.window_first = 0;
        r.window_last = 824;
        r.plane_count = static_cast<uint8_t>(planes);
        r.plane_res = 0;
        r.bplcon0 = bplcon0;
        // A HAM line gets both flags, so it is decoded as HAM from its first pixel.
        r.line_flags = (bplcon0 & 0x0800) ? LINE_USES_HAM | LINE_STARTS_IN_HAM : 0;
        // The bits below are ORed in, so anything left from an earlier frame has to go first.
        std::memset(line_records.line_plane_data[index], 0, sizeof line_records.line_plane_data[index]);
        // Spreads each index over the planes: bit p goes to plane p, and pixel k to bit 31 - k %
        // 32 of word k / 32. The two words shown take at most 64 pixels.
        for (size_t k = 0; k < bytes.size(); k++)
            for (int p = 0; p < 8; p++)
                if (bytes[k] & (1 << p))
                    line_records.line_plane_data[index][p][k / 32] |= 0x80000000u >> (k % 32);
        return r;
    }
    // Host pixel of playfield pixel k (two host pixels each) on a row.
    uint32_t playfield_pixel(int k, int row) { return host.pixel(114 - drawing.visible_left + 2 * k, row); }
};

TEST_F(FrameDrawing, ABorderLineShowsAColourChangeAtItsPixel)
{
    const int index = 40;
    // COLOR00 becomes red at colour clock 0x60: line pixel (0x60 * 2 - 64) << 1 = 256.
    line_records.line_draw_ranges[half()][index] = {0, 0, 0, 1, 1, 0};
    // An empty range that starts where the range above ends. It leaves entry 0 with the line at
    // index alone.
    line_records.line_draw_ranges[half()][index + 1] = {0, 0, 1, 1, 0, 0};
    line_records.color_changes[half()][0] = {0x60, 0, 0xF00};
    line_records.color_changes[half()][1] = {0, -1, 0};
    decide(60, index, index);
    draw_frame_lines();
    const int row = row_of(index);
    // Fatal on failure, since a row of -1 would make the pixel reads below go outside the picture.
    ASSERT_GE(row, 0);
    // The visible part starts at line pixel 104, so the change shows at host x 152.
    const int x_change = 256 - drawing.visible_left;
    for (int x = 0; x < 720; x++)
        ASSERT_EQ(host.pixel(x, row), x < x_change ? colour_tables.colour12_pixels[0x00F] : colour_tables.colour12_pixels[0xF00]) << x;
    EXPECT_EQ(host.pixel(0, row - 1), 0xA5A5A5A5u) << "undrawn rows stay as they were";
    EXPECT_TRUE(host.guards_intact());
    EXPECT_EQ(drawing.line_state[index], LINE_DONE);
    ASSERT_FALSE(reports.empty());
    // The frame report names the first and last row drawn, which are the same when one line
    // changed.
    EXPECT_EQ(reports.back(), "frame " + std::to_string(row) + "-" + std::to_string(row));
}

TEST_F(FrameDrawing, AChangeEarlyInTheNextLineIsDrawnAtThisLinesRightEdge)
{
    const int index = 40;
    line_records.line_draw_ranges[half()][index] = {0, 0, 0, 0, 0, 0};
    line_records.line_draw_ranges[half()][index + 1] = {0, 0, 0, 1, 1, 0};
    // A change at colour clock 2 is recorded again at 4 for the line itself.
    line_records.line_draw_ranges[half()][index + 1] = {0, 0, 0, 2, 2, 0};
    line_records.color_changes[half()][0] = {2, 0, 0xF00};
    line_records.color_changes[half()][1] = {4, 0, 0xF00};
    line_records.color_changes[half()][2] = {0, -1, 0};
    decide(60, index, index + 1);
    draw_frame_lines();
    // The early change is rewritten as a position on the line above: 2 clocks plus the 227 of a
    // full line plus 2, or 231. The line above then takes entry 0, and the line itself keeps the
    // copy at clock 4.
    EXPECT_EQ(line_records.color_changes[half()][0].hpos, 2 + 227 + 2);
    EXPECT_EQ(line_records.line_draw_ranges[half()][index].end_color_change, 1);
    EXPECT_EQ(line_records.line_draw_ranges[half()][index + 1].first_color_change, 1);
    EXPECT_EQ(line_records.line_draw_ranges[half()][index + 1].color_change_count, 1);
    // At colour clock 231: line pixel (231 * 2 - 64) << 1 = 796, host x 692.
    const int row = row_of(index);
    EXPECT_EQ(host.pixel(691, row), colour_tables.colour12_pixels[0x00F]);
    EXPECT_EQ(host.pixel(692, row), colour_tables.colour12_pixels[0xF00]);
    EXPECT_EQ(host.pixel(719, row), colour_tables.colour12_pixels[0xF00]);
    // The next line is red from its start, with the entry at colour clock 4.
    EXPECT_EQ(host.pixel(0, row + 1), colour_tables.colour12_pixels[0xF00]);
}

TEST_F(FrameDrawing, APlayfieldLineDrawsItsPlanes)
{
    const int index = 50;
    playfield_line(index, 0x2000, 2, {1, 2, 3, 0});
    line_records.color_snapshot[half()][0].host_colors[1] = colour_tables.colour12_pixels[0xF00];
    line_records.color_snapshot[half()][0].host_colors[2] = colour_tables.colour12_pixels[0x0F0];
    line_records.color_snapshot[half()][0].host_colors[3] = colour_tables.colour12_pixels[0xFFF];
    decide(60, index, index);
    draw_frame_lines();
    const int row = row_of(index);
    const int x0 = 114 - drawing.visible_left;
    // The list starts one pixel left of the playfield, in the border, and then holds two host
    // pixels for each lores pixel: index 1 twice, 2 twice, 3 twice and the first pixel of index 0.
    const uint32_t expect[] = {colour_tables.colour12_pixels[0x00F], colour_tables.colour12_pixels[0xF00], colour_tables.colour12_pixels[0xF00],
                               colour_tables.colour12_pixels[0x0F0], colour_tables.colour12_pixels[0x0F0], colour_tables.colour12_pixels[0xFFF],
                               colour_tables.colour12_pixels[0xFFF], colour_tables.colour12_pixels[0x00F]};
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(host.pixel(x0 - 1 + k, row), expect[k]) << k;
    // Past the playfield's end (32 colour clocks, 128 line pixels): border.
    EXPECT_EQ(host.pixel(x0 + 128, row), colour_tables.colour12_pixels[0x00F]);
    EXPECT_TRUE(host.guards_intact());
}

TEST_F(FrameDrawing, RowsAreReportedInBlocks)
{
    host_display.block_lines = 8;
    // 21 changed lines starting at row 10. In blocks of 8 that makes two full blocks and a last
    // one of 5, which must still be reported before the frame.
    const int first = drawing.visible_first_line + 10, last = drawing.visible_first_line + 30;
    for (int i = first; i <= last; i++)
        line_records.line_draw_ranges[half()][i] = {0, 0, 0, 0, 0, 0};
    decide(last + 5, first, last);
    draw_frame_lines();
    const std::vector<std::string> expect = {"rows 10-17", "rows 18-25", "rows 26-30", "frame 10-30"};
    EXPECT_EQ(reports, expect);
}

TEST_F(FrameDrawing, AFailedLockSkipsTheFrameAndRedrawsTheNext)
{
    decide(60, 40, 40);
    lock_result = 0;
    drawing.screen_lost = 0;
    draw_frame_lines();
    EXPECT_EQ(drawing.screen_lost, 1);
    // The redraw is counted as 2 because the next frame start takes one off. The 1 that remains
    // makes that frame treat unchanged lines as changed.
    EXPECT_EQ(drawing.redraw_count, 2);
    EXPECT_EQ(host.pixel(0, row_of(40)), 0xA5A5A5A5u) << "nothing drawn without the buffer";
    EXPECT_TRUE(reports.empty());
    lock_result = 1;
    begin_drawing_frame();
    EXPECT_EQ(drawing.redraw_count, 1) << "the next frame is drawn in full";
    set_line_state(static_cast<uint32_t>(drawing.visible_first_line), LINE_KIND_SINGLE, 0);
    EXPECT_EQ(drawing.line_state[drawing.visible_first_line], LINE_DRAW);
}

TEST_F(FrameDrawing, DoubledLinesAndTheEightBitPath)
{
    // The fixture's SetUp opened a host without doubling, so the mode, the host and the records
    // are set up again here, in that order.
    current_prefs.gfx_linemode = 1;
    open_host(720, 568, 1);
    fresh_frame();
    // White is palette index 215 on this host, which also differs from the canary byte.
    line_records.color_snapshot[half()][0].host_colors[0] = colour_tables.colour12_pixels[0xFFF];
    const int index = drawing.visible_first_line + 20;
    // Steps by two because a doubled line decides the index after its own as well.
    for (int i = drawing.visible_first_line; i <= index + 10; i += 2)
        set_line_state(static_cast<uint32_t>(i), LINE_KIND_DOUBLED, i == index);
    draw_frame_lines();
    const int row = drawing.amiga_to_row[index];
    for (int x : {0, 1, 359, 719}) {
        EXPECT_EQ(host.pixel(x, row), 215u) << x;
        EXPECT_EQ(host.pixel(x, row + 1), 215u) << "the doubled row, " << x;
    }
    EXPECT_EQ(host.pixel(0, row + 2), CANARY);
    // After the copy the second row is marked as finished, not as still waiting to be filled.
    EXPECT_EQ(drawing.line_state[index + 1], LINE_DONE_AS_BEFORE);
    EXPECT_TRUE(host.guards_intact());
}

TEST_F(FrameDrawing, SixteenBitHostsAndFrameSkipping)
{
    open_host(720, 280, 2);
    // Draws one frame in two, so the skip count goes from 0 to 1 at the first frame end and back
    // to 0 at the second.
    current_prefs.gfx_framerate = 2;
    pending_prefs = current_prefs;
    fresh_frame();
    line_records.color_snapshot[half()][0].host_colors[0] = colour_tables.colour12_pixels[0x800];
    decide(60, 40, 40);
    end_of_frame_display(0x8000, 0);
    // The table entry is 0x88008800, and a 16-bit pixel holds half of it.
    EXPECT_EQ(host.pixel(5, row_of(40)), 0x8800u);
    EXPECT_EQ(drawing.frame_skip_count, 1u);
    // The skipped frame decides no line and draws nothing.
    set_line_state(41, LINE_KIND_SINGLE, 1);
    EXPECT_NE(drawing.line_state[41], LINE_DRAW);
    end_of_frame_display(0x8000, 0);
    EXPECT_EQ(drawing.frame_skip_count, 0u);
    current_prefs.gfx_framerate = 1;
}

TEST_F(FrameDrawing, ASpriteOverThePlayfield)
{
    const int index = 50;
    // Both playfields behind every sprite.
    playfield_line(index, 0x1000, 1, std::vector<uint8_t>(64, 1)).bplcon2 = 0x0024;
    // Index 1 is the playfield. Index 17 is colour 1 of sprite 0, from 16 + 1.
    line_records.color_snapshot[half()][0].host_colors[1] = colour_tables.colour12_pixels[0xF00];
    line_records.color_snapshot[half()][0].host_colors[17] = colour_tables.colour12_pixels[0x0FF];
    // Sprite 0 with colour 1 at sprite positions 115-116: line pixels 120-123, over the
    // playfield's pixels 3 and 4.
    const int first = half() * SPRITE_BUFFER_HALF;
    line_records.sprite_entries[half()][0] = {115, 117, first, 0};
    line_records.sprite_pixel_buffers.sprite_pixels[first] = 0x0001;
    line_records.sprite_pixel_buffers.sprite_pixels[first + 1] = 0x0001;
    // The line owns sprite entry 0, given as the range 0 to 1, and has no colour changes.
    line_records.line_draw_ranges[half()][index] = {0, 1, 0, 0, 0, 1};
    decide(60, index, index);
    draw_frame_lines();
    const int row = row_of(index);
    EXPECT_EQ(playfield_pixel(2, row), colour_tables.colour12_pixels[0xF00]);
    EXPECT_EQ(playfield_pixel(3, row), colour_tables.colour12_pixels[0x0FF]);
    EXPECT_EQ(playfield_pixel(4, row), colour_tables.colour12_pixels[0x0FF]);
    EXPECT_EQ(playfield_pixel(5, row), colour_tables.colour12_pixels[0xF00]);
    // Left of the playfield, with sprites on the line, the cleared bytes show colour 0.
    EXPECT_EQ(host.pixel(0, row), colour_tables.colour12_pixels[0x00F]);
    // fresh_frame does not clear the sprite pixels, and the array is global, so a later test could
    // otherwise find this sprite in it.
    line_records.sprite_pixel_buffers.sprite_pixels[first] = line_records.sprite_pixel_buffers.sprite_pixels[first + 1] = 0;
}

TEST_F(FrameDrawing, HamLinesWithAndWithoutColourChanges)
{
    const int index = 50;
    std::vector<uint8_t> bytes = {0x2F, 0x1A, 0x35};
    // The remaining pixels load register 1, which makes them follow a change of that register as
    // soon as it takes effect.
    bytes.resize(16, 0x01);
    playfield_line(index, 0x6800, 6, bytes);
    line_records.color_snapshot[half()][0].ecs_colors[1] = 0x0F0;
    line_records.color_snapshot[half()][0].ecs_colors[0] = 0x000;
    decide(60, index, index);
    draw_frame_lines();
    int row = row_of(index);
    const uint32_t first[] = {0xF00, 0xF0A, 0xF5A, 0x0F0};
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(playfield_pixel(k, row), colour_tables.colour12_pixels[first[k]]) << k;
    // COLOR01 changes at colour clock 65 (line pixel 132, playfield pixel 9): the HAM pass
    // takes the register's new value from there on.
    fresh_frame();
    // The frame start above switched to the other half, so the line and its registers have to be
    // set up a second time.
    playfield_line(index, 0x6800, 6, bytes);
    line_records.color_snapshot[half()][0].ecs_colors[1] = 0x0F0;
    line_records.line_draw_ranges[half()][index] = {0, 0, 0, 1, 1, 0};
    line_records.line_draw_ranges[half()][index + 1] = {0, 0, 1, 1, 0, 0};
    line_records.color_changes[half()][0] = {65, 1, 0x00F};
    line_records.color_changes[half()][1] = {0, -1, 0};
    decide(60, index, index);
    draw_frame_lines();
    row = row_of(index);
    // Starts at pixel 3, the first one that loads register 1. Pixels 0 to 2 change single channels
    // and are covered above.
    for (int k = 3; k < 16; k++)
        EXPECT_EQ(playfield_pixel(k, row), colour_tables.colour12_pixels[k < 9 ? 0x0F0 : 0x00F]) << k;
}

TEST_F(FrameDrawing, ABplcon4ChangeMidLineXorsThePlanesFromItsPosition)
{
    current_prefs.chipset = CHIPSET_AGA;
    const int index = 50;
    playfield_line(index, 0x1000, 1, std::vector<uint8_t>(16, 1));
    line_records.color_snapshot[half()][0].host_colors[0] = host_value_24(0x0000FF);
    line_records.color_snapshot[half()][0].host_colors[1] = host_value_24(0xFF0000);
    line_records.line_draw_ranges[half()][index] = {0, 0, 0, 1, 1, 0};
    line_records.line_draw_ranges[half()][index + 1] = {0, 0, 1, 1, 0, 0};
    // The register number is 0x10C, the offset of BPLCON4 among the custom chip registers, with
    // 0x1000 added, which tells it apart from a colour register. The position is the same as in
    // the HAM test, so the change starts at playfield pixel 9. From there index 1 XOR 1 is 0 and
    // shows blue.
    line_records.color_changes[half()][0] = {65, 0x110C, 0x0100};   // BPLAM 1
    line_records.color_changes[half()][1] = {0, -1, 0};
    decide(60, index, index);
    draw_frame_lines();
    const int row = row_of(index);
    for (int k = 0; k < 16; k++)
        EXPECT_EQ(playfield_pixel(k, row), host_value_24(k < 9 ? 0xFF0000 : 0x0000FF)) << k;
    EXPECT_EQ(line_records.line_playfield[index].bplcon4, 0x0100) << "the record takes the new value";
    current_prefs.chipset = 0;
}

TEST_F(FrameDrawing, DoubledPlayfieldLinesThroughTheDriversRowBuffer)
{
    current_prefs.gfx_linemode = 1;
    open_host(720, 568, 2);
    std::vector<uint8_t> row_buffer(720 * 2, CANARY);
    // Set after open_host, which clears this pointer.
    host_display.driver_buffer = row_buffer.data();
    fresh_frame();
    const int index = drawing.visible_first_line + 40;
    playfield_line(index, 0x1000, 1, {1, 0, 1});
    line_records.color_snapshot[half()][0].host_colors[1] = colour_tables.colour12_pixels[0xF00];
    for (int i = drawing.visible_first_line; i <= index + 10; i += 2)
        set_line_state(static_cast<uint32_t>(i), LINE_KIND_DOUBLED, i == index);
    draw_frame_lines();
    const int row = drawing.amiga_to_row[index];
    for (int x = 0; x < 720; x++) {
        // Both host rows must match pixel for pixel, and the row buffer still holds the line they
        // were copied from.
        ASSERT_EQ(host.pixel(x, row), host.pixel(x, row + 1)) << x;
        uint16_t built;
        std::memcpy(&built, row_buffer.data() + 2 * x, 2);
        ASSERT_EQ(built, host.pixel(x, row)) << "built in the driver's buffer, " << x;
    }
    // The mask is needed because a 16-bit table entry holds its pixel twice.
    EXPECT_EQ(playfield_pixel(0, row), colour_tables.colour12_pixels[0xF00] & 0xFFFF);
    EXPECT_EQ(playfield_pixel(1, row + 1), colour_tables.colour12_pixels[0x00F] & 0xFFFF);
    EXPECT_TRUE(host.guards_intact());
    // The vector is about to go out of scope, before TearDown runs, so the pointer is dropped
    // here.
    host_display.driver_buffer = nullptr;
}

TEST_F(FrameDrawing, ScanLinesLeaveABlackRowThatStays)
{
    current_prefs.gfx_linemode = 2;
    open_host(720, 568, 4);
    fresh_frame();
    for (int i = drawing.visible_first_line; i <= drawing.visible_first_line + 20; i += 2)
        set_line_state(static_cast<uint32_t>(i), LINE_KIND_SCANLINES, 1);
    draw_frame_lines();
    const int index = drawing.visible_first_line + 4;
    EXPECT_EQ(host.pixel(3, drawing.amiga_to_row[index]), colour_tables.colour12_pixels[0x00F]);
    EXPECT_EQ(host.pixel(3, drawing.amiga_to_row[index + 1]), colour_tables.colour12_pixels[0x000]);
    EXPECT_EQ(drawing.line_state[index + 1], LINE_BLACK_DONE);
    fresh_frame();
    // The black row carries its state into the new frame, so a steady picture does not paint it
    // again.
    EXPECT_EQ(drawing.line_state[index + 1], LINE_BLACK_DONE) << "kept across frames";
}

TEST_F(FrameDrawing, BorderSpritesWidenThePlayfieldOnAga)
{
    current_prefs.chipset = CHIPSET_AGA;
    const int index = 50;
    // Runs the same line with the border-sprite bit set and clear, so the sprite colour in the
    // first pass can be put down to that bit.
    for (uint16_t bplcon3 : {uint16_t{0x0002}, uint16_t{0x0000}}) {
        fresh_frame();
        // 0x1001 is one plane plus bit 0, which has to be set for the border bits of BPLCON3 to
        // count.
        line_playfield_record &r = playfield_line(index, 0x1001, 1, std::vector<uint8_t>(64, 1));
        r.window_first = 200;
        r.window_last = 600;
        r.bplcon2 = 0x0024;
        r.bplcon3 = bplcon3;
        // Both sprite banks are 1, so colour 1 of sprite 0 is register 0x11, the green set below.
        r.bplcon4 = 0x0011;
        line_records.color_snapshot[half()][0].host_colors[0] = host_value_24(0x0000FF);
        line_records.color_snapshot[half()][0].host_colors[1] = host_value_24(0xFF0000);
        line_records.color_snapshot[half()][0].host_colors[0x11] = host_value_24(0x00FF00);
        // A lores AGA sprite at positions 260-263 (every second one drawn): line pixels
        // 150-153, left of the window.
        const int first = half() * SPRITE_BUFFER_HALF;
        line_records.sprite_entries[half()][0] = {260, 264, first, 0};
        for (int k = 0; k < 4; k++)
            line_records.sprite_pixel_buffers.sprite_pixels[first + k] = 0x0001;
        line_records.line_draw_ranges[half()][index] = {0, 1, 0, 0, 0, 1};
        decide(60, index, index);
        draw_frame_lines();
        const int row = row_of(index);
        const uint32_t sprite = host_value_24(0x00FF00), border = host_value_24(0x0000FF);
        for (int x = 150; x < 154; x++)
            EXPECT_EQ(host.pixel(x - drawing.visible_left, row), bplcon3 ? sprite : border) << bplcon3 << " " << x;
        EXPECT_EQ(host.pixel(149 - drawing.visible_left, row), border);
        // The sprite widens what is drawn but not the window: its first pixel, 200, still shows
        // the playfield.
        EXPECT_EQ(host.pixel(200 - drawing.visible_left, row), host_value_24(0xFF0000)) << "the window's playfield";
        for (int k = 0; k < 4; k++)
            line_records.sprite_pixel_buffers.sprite_pixels[first + k] = 0;
    }
    current_prefs.chipset = 0;
}

TEST_F(FrameDrawing, TheDriversLineBufferTakesEveryLine)
{
    // Static, as is seen below, because the hook is a lambda without captures and can still reach
    // variables of static duration.
    static std::vector<uint8_t> line(720 * 4, CANARY);
    static std::vector<uint32_t> seen;
    seen.clear();
    host_display.line_buffer = line.data();
    // Replaces the fixture's hook. The first pixel is copied at the moment of the call, because
    // the same buffer takes the next line afterwards.
    host_display.line_done = [](host_display_record *, int r) {
        uint32_t first;
        std::memcpy(&first, line.data(), 4);
        seen.push_back(static_cast<uint32_t>(r));
        seen.push_back(first);
    };
    line_records.color_snapshot[half()][0].host_colors[0] = colour_tables.colour12_pixels[0x0F0];
    decide(60, 40, 41);
    draw_frame_lines();
    const std::vector<uint32_t> expect = {static_cast<uint32_t>(row_of(40)), colour_tables.colour12_pixels[0x0F0],
                                          static_cast<uint32_t>(row_of(41)), colour_tables.colour12_pixels[0x0F0]};
    EXPECT_EQ(seen, expect);
    EXPECT_EQ(host.pixel(0, row_of(40)), 0xA5A5A5A5u) << "the frame buffer is left alone";
    host_display.line_buffer = nullptr;
}

TEST(Decoding, FivePlaneRule)
{
    // Playfield 2's priority is bits 3 to 5 of BPLCON2: 0x0030 is 6 and 0x0028 is 5. This tests
    // both sides of the limit on both chipset kinds, and the rule applies in one of the four
    // cases.
    for (uint32_t chipset : {0u, CHIPSET_AGA}) {
        for (uint16_t bplcon2 : {uint16_t{0x0030}, uint16_t{0x0028}}) {
            line_playfield_record &r = draw_line_with(chipset, 0x5000, bplcon2, 0, 0);
            // The helper decoded the line with a plane count of 0, so the modes are decoded again
            // once the count is 5.
            r.plane_count = 5;
            drawing.res_shift = 0;
            decode_line_modes();
            line_drawing.pixel_offset = 1000;
            line_drawing.pf_draw_start = 0;
            // The end is exclusive, so the fifth byte lies outside the span and keeps its 31 even
            // when the rule applies.
            line_drawing.pf_draw_end = 4;
            const uint8_t bytes[] = {15, 16, 17, 31, 31};
            std::memcpy(line_drawing.index_line_buffer + 1000, bytes, 5);
            apply_five_plane_rule();
            // Playfield-2 priority above 5 with five planes (12-bit chipsets): indices above
            // 16 become 16 inside the shown span.
            bool applies = chipset == 0 && bplcon2 == 0x0030;
            const uint8_t expect[] = {15, 16, static_cast<uint8_t>(applies ? 16 : 17),
                                      static_cast<uint8_t>(applies ? 16 : 31), 31};
            for (int k = 0; k < 5; k++)
                EXPECT_EQ(line_drawing.index_line_buffer[1000 + k], expect[k]) << chipset << " " << bplcon2 << " " << k;
        }
    }
    current_prefs.chipset = 0;
    drawing.res_shift = 1;
}

// The host screen's reopenings, as the card's host table reports them.
std::vector<int> screen_reopens;

TEST_F(FrameDrawing, TheFrameEndSwitchesToTheCardAndBack)
{
    pending_prefs = current_prefs;
    // A host table that notes each reopening of the screen (for the card or for the chipset).
    rtg_host_ops recording = *rtg_ops;
    // The copy keeps the other entries of the host table and replaces just this one, so the rest
    // behaves as usual.
    recording.reopen_screen = [](int card_shown, int, int) {
        screen_reopens.push_back(card_shown);
        return 1;
    };
    const rtg_host_ops *saved_ops = rtg_ops;
    rtg_ops = &recording;
    screen_reopens.clear();
    LogCapture log;
    // The card has no screen yet, so each whole-screen refresh says it cannot refresh.
    auto refreshes = [&log] {
        int n = 0;
        // Counts the messages in the log so far. The counts below are therefore running totals and
        // not the refreshes of one step.
        for (size_t at = log.text().find("can't refresh"); at != std::string::npos;
             at = log.text().find("can't refresh", at + 1))
            n++;
        return n;
    };
    // The request by itself changes nothing on screen. The switch is made by the frame end that
    // follows.
    drawing.rtg_requested = 1;
    end_of_frame_display(0x8000, 0);
    EXPECT_EQ(drawing.rtg_shown, 1);
    // Bit 2 of inhibit_frame (value 4) stands for the card being shown. It is set here and cleared
    // when the chipset picture returns.
    EXPECT_NE(drawing.inhibit_frame & 4, 0u);
    EXPECT_EQ(sdlgfx.card_shown, 1);
    EXPECT_EQ(screen_reopens, std::vector<int>{1});
    EXPECT_EQ(refreshes(), 1) << "the card's screen is refreshed at once";
    EXPECT_EQ(drawing.redraw_count, 2);
    EXPECT_EQ(drawing.frame_skip_count, 1u) << "chipset frames are not drawn while the card shows";
    // The lost screen is repainted on the card at the next frame end.
    end_of_frame_display(0x8000, 0);
    EXPECT_EQ(refreshes(), 2);
    EXPECT_EQ(drawing.screen_lost, 0);
    drawing.rtg_requested = 0;
    end_of_frame_display(0x8000, 0);
    EXPECT_EQ(drawing.inhibit_frame & 4, 0u);
    EXPECT_EQ(sdlgfx.card_shown, 0);
    EXPECT_EQ(screen_reopens, (std::vector<int>{1, 0}));
    EXPECT_EQ(drawing.frame_skip_count, 0u);
    // The table in use is a local variable of this test, so the saved pointer has to be restored
    // before it goes away.
    rtg_ops = saved_ops;
}

TEST_F(FrameDrawing, InterlacedFramesWaitForTheLongField)
{
    pending_prefs = current_prefs;
    // Reports the lock itself, which happens before any row is drawn, so an empty list shows that
    // drawing was not even started.
    host_display.lock_display = [](host_display_record *) {
        reports.push_back("lock");
        return 1;
    };
    drawing.interlace_seen = 1;
    drawing.frames_since_draw = 0;
    // The first argument lacks 0x8000 here, which is how the short field is told from the long
    // one.
    end_of_frame_display(0, 0);
    EXPECT_TRUE(reports.empty()) << "the short field is not drawn";
    EXPECT_EQ(drawing.frames_since_draw, 1);
    // The wait lasts one frame: when a second short field follows, it is drawn anyway, so the
    // picture does not stand still if no long field comes.
    end_of_frame_display(0, 0);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), "lock");
    EXPECT_EQ(drawing.frames_since_draw, 0);
    EXPECT_EQ(drawing.interlace_seen, 0);
}

TEST_F(FrameDrawing, StatusRowsAndQuitting)
{
    pending_prefs = current_prefs;
    // Changed after the copy above, so the two preference sets differ for now. It is put back to 0
    // before end_of_frame_display runs.
    current_prefs.show_leds = 1;
    draw_frame_lines();
    // The status line's rows are painted: the first box's frame pixels on every row of it.
    for (int row = 280 - 11; row < 280; row++) {
        // The first status box starts 298 pixels from the right edge, at x 422, so these two reads
        // are its frame at x 421 and 446. The status line takes up the last 11 rows, 269 to 279.
        EXPECT_EQ(host.pixel(720 - 298 - 1, row), colour_tables.colour12_pixels[0x333]) << row;
        EXPECT_EQ(host.pixel(720 - 298 + 24, row), colour_tables.colour12_pixels[0x333]) << row;
    }
    EXPECT_EQ(host.pixel(720 - 298 - 1, 280 - 12), 0xA5A5A5A5u) << "the row above it is untouched";
    EXPECT_EQ(reports.back(), "frame 269-279");
    current_prefs.show_leds = 0;
    emulator.quit_state = RESET_REQUESTED;
    end_of_frame_display(0x8000, 0);
    // The frame end moves a requested reset on to the next state and sets bit 1 (value 2) of
    // inhibit_frame.
    EXPECT_EQ(emulator.quit_state, RESET_NOW);
    EXPECT_NE(drawing.inhibit_frame & 2, 0u);
    // SetUp does not reset the emulator state, so it has to be put back here for the tests that
    // follow.
    emulator.quit_state = QUIT_STATE_RUNNING;
    drawing.inhibit_frame = 0;
}

}   // namespace
