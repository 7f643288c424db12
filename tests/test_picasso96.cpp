// The graphics card: its memory bank, the refresh of its displayed screen to a host memory
// screen, the offered modes and the services of the Amiga-side driver, called with a register
// record and records in guest memory.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "byteorder.h"
#include "line_handler.h"
#include "emuctl.h"
#include "expansion.h"
#include "gfx-sdl/rtg_screen.h"
#include "gfx-sdl/sdlgfx.h"
#include "prefs.h"
#include "memory_fixture.h"
#include "picasso96.h"
#include "drawing.h"
#include "support.h"

namespace {

constexpr uint32_t CARD = 0x40000000;
constexpr uint32_t RI = 0x1000;        // a RenderInfo in chip RAM
constexpr uint32_t RI2 = 0x1100;       // a second one
constexpr uint32_t BOARD = 0x2000;     // the board record
constexpr uint32_t BITMAP_DESC = 0x3000;
constexpr uint32_t MODEINFO = 0x3100;
constexpr uint32_t STACK = 0x3800;
constexpr uint32_t RECORD = 0x4000;    // a Pattern, Template or BitMap
constexpr uint32_t CHIP_DATA = 0x5000; // pattern words, template bits, planes

struct host_format {
    int depth;
    uint32_t r, g, b;
};
constexpr host_format HOST8{8, 0, 0, 0};
constexpr host_format HOST16{16, 0xF800, 0x7E0, 0x1F};
constexpr host_format HOST24{24, 0xFF0000, 0xFF00, 0xFF};
constexpr host_format HOST32{32, 0xFF0000, 0xFF00, 0xFF};
constexpr host_format HOST32_ARGB{32, 0xFF00, 0xFF0000, 0xFF000000};

// The host the card's modes come from in a test.
host_format video_format = HOST32;
std::vector<host_mode_size> video_host_modes;
int accept_standard(int, int, int) { return 1; }
int add_test_modes(uint16_t *mask)
{
    rtg_host_video v{video_format.depth, video_format.depth == 15 ? 16 : (video_format.depth + 7) / 8 * 8,
                     video_format.r, video_format.g, video_format.b, accept_standard,
                     video_host_modes.data(), static_cast<int>(video_host_modes.size())};
    return rtg_build_mode_list(v, picasso.rtg_modes, RTG_MAX_MODES, mask);
}

// Calls made to the host table, for the tests that look at them.
std::vector<std::string> host_calls;
int fill_answer = 1;
int test_fill(int x, int y, int w, int h, uint32_t c)
{
    host_calls.push_back("fill " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                         std::to_string(h));
    return fill_answer ? sdl_fill_rtg_rect(x, y, w, h, c) : 0;
}
int test_blit(int sx, int sy, int dx, int dy, int w, int h, int op)
{
    host_calls.push_back("blit " + std::to_string(sx) + " " + std::to_string(sy) + " " + std::to_string(dx) + " " +
                         std::to_string(dy) + " " + std::to_string(w) + " " + std::to_string(h) + " " +
                         std::to_string(op));
    return sdl_blit_rtg_rect(sx, sy, dx, dy, w, h, op);
}
void test_palette(int first, int count)
{
    host_calls.push_back("palette " + std::to_string(first) + " " + std::to_string(count));
    sdl_set_rtg_palette(first, count);
}
// The test's memory screen stays when the card's screen is reopened.
int test_reopen(int card_shown, int w, int h)
{
    host_calls.push_back("reopen " + std::to_string(card_shown) + " " + std::to_string(w) + " " + std::to_string(h));
    if (card_shown)
        sdl_rtg_screen_opened();
    return sdlgfx.sdl_screen != nullptr;
}
std::vector<std::pair<int, int>> pushed;
void record_push(int first, int count) { pushed.emplace_back(first, count); }

class Card : public MemoryMap {
protected:
    rtg_host_ops ops = sdl_rtg_ops;
    cpu_regs r{};
    uint32_t card_size = 0x100000;

    void SetUp() override
    {
        MemoryMap::SetUp();
        current_prefs.cpu_24bit_addressing = 0;
        host_calls.clear();
        fill_answer = 1;
        ops.add_rtg_modes = add_test_modes;
        ops.fill_rtg_rect = test_fill;
        ops.blit_rtg_rect = test_blit;
        ops.set_rtg_palette = test_palette;
        ops.reopen_screen = test_reopen;
        rtg_ops = &ops;
        video_format = HOST32;
        video_host_modes.clear();
        map_card(card_size);
        picasso_forget_modes();
        picasso_init();
        sdlgfx.card_shown = 0;
        sdlgfx.hardware_surface = 0;
        drawing.rtg_shown = 0;
        rtg_host_screen = rtg_host_screen_record{};
        rtg_screen.rtg_dirty_lines.assign(1201, 0);
    }
    void TearDown() override
    {
        drawing.rtg_shown = 0;
        sdlgfx.card_shown = 0;
        if (sdlgfx.sdl_screen != nullptr)
            SDL_FreeSurface(sdlgfx.sdl_screen);
        sdlgfx.sdl_screen = nullptr;
        rtg_ops = &sdl_rtg_ops;
        picasso_forget_modes();
        expansion.gfxcard_start = expansion.gfxcard_allocated = expansion.gfxcard_mask = 0;
        expansion.gfxcard_memory = nullptr;
        MemoryMap::TearDown();
    }

    // Card memory of exactly its size, so that AddressSanitizer sees any access past either end.
    std::vector<uint8_t> card_block;
    void map_card(uint32_t size)
    {
        card_size = size;
        card_block.assign(size, 0);
        expansion.gfxcard_memory = card_block.data();
        expansion.gfxcard_start = CARD;
        expansion.gfxcard_allocated = size;
        expansion.gfxcard_mask = size - 1;
        gfxcard_map_bank();
    }
    // Builds the modes for a host of the given format and starts the card.
    void start_card(host_format f = HOST32)
    {
        video_format = f;
        drawing.rtg_shown = 0;
        sdlgfx.card_shown = 0;
        picasso_forget_modes();
        picasso_init();
    }
    // A host memory screen of the given format.
    void host_screen(host_format f, int w, int h)
    {
        if (sdlgfx.sdl_screen != nullptr)
            SDL_FreeSurface(sdlgfx.sdl_screen);
        sdlgfx.sdl_screen = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, f.depth, f.r, f.g, f.b, 0);
        ASSERT_NE(sdlgfx.sdl_screen, nullptr) << SDL_GetError();
    }
    uint8_t *host_pixel(int x, int y)
    {
        return static_cast<uint8_t *>(sdlgfx.sdl_screen->pixels) + y * sdlgfx.sdl_screen->pitch + x * sdlgfx.sdl_screen->format->BytesPerPixel;
    }
    uint32_t host_value(int x, int y)
    {
        uint32_t v = 0;
        std::memcpy(&v, host_pixel(x, y), sdlgfx.sdl_screen->format->BytesPerPixel);
        return v;
    }
    void renderinfo(uint32_t at, uint32_t memory, int bytes_per_row, uint32_t format)
    {
        put_long(at, memory);
        put_word(at + 4, static_cast<uint32_t>(bytes_per_row) & 0xFFFF);
        put_long(at + 8, format);
    }
    uint32_t service(uint32_t n)
    {
        areg(&r, 7) = STACK;
        put_long(STACK + 4, n);
        return emuctl_dispatch(&r);
    }
    // Sets a mode and its screen at the card's start the way the driver does (21, then 22).
    void set_mode(int w, int h, uint32_t format, int x_off = 0, int y_off = 0, int bitmap_w = -1,
                  int bitmap_h = -1)
    {
        put_word(MODEINFO + 0x12, static_cast<uint32_t>(w));
        put_word(MODEINFO + 0x14, static_cast<uint32_t>(h));
        put_byte(MODEINFO + 0x16, static_cast<uint32_t>(rtg_bytes_per_pixel(format) * 8));
        areg(&r, 1) = MODEINFO;
        ASSERT_EQ(service(21), 1u);
        put_long(BOARD + 0x54A, BITMAP_DESC);
        put_word(BITMAP_DESC + 0x28, static_cast<uint32_t>(bitmap_w < 0 ? w : bitmap_w));
        put_word(BITMAP_DESC + 0x2A, static_cast<uint32_t>(bitmap_h < 0 ? h : bitmap_h));
        areg(&r, 0) = BOARD;
        areg(&r, 1) = CARD;
        dreg(&r, 0) = static_cast<uint32_t>(bitmap_w < 0 ? w : bitmap_w);
        dreg(&r, 1) = static_cast<uint32_t>(x_off);
        dreg(&r, 2) = static_cast<uint32_t>(y_off);
        dreg(&r, 7) = format;
        ASSERT_EQ(service(22), 1u);
    }
    // Shows the card on a host memory screen as drawing's frame end does.
    void show(host_format host, int w, int h)
    {
        host_screen(host, w, h);
        drawing.rtg_shown = 1;
        sdlgfx.card_shown = 0;
        rtg_ops->switch_rtg(1);
        picasso_refresh_now(1);
    }
    void rect_args(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
    {
        dreg(&r, 0) = x;
        dreg(&r, 1) = y;
        dreg(&r, 2) = w;
        dreg(&r, 3) = h;
    }
    // Source x, y, destination x, y, width and height in D0-D5, as the copy services take them.
    void copy_args(uint32_t sx, uint32_t sy, uint32_t dx, uint32_t dy, uint32_t w, uint32_t h)
    {
        const uint32_t v[6] = {sx, sy, dx, dy, w, h};
        for (int i = 0; i < 6; i++)
            dreg(&r, i) = v[i];
    }
    uint32_t fill(uint32_t ri, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t pen, uint32_t format,
                  uint32_t mask = 0xFF)
    {
        areg(&r, 1) = ri;
        rect_args(x, y, w, h);
        dreg(&r, 4) = pen;
        dreg(&r, 5) = mask;
        dreg(&r, 7) = format;
        return service(17);
    }
    uint8_t *card(uint32_t offset) { return expansion.gfxcard_memory + offset; }
};

// ---- Formats, modes and the host's pixel layout ---------------------------------------

TEST(CardFormats, BytesPerPixelAndBytesPerRow)
{
    struct Case {
        uint32_t format;
        int bytes;
    } cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 3}, {4, 2}, {5, 2}, {6, 4}, {7, 4}, {8, 4},
                 {9, 4}, {10, 2}, {11, 2}, {12, 2}, {13, 2}, {14, 0}, {0xFFFFFFFF, 0}};
    cpu_regs r{};
    for (const Case &c : cases) {
        EXPECT_EQ(rtg_bytes_per_pixel(c.format), c.bytes) << c.format;
        dreg(&r, 0) = 0xABCD0000 | 640;   // only D0.w counts
        dreg(&r, 7) = c.format;
        EXPECT_EQ(picasso_service(23, &r), 640u * static_cast<uint32_t>(c.bytes)) << c.format;
        dreg(&r, 0) = 0xFFFF;
        EXPECT_EQ(picasso_service(23, &r), (0xFFFFu * static_cast<uint32_t>(c.bytes)) & 0xFFFF) << c.format;
    }
    dreg(&r, 0) = 640;
    dreg(&r, 7) = 9;
    EXPECT_EQ(picasso_service(23, &r), 2560u);
}

TEST(CardFormats, HostFormatFollowsTheBytesInMemory)
{
    struct Case {
        int depth;
        uint32_t r, g, b;
        int format;
    } cases[] = {
        {8, 0, 0, 0, 1},
        {8, 0xE0, 0x1C, 0x3, 1},
        {15, 0x7C00, 0x3E0, 0x1F, RTG_FORMAT_R5G5B5PC},
        {16, 0x7C00, 0x3E0, 0x1F, RTG_FORMAT_R5G5B5PC},
        {16, 0xF800, 0x7E0, 0x1F, RTG_FORMAT_R5G6B5PC},
        {16, 0x1F, 0x7E0, 0xF800, 0},
        {24, 0xFF0000, 0xFF00, 0xFF, RTG_FORMAT_B8G8R8},
        {24, 0xFF, 0xFF00, 0xFF0000, RTG_FORMAT_R8G8B8},
        {32, 0xFF0000, 0xFF00, 0xFF, RTG_FORMAT_B8G8R8A8},
        {32, 0xFF, 0xFF00, 0xFF0000, RTG_FORMAT_R8G8B8A8},
        {32, 0xFF000000, 0xFF0000, 0xFF00, RTG_FORMAT_A8B8G8R8},
        {32, 0xFF00, 0xFF0000, 0xFF000000, RTG_FORMAT_A8R8G8B8},
        {32, 0xFF00, 0xFF, 0xFF0000, 0},
        {12, 0xF00, 0xF0, 0xF, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rtg_host_pixel_format(c.depth, c.r, c.g, c.b), c.format) << c.depth << " " << std::hex << c.r;
    // Each format's bytes, written as the card stores a pen (most significant byte first),
    // give the host pixel of that colour on a surface of those masks.
    struct Pen {
        host_format host;
        uint32_t pen;   // pure red in the card format
    } pens[] = {
        {HOST32, 0x0000FF00},                        // B8G8R8A8: bytes 00 00 FF 00
        {{32, 0xFF, 0xFF00, 0xFF0000}, 0xFF000000},  // R8G8B8A8
        {HOST24, 0x0000FF},                          // B8G8R8 (3 bytes)
        {HOST16, 0x00F8},                            // R5G6B5PC: bytes 00 F8
    };
    for (const Pen &p : pens) {
        SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, p.host.depth, p.host.r, p.host.g, p.host.b, 0);
        ASSERT_NE(s, nullptr);
        int b = s->format->BytesPerPixel;
        uint8_t bytes[4];
        for (int k = 0; k < b; k++)
            bytes[k] = static_cast<uint8_t>(p.pen >> (8 * (b - 1 - k)));
        std::memcpy(s->pixels, bytes, static_cast<size_t>(b));
        uint8_t red, green, blue;
        uint32_t v = 0;
        std::memcpy(&v, s->pixels, static_cast<size_t>(b));
        SDL_GetRGB(v, s->format, &red, &green, &blue);
        EXPECT_GE(red, 0xF8) << p.host.depth;
        EXPECT_EQ(green, 0) << p.host.depth;
        EXPECT_EQ(blue, 0) << p.host.depth;
        SDL_FreeSurface(s);
    }
}

static int accept_all(int, int, int) { return 1; }
static int accept_640(int w, int, int) { return w == 640; }

TEST(CardModes, TheListFromTheHost)
{
    rtg_mode_entry list[RTG_MAX_MODES];
    uint16_t mask = 0;
    // A 32-bit host: two entries per size, the host's depth first.
    host_mode_size host[] = {{640, 480}, {1600, 1400}, {1600, 1400}};
    rtg_host_video v32{32, 32, 0xFF0000, 0xFF00, 0xFF, accept_640, host, 2};
    LogCapture log;
    int n = rtg_build_mode_list(v32, list, RTG_MAX_MODES, &mask);
    ASSERT_EQ(n, 8);   // 640x350, 640x480, 640x512 and the host's 1600x1400, twice each
    EXPECT_EQ(mask, (1u << 9) | 2u);
    EXPECT_EQ(rtg_host_screen.pixel_format, 9);
    EXPECT_EQ(list[0].width, 640);
    EXPECT_EQ(list[0].height, 350);
    EXPECT_EQ(list[0].bytes_per_pixel, 4);
    EXPECT_EQ(list[1].bytes_per_pixel, 1);
    EXPECT_EQ(list[1].refresh, 75);
    EXPECT_EQ(list[6].width, 1600);
    EXPECT_EQ(list[6].height, 1400);
    EXPECT_NE(log.text().find("SDLGFX: Added P96 mode: 640x480x32\nSDLGFX: Added P96 mode: 640x480x8\n"),
              std::string::npos);
    // The dirty-row table holds every row of the tallest mode and its end mark.
    EXPECT_EQ(rtg_screen.rtg_dirty_lines.size(), 1401u);

    // An 8-bit host: one entry per size at 1 byte, logged at depth 8; the host's 640x480 is a
    // standard size and is not added again.
    rtg_host_video v8{8, 8, 0, 0, 0, accept_all, host, 1};
    n = rtg_build_mode_list(v8, list, RTG_MAX_MODES, &mask);
    EXPECT_EQ(n, 11);
    EXPECT_EQ(mask, 2u);
    for (int i = 0; i < n; i++)
        EXPECT_EQ(list[i].bytes_per_pixel, 1);
    EXPECT_EQ(rtg_screen.rtg_dirty_lines.size(), 1201u);

    // No more entries than the list holds.
    std::vector<host_mode_size> many;
    for (int i = 0; i < 32; i++)
        many.push_back({static_cast<uint16_t>(100 + i), 100});
    rtg_host_video vmany{32, 32, 0xFF0000, 0xFF00, 0xFF, accept_all, many.data(), 32};
    LogCapture log2;
    EXPECT_EQ(rtg_build_mode_list(vmany, list, RTG_MAX_MODES, &mask), 64);
    std::string text = log2.text();
    size_t lines = 0;
    for (size_t p = text.find("Added P96 mode"); p != std::string::npos; p = text.find("Added P96 mode", p + 1))
        lines++;
    EXPECT_EQ(lines, 64u);
}

TEST_F(Card, StartUpSortsNamesAndSizesTheModes)
{
    video_host_modes = {{1600, 1200}};
    start_card(HOST32);
    ASSERT_EQ(picasso.mode_count, 24);
    // Larger width first, then larger height, then fewer bytes per pixel.
    EXPECT_EQ(picasso.rtg_modes[0].width, 1600);
    EXPECT_EQ(picasso.rtg_modes[0].bytes_per_pixel, 1);
    EXPECT_EQ(picasso.rtg_modes[1].bytes_per_pixel, 4);
    EXPECT_STREQ(picasso.rtg_modes[1].name, "1600x1200, 32-bit, 75 Hz");
    EXPECT_STREQ(picasso.rtg_modes[2].name, "1280x1024, 8-bit, 75 Hz");
    for (int i = 1; i < picasso.mode_count; i++) {
        const rtg_mode_entry &a = picasso.rtg_modes[i - 1], &b = picasso.rtg_modes[i];
        EXPECT_TRUE(a.width > b.width || (a.width == b.width && (a.height > b.height ||
                                                                (a.height == b.height && a.bytes_per_pixel < b.bytes_per_pixel))))
            << i;
    }
    EXPECT_EQ(picasso.max_resolution[0][0], 320);
    EXPECT_EQ(picasso.max_resolution[0][1], 240);
    EXPECT_EQ(picasso.max_resolution[1][0], 1600);
    EXPECT_EQ(picasso.max_resolution[1][1], 1200);
    EXPECT_EQ(picasso.max_resolution[4][0], 1600);
    EXPECT_EQ(picasso.max_resolution[2][0], 640) << "no 2-byte modes";
    EXPECT_EQ(picasso.argb32_swap, 0u);
    // The entry 0xA5 of the expansion table.
    uint8_t bytes[8];
    put_be32(bytes, picasso.plane_expand_table[0xA5][0]);
    put_be32(bytes + 4, picasso.plane_expand_table[0xA5][1]);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{1, 0, 1, 0, 0, 1, 0, 1}));
    // A reset clears the state but keeps the list.
    rtg_state.card_width = 99;
    picasso_init();
    EXPECT_EQ(rtg_state.card_width, 0);
    EXPECT_EQ(picasso.mode_count, 24);
}

TEST_F(Card, AnArgbHostGetsByteReversedPixels)
{
    LogCapture log;
    start_card(HOST32_ARGB);
    EXPECT_NE(log.text().find("Enabling argb32 byte-swapping for P96.\n"), std::string::npos);
    EXPECT_EQ(picasso.argb32_swap, 1u);
    EXPECT_EQ(rtg_host_screen.pixel_format, 9);
    EXPECT_EQ(picasso.rtg_format_mask, 0x202);
    set_mode(320, 200, 9);
    show(HOST32_ARGB, 320, 200);
    // A format-9 pen written by the CPU reaches the host reversed: red there.
    put_long(CARD + 4 * 3, 0x0000FF00);
    picasso_line_refresh();
    uint8_t red, green, blue;
    SDL_GetRGB(host_value(3, 0), sdlgfx.sdl_screen->format, &red, &green, &blue);
    EXPECT_EQ(red, 0xFF);
    EXPECT_EQ(green, 0);
    EXPECT_EQ(blue, 0);
    // A host fill gives the same pixels as the software copy.
    EXPECT_EQ(fill(RI, 0, 0, 0, 0, 0, 9), 0u) << "RenderInfo not set yet: nothing to fill";
    renderinfo(RI, CARD, 1280, 9);
    EXPECT_EQ(fill(RI, 10, 10, 4, 4, 0x00FF0000, 9), 1u);
    SDL_GetRGB(host_value(11, 11), sdlgfx.sdl_screen->format, &red, &green, &blue);
    EXPECT_EQ(green, 0xFF);
    EXPECT_EQ(red, 0);
}

// ---- Card memory and the pending row --------------------------------------------------

TEST_F(Card, TheBankStoresBigEndianAndChecksRanges)
{
    put_long(CARD + 0x10, 0x11223344);
    EXPECT_EQ(card(0x10)[0], 0x11);
    EXPECT_EQ(card(0x10)[3], 0x44);
    EXPECT_EQ(get_word(CARD + 0x12), 0x3344u);
    EXPECT_EQ(get_byte(CARD + 0x11), 0x22u);
    EXPECT_EQ(get_host_pointer(CARD + 0x10), card(0x10));
    mem_bank *b = get_bank(CARD);
    EXPECT_EQ(b, &gfxcard_bank);
    EXPECT_EQ(get_bank(CARD + card_size - 1), &gfxcard_bank);
    EXPECT_FALSE(b->check(CARD + card_size - 4, 4)) << "ending exactly at the end counts as invalid";
    EXPECT_TRUE(b->check(CARD + card_size - 4, 3));
    EXPECT_FALSE(b->check(CARD, card_size));
    EXPECT_FALSE(b->check(CARD, 0xFFFFFFFF));
    // Before a mode gives the bytes per row, a write while shown only stores.
    drawing.rtg_shown = 1;
    put_byte(CARD + 5, 7);
    EXPECT_EQ(picasso.card_pending.line_start, NO_PENDING_LINE);
    EXPECT_EQ(card(5)[0], 7);
}

TEST_F(Card, WritesToOneRowAreCopiedWhenAnotherRowIsWritten)
{
    start_card(HOST8);
    set_mode(320, 200, 1);
    show(HOST8, 320, 200);
    rtg_reset_dirty();
    std::fill(rtg_screen.rtg_dirty_lines.begin(), rtg_screen.rtg_dirty_lines.end(), 0);
    put_byte(CARD + 5 * 320 + 0, 0x11);
    put_byte(CARD + 5 * 320 + 1, 0x22);
    put_byte(CARD + 5 * 320 + 2, 0x33);
    EXPECT_EQ(*host_pixel(0, 5), 0) << "still pending";
    EXPECT_EQ(picasso.card_pending.pending_line, 5u);
    EXPECT_EQ(picasso.card_pending.pending_end - picasso.card_pending.pending_start, 3u);
    put_byte(CARD + 6 * 320 + 7, 0x44);
    EXPECT_EQ(*host_pixel(0, 5), 0x11);
    EXPECT_EQ(*host_pixel(2, 5), 0x33);
    EXPECT_EQ(*host_pixel(3, 5), 0);
    EXPECT_EQ(rtg_screen.rtg_dirty_lines[5], 1);
    EXPECT_EQ(picasso.card_pending.pending_line, 6u);
    EXPECT_EQ(picasso.card_pending.pending_start, CARD + 6 * 320 + 7);
    EXPECT_EQ(picasso.card_pending.pending_end, CARD + 6 * 320 + 8);
    // A long that crosses the end of the pending row flushes it and starts at the long's row.
    put_long(CARD + 7 * 320 - 2, 0x55667788);
    EXPECT_EQ(*host_pixel(7, 6), 0x44);
    EXPECT_EQ(picasso.card_pending.pending_line, 6u);
    EXPECT_EQ(picasso.card_pending.pending_start, CARD + 7 * 320 - 2);
    picasso_line_refresh();
    EXPECT_EQ(*host_pixel(318, 6), 0x55);
    EXPECT_EQ(*host_pixel(319, 6), 0x66);
    EXPECT_EQ(picasso.card_pending.line_start, NO_PENDING_LINE);
}

TEST_F(Card, PanningMovesWhatTheHostShows)
{
    start_card(HOST8);
    set_mode(320, 200, 1, 8, 20, 640, 400);
    show(HOST8, 320, 200);
    std::fill(rtg_screen.rtg_dirty_lines.begin(), rtg_screen.rtg_dirty_lines.end(), 0);
    rtg_reset_dirty();
    // Row 10 lies above the visible rows: stored, not marked.
    put_byte(CARD + 10 * 640 + 8, 0x99);
    EXPECT_EQ(picasso.card_pending.line_start, NO_PENDING_LINE);
    EXPECT_EQ(rtg_screen.rtg_dirty, 0);
    // Row 25, byte 9 shows at host (1, 5).
    put_byte(CARD + 25 * 640 + 9, 0x42);
    put_byte(CARD + 25 * 640 + 2, 0x43);   // left of the visible area: not copied
    picasso_line_refresh();
    EXPECT_EQ(*host_pixel(1, 5), 0x42);
    EXPECT_EQ(*host_pixel(0, 5), 0);
    // A whole-screen refresh reads at the offset.
    card(30 * 640 + 8)[0] = 0x77;
    picasso_refresh(1);
    EXPECT_EQ(*host_pixel(0, 10), 0x77);
    EXPECT_EQ(*host_pixel(1, 5), 0x42);
    // A copy on the panned screen: the host copies from where the source shows.
    renderinfo(RI, CARD, 640, 1);
    areg(&r, 1) = RI;
    areg(&r, 2) = 0;
    rect_args(8, 30, 20, 40);
    dreg(&r, 4) = 1;
    dreg(&r, 5) = 1;
    dreg(&r, 6) = 12;
    host_calls.clear();
    EXPECT_EQ(service(28), 1u);
    ASSERT_EQ(host_calls.size(), 1u);
    EXPECT_EQ(host_calls[0], "blit 0 10 12 20 1 1 12");
    EXPECT_EQ(*host_pixel(12, 20), 0x77);
}

TEST_F(Card, DirtyRowsArePushedInRuns)
{
    rtg_host_screen.height = 200;
    sdlgfx.card_shown = 1;
    rtg_reset_dirty();
    sdl_mark_rtg_lines(10, 12);
    sdl_mark_rtg_lines(14, 14);
    sdl_mark_rtg_lines(5, 4);   // nothing
    pushed.clear();
    rtg_push_dirty_rows(record_push);
    EXPECT_EQ(pushed, (std::vector<std::pair<int, int>>{{10, 3}, {14, 1}}));
    EXPECT_EQ(rtg_screen.rtg_dirty, 0);
    EXPECT_EQ(rtg_screen.rtg_last_dirty, -1);
    EXPECT_EQ(rtg_screen.rtg_first_dirty, 201);
    EXPECT_EQ(rtg_screen.rtg_dirty_lines[10], 0);
    pushed.clear();
    rtg_push_dirty_rows(record_push);
    EXPECT_TRUE(pushed.empty()) << "no dirty rows, no update";
    // The last rows of the screen, and rows past it, which are not tracked.
    sdl_mark_rtg_lines(198, 400);
    sdl_mark_rtg_lines(-5, 0);
    rtg_push_dirty_rows(record_push);
    EXPECT_EQ(pushed, (std::vector<std::pair<int, int>>{{0, 1}, {198, 2}}));
    // While the chipset display is shown only the dirty state is reset.
    sdl_mark_rtg_lines(3, 3);
    sdlgfx.card_shown = 0;
    pushed.clear();
    rtg_push_dirty_rows(record_push);
    EXPECT_TRUE(pushed.empty());
    EXPECT_EQ(rtg_screen.rtg_dirty, 0);
    // A hardware surface tracks nothing.
    sdlgfx.hardware_surface = 1;
    sdl_mark_rtg_lines(3, 3);
    EXPECT_EQ(rtg_screen.rtg_dirty, 0);
}

// ---- Fills -----------------------------------------------------------------------------

// Every card format against host screens of each depth: the host shows a fill's pixels as the
// software copy does (or, for a format it cannot show, leaves them).
TEST_F(Card, HostFillAndSoftwareCopyGiveTheSamePixels)
{
    struct Case {
        host_format host;
        uint32_t card_format;
        uint32_t pen;
        bool shown;
    } cases[] = {
        {HOST32, 9, 0x11223344, true},    {HOST32, 1, 0x05, true},          {HOST16, 4, 0xA55A, true},
        {HOST16, 1, 0x07, true},          {HOST24, 3, 0x123456, true},      {HOST8, 1, 0x21, true},
        {HOST32_ARGB, 9, 0x10203040, true}, {HOST32, 6, 0x11223344, false}, {HOST32, 10, 0x1234, false},
        {HOST16, 10, 0x1234, false},      {HOST24, 1, 0x05, false},         {HOST24, 2, 0x123456, false},
        {HOST8, 9, 0x11223344, false},    {HOST32, 8, 0x11223344, false},   {HOST16, 11, 0x1234, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.host.depth) + " bits, card format " + std::to_string(c.card_format));
        std::vector<uint8_t> results[2];
        for (int software = 0; software < 2; software++) {
            start_card(c.host);
            for (int i = 0; i < 256; i++)
                rtg_state.card_palette[i] = card_colour{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                                        static_cast<uint8_t>(i * 3)};
            set_mode(320, 200, c.card_format);
            std::memset(expansion.gfxcard_memory, 0, card_size);
            LogCapture log;
            show(c.host, 320, 200);
            std::memset(sdlgfx.sdl_screen->pixels, 0, static_cast<size_t>(sdlgfx.sdl_screen->pitch) * 200);
            fill_answer = !software;
            host_calls.clear();
            int b = rtg_bytes_per_pixel(c.card_format);
            renderinfo(RI, CARD, 320 * b, c.card_format);
            EXPECT_EQ(fill(RI, 3, 4, 10, 6, c.pen, c.card_format), 1u);
            if (c.shown) {
                EXPECT_EQ(host_calls.size(), 1u) << "the host fill is tried first";
            }
            results[software].assign(static_cast<uint8_t *>(sdlgfx.sdl_screen->pixels),
                                     static_cast<uint8_t *>(sdlgfx.sdl_screen->pixels) + sdlgfx.sdl_screen->pitch * 200);
            // The card memory holds the pen in every pixel, most significant byte first.
            uint8_t pen[4];
            for (int k = 0; k < b; k++)
                pen[k] = static_cast<uint8_t>(c.pen >> (8 * (b - 1 - k)));
            EXPECT_EQ(std::memcmp(card(static_cast<uint32_t>((9 * 320 + 12) * b)), pen, static_cast<size_t>(b)), 0);
            if (!c.shown) {
                const std::string text = log.text();
                const size_t first = text.find("cannot be shown");
                EXPECT_NE(first, std::string::npos);
                EXPECT_EQ(text.find("cannot be shown", first + 1), std::string::npos) << "logged once";
            }
        }
        EXPECT_EQ(results[0], results[1]);
        // Shown formats changed exactly the rectangle's pixels.
        int hb = sdlgfx.sdl_screen->format->BytesPerPixel;
        bool inside_set = false, outside_clear = true;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                bool any = false;
                for (int k = 0; k < hb; k++)
                    any |= results[0][static_cast<size_t>(y * sdlgfx.sdl_screen->pitch + x * hb + k)] != 0;
                bool inside = x >= 3 && x < 13 && y >= 4 && y < 10;
                if (inside && any)
                    inside_set = true;
                if (!inside && any)
                    outside_clear = false;
            }
        EXPECT_EQ(inside_set, c.shown);
        EXPECT_TRUE(outside_clear);
    }
}

TEST_F(Card, FillEdgeCases)
{
    start_card(HOST8);
    set_mode(320, 200, 1);
    show(HOST8, 320, 200);
    renderinfo(RI, CARD, 320, 1);
    LogCapture log;
    // A 1-pixel-wide column goes through the card's write rule, not the host fill.
    host_calls.clear();
    EXPECT_EQ(fill(RI, 5, 10, 1, 3, 0x31, 1), 1u);
    EXPECT_TRUE(host_calls.empty());
    EXPECT_EQ(card(12 * 320 + 5)[0], 0x31);
    EXPECT_EQ(picasso.card_pending.pending_line, 12u);
    picasso_line_refresh();
    EXPECT_EQ(*host_pixel(5, 10), 0x31);
    EXPECT_EQ(*host_pixel(5, 12), 0x31);
    // y = 0xFFFF is refused.
    EXPECT_EQ(fill(RI, 0, 0xFFFF, 4, 4, 1, 1), 0u);
    // A mask: the masked store of the pen's low byte.
    card(50 * 320 + 50)[0] = 0xF0;
    EXPECT_EQ(fill(RI, 50, 50, 2, 2, 0x0F, 1, 0x3C), 1u);
    EXPECT_EQ(card(50 * 320 + 50)[0], (0x0F & 0x3C) | (0xF0 & ~0x3C));
    EXPECT_EQ(*host_pixel(50, 50), (0x0F & 0x3C) | (0xF0 & ~0x3C));
    // A format argument that disagrees with the RenderInfo goes on with the argument's.
    EXPECT_EQ(fill(RI, 0, 100, 2, 2, 0x01020304, 9), 1u);
    EXPECT_NE(log.text().find("Weird Stuff!\n"), std::string::npos);
    EXPECT_EQ(get_long(CARD + 100 * 320 + 4), 0x01020304u);
    // Format 0 has no bytes per pixel: not drawn.
    EXPECT_EQ(fill(RI, 0, 0, 4, 4, 1, 0), 0u);
    EXPECT_EQ(fill(RI, 0, 0, 0, 4, 1, 1), 0u) << "an empty rectangle";
    // A fill off the displayed screen leaves the host alone.
    renderinfo(RI2, CARD + 0x80000, 320, 1);
    host_calls.clear();
    EXPECT_EQ(fill(RI2, 0, 0, 8, 8, 0x55, 1), 1u);
    EXPECT_TRUE(host_calls.empty());
    EXPECT_EQ(card(0x80000 + 7 * 320 + 7)[0], 0x55);
}

// Hostile records are refused without a write outside card memory.
TEST_F(Card, HostileRectanglesAreRefused)
{
    start_card(HOST32);
    map_card(0x40000);
    std::vector<uint8_t> chip_before(mem.chip_ram + 0x8000, mem.chip_ram + 0x80000);
    struct Case {
        const char *what;
        uint32_t memory;
        int bytes_per_row;
        uint32_t x, y, w, h;
    } cases[] = {
        {"huge width", CARD, 4096, 0, 0, 0xFFFF, 2},
        {"huge height", CARD, 4096, 0, 0, 4, 0xFFFE},
        {"rows up from the start", CARD + 100, -4096, 0, 0, 4, 2},
        {"past the end", CARD + 0x40000 - 16, 64, 0, 0, 8, 1},
        {"x past the end", CARD, 0, 0xFFF0, 0, 0x20, 1},
        {"memory outside the card", 0x1000, 64, 0, 0, 4, 4},
        {"memory before the card", CARD - 64, 64, 0, 0, 4, 4},
        {"negative rows wrap", CARD + 0x80000, -32768, 0, 0x7FFF, 1, 1},
        // Rows that would overlap: the bytes per row below the rectangle's row of 16 bytes.
        {"bytes per row below the row", CARD, 8, 0, 0, 4, 4},
        {"bytes per row below the row, going up", CARD + 0x100, -8, 0, 0, 4, 4},
        {"bytes per row 0", CARD, 0, 0, 0, 4, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        renderinfo(RI, c.memory, c.bytes_per_row, 9);
        EXPECT_EQ(fill(RI, c.x, c.y, c.w, c.h, 0xFFFFFFFF, 9), 0u);
        dreg(&r, 7) = 9;
        dreg(&r, 4) = 0xFF;
        EXPECT_EQ(service(31), 0u) << "invert";
        areg(&r, 2) = 0;
        copy_args(0, 0, c.x, c.y, c.w, c.h);
        dreg(&r, 6) = 6;
        EXPECT_EQ(service(28), 0u) << "rectangle operation";
        dreg(&r, 6) = 0xFF;
        EXPECT_EQ(service(25), 0u) << "masked copy";
    }
    for (uint32_t i = 0; i < card_size; i++)
        ASSERT_EQ(expansion.gfxcard_memory[i], 0) << i;
    EXPECT_EQ(std::vector<uint8_t>(mem.chip_ram + 0x8000, mem.chip_ram + 0x80000), chip_before);
    // A RenderInfo whose record is not in memory.
    LogCapture log;
    EXPECT_EQ(fill(0x00F00000 - 4, 0, 0, 1, 1, 0, 9), 0u);
    EXPECT_NE(log.text().find("P96: ERROR - Invalid RenderInfo memory area.\n"), std::string::npos);
}

// A RenderInfo of 0 or 1 bytes per row would let a rectangle of any size pass as a few bytes
// of card memory: each drawing service answers 0 at once, before any loop or buffer, and
// touches nothing.
TEST_F(Card, RowsNarrowerThanTheRectangleAreRefusedAtOnce)
{
    start_card(HOST32);
    std::vector<uint8_t> chip_before(mem.chip_ram + 0x8000, mem.chip_ram + 0x80000);
    // Each call's records (A1, A2, A3) and data registers: a rectangle of 0xFFFF x 0xFFFF,
    // for the copies 0xFFFF x 0xFFEF from row 0 to row 0x10, with the pen and mask of a fill,
    // the mask of a copy, template, pattern or invert, the opcode of a rectangle operation,
    // the minterm and plane mask of a planar blit, and the format.
    enum record_kind { NONE, TEMPLATE, PATTERN, BITMAP };
    constexpr uint32_t W = 0xFFFF, PEN = 0xFFFFFFFF;
    // A Template (2 bytes per row) or Pattern (one word) in chip RAM with both pens set and
    // foreground and background drawn, or a BitMap of the largest size with one plane of
    // clear bits (no memory to check).
    auto write_record = [&](record_kind kind) {
        if (kind == BITMAP) {
            put_word(RECORD, 0xFFFF);
            put_word(RECORD + 2, 0xFFFF);
            put_word(RECORD + 4, 1);
            put_long(RECORD + 8, 0);
            return;
        }
        put_long(RECORD, CHIP_DATA);
        put_long(RECORD + 4, kind == TEMPLATE ? 0x00020001 : 0);
        put_long(RECORD + 8, PEN);
        put_long(RECORD + 12, PEN);
        put_word(RECORD + 16, 0x0001);   // pattern size 0, draw mode 1
    };
    struct Service {
        const char *what;
        uint32_t number;
        uint32_t format;   // the RenderInfo's
        record_kind record;
        uint32_t a1, a2;
        uint32_t d[8];
    };
    const Service services[] = {
        {"fill", 17, 9, NONE, RI, 0, {0, 0, W, W, PEN, 0xFF, 0, 9}},
        {"masked fill", 17, 1, NONE, RI, 0, {0, 0, W, W, 0xFF, 0x3C, 0, 1}},
        {"copy", 25, 9, NONE, RI, 0, {0, 0, 0, 0x10, W, 0xFFEF, 0xFF, 9}},
        {"masked copy", 25, 1, NONE, RI, 0, {0, 0, 0, 0x10, W, 0xFFEF, 0x3C, 1}},
        {"template", 27, 9, TEMPLATE, RI, RECORD, {0, 0, W, W, 0xFF, 0, 0, 9}},
        {"rectangle copy", 28, 9, NONE, RI, 0, {0, 0, 0, 0x10, W, 0xFFEF, 12, 9}},
        {"rectangle exchange", 28, 1, NONE, RI, 0, {0, 0, 0, 0x10, W, 0xFFEF, 30, 1}},
        {"pattern", 30, 1, PATTERN, RI, RECORD, {0, 0, W, W, 0xFF, 0, 0, 1}},
        {"invert", 31, 1, NONE, RI, 0, {0, 0, W, W, 0xFF, 0, 0, 1}},
        {"planar to chunky", 24, 1, BITMAP, RECORD, RI, {0, 0, 0, 0, W, W, 12, 0xFF}},
        {"planar through colours", 32, 9, BITMAP, RECORD, RI, {0, 0, 0, 0, W, W, 12, 0xFF}},
    };
    for (int bytes_per_row : {0, 1}) {
        for (const Service &s : services) {
            SCOPED_TRACE(std::string(s.what) + ", bytes per row " + std::to_string(bytes_per_row));
            renderinfo(RI, CARD, bytes_per_row, s.format);
            if (s.record != NONE)
                write_record(s.record);
            areg(&r, 1) = s.a1;
            areg(&r, 2) = s.a2;
            areg(&r, 3) = CHIP_DATA;   // the colour index mapping of a planar blit
            for (int i = 0; i < 8; i++)
                dreg(&r, i) = s.d[i];
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(service(s.number), 0u);
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            EXPECT_LT(ms.count(), 250);
        }
    }
    for (uint32_t i = 0; i < card_size; i++)
        ASSERT_EQ(expansion.gfxcard_memory[i], 0) << i;
    EXPECT_EQ(std::vector<uint8_t>(mem.chip_ram + 0x8000, mem.chip_ram + 0x80000), chip_before);
}

TEST_F(Card, ModesMustBeOfferedAndPalettesStayInRange)
{
    start_card(HOST32);
    put_word(MODEINFO + 0x12, 4000);
    put_word(MODEINFO + 0x14, 3000);
    areg(&r, 1) = MODEINFO;
    LogCapture log;
    EXPECT_EQ(service(21), 0u);
    EXPECT_EQ(rtg_state.card_width, 0);
    EXPECT_EQ(picasso.mode_set, 0u);
    // Palette entries past 255 are never read or written.
    for (uint32_t i = 0; i < 256 * 3; i++)
        put_byte(BOARD + 0x242 + i, i & 0xFF);
    areg(&r, 0) = BOARD;
    dreg(&r, 0) = 250;
    dreg(&r, 1) = 100;
    EXPECT_EQ(service(19), 1u);
    EXPECT_EQ(picasso.palette_dirty_first, 250);
    EXPECT_EQ(picasso.palette_dirty_end, 256);
    EXPECT_EQ(rtg_state.card_palette[255].blue, (255 * 3 + 2) & 0xFF);
    dreg(&r, 0) = 0xFFFF;
    dreg(&r, 1) = 0xFFFF;
    EXPECT_EQ(service(19), 1u);
    dreg(&r, 0) = 3;
    dreg(&r, 1) = 0;
    EXPECT_EQ(service(19), 1u) << "a count of 0 does nothing";
    EXPECT_EQ(picasso.palette_dirty_first, 250);
    // The same colours again change nothing.
    picasso.palette_dirty_first = 256;
    picasso.palette_dirty_end = -1;
    dreg(&r, 0) = 250;
    dreg(&r, 1) = 6;
    EXPECT_EQ(service(19), 1u);
    EXPECT_EQ(picasso.palette_dirty_end, -1);
    // The host palette clamps as well.
    rtg_state.card_format = 1;
    sdlgfx.card_shown = 1;
    host_screen(HOST32, 8, 8);
    rtg_host_screen.colour_lookup[255] = 0;
    sdl_set_rtg_palette(200, 1000);
    sdl_set_rtg_palette(-10, 20);
    sdl_set_rtg_palette(300, 5);
    EXPECT_EQ(rtg_host_screen.colour_lookup[255], SDL_MapRGB(sdlgfx.sdl_screen->format, rtg_state.card_palette[255].red,
                                                             rtg_state.card_palette[255].green,
                                                             rtg_state.card_palette[255].blue) &
                                                      0xFFFFFF);
}

TEST_F(Card, PaletteChangesReachTheHostAtTheFrameEnd)
{
    // An 8-bit mode on a 32-bit host: the whole screen is redrawn through the lookup.
    start_card(HOST32);
    set_mode(320, 200, 1);
    show(HOST32, 320, 200);
    card(0)[0] = 7;
    for (uint32_t i = 0; i < 3; i++)
        put_byte(BOARD + 0x242 + 3 * 7 + i, 0xFF * (i == 1));
    areg(&r, 0) = BOARD;
    dreg(&r, 0) = 7;
    dreg(&r, 1) = 1;
    EXPECT_EQ(service(19), 1u);
    EXPECT_EQ(host_value(0, 0), 0u) << "not before the frame end";
    host_calls.clear();
    picasso_vsync();
    EXPECT_EQ(host_calls, (std::vector<std::string>{"palette 7 1"}));
    EXPECT_EQ(host_value(0, 0), 0x00FF00u);
    EXPECT_EQ(picasso.palette_dirty_first, 256);
    // On an 8-bit host only the palette is passed.
    start_card(HOST8);
    set_mode(320, 200, 1);
    show(HOST8, 320, 200);
    card(0)[0] = 9;
    put_byte(BOARD + 0x242 + 27, 0x80);
    dreg(&r, 0) = 9;
    dreg(&r, 1) = 1;
    EXPECT_EQ(service(19), 1u);
    picasso_vsync();
    EXPECT_EQ(*host_pixel(0, 0), 7) << "no redraw";
    EXPECT_EQ(rtg_screen.rtg_palette[9].r, 0x80);
    EXPECT_EQ(sdlgfx.sdl_screen->format->palette->colors[9].r, 0x80);
    // A true-colour mode leaves the palette alone on a switch.
    start_card(HOST32);
    set_mode(320, 200, 9);
    rtg_host_screen.colour_lookup[3] = 0x1234;
    show(HOST32, 320, 200);
    EXPECT_EQ(rtg_host_screen.colour_lookup[3], 0x1234u);
}

// ---- Rectangle operations ---------------------------------------------------------------

TEST_F(Card, TheSixteenOperationsInvertAndExchange)
{
    start_card(HOST32);
    renderinfo(RI, CARD, 64, 1);
    renderinfo(RI2, CARD + 0x1000, 64, 1);
    const uint8_t S = 0xCC, D = 0xAA;   // every pair of source and destination bits
    for (int op = 0; op <= 31; op++) {
        SCOPED_TRACE(op);
        // A row of 7 bytes takes the word path and the byte path.
        for (int i = 0; i < 7; i++) {
            card(64 + 2 + i)[0] = S;
            card(0x1000 + 64 * 3 + 4 + i)[0] = D;
        }
        areg(&r, 1) = RI;
        areg(&r, 2) = RI2;
        rect_args(2, 1, 4, 3);
        dreg(&r, 4) = 7;
        dreg(&r, 5) = 1;
        dreg(&r, 6) = static_cast<uint32_t>(op);
        LogCapture log;
        EXPECT_EQ(service(28), 1u);
        uint8_t expect = D, expect_src = S;
        if (op <= 15 && op != 10) {
            expect = 0;
            for (int bit = 0; bit < 8; bit++) {
                int s = (S >> bit) & 1, d = (D >> bit) & 1;
                expect |= static_cast<uint8_t>(((op >> (s * 2 + d)) & 1) << bit);
            }
        } else if (op == 30) {
            expect = S;
            expect_src = D;
        }
        for (int i = 0; i < 7; i++) {
            EXPECT_EQ(card(0x1000 + 64 * 3 + 4 + i)[0], expect) << i;
            EXPECT_EQ(card(64 + 2 + i)[0], expect_src) << i;
        }
        EXPECT_EQ(card(0x1000 + 64 * 3 + 11)[0], 0) << "the row ends at its width";
        if (op == 10)
            EXPECT_EQ(log.text(), "P96: WARNING - BlitRect() being called with opcode of BLIT_DST\n");
        else if (op == 16)
            EXPECT_NE(log.text().find("BLIT_LAST"), std::string::npos);
        else
            EXPECT_EQ(log.text(), "");
    }
    // Invert: the mask counts for 1-byte pixels only.
    card(0x2000)[0] = 0x0F;
    renderinfo(RI, CARD + 0x2000, 16, 1);
    areg(&r, 1) = RI;
    rect_args(0, 0, 1, 1);
    dreg(&r, 4) = 0x3C;
    dreg(&r, 7) = 1;
    EXPECT_EQ(service(31), 1u);
    EXPECT_EQ(card(0x2000)[0], 0x0F ^ 0x3C);
    renderinfo(RI, CARD + 0x2000, 16, 9);
    dreg(&r, 7) = 9;
    EXPECT_EQ(service(31), 1u);
    EXPECT_EQ(get_long(CARD + 0x2000), (static_cast<uint32_t>(0x0F ^ 0x3C) << 24 ^ 0xFFFFFFFF) & 0xFFFFFFFF);
}

TEST_F(Card, OverlappingCopiesKeepTheirSource)
{
    start_card(HOST32);
    struct Case {
        uint32_t sx, sy, dx, dy;
    } cases[] = {{0, 0, 3, 0}, {3, 0, 0, 0}, {0, 0, 0, 2}, {0, 2, 0, 0}, {1, 1, 2, 3}, {2, 3, 1, 1}};
    for (int service_no : {25, 28}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(service_no) + ": " + std::to_string(c.sx) + "," + std::to_string(c.sy) +
                         " to " + std::to_string(c.dx) + "," + std::to_string(c.dy));
            uint8_t grid[8][16];
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 16; x++)
                    grid[y][x] = static_cast<uint8_t>(y * 16 + x + 1);
            std::memcpy(card(0), grid, sizeof grid);
            renderinfo(RI, CARD, 16, 1);
            areg(&r, 1) = RI;
            areg(&r, 2) = 0;
            copy_args(c.sx, c.sy, c.dx, c.dy, 6, 4);
            dreg(&r, 6) = service_no == 28 ? 12 : 0xFF;
            EXPECT_EQ(service(static_cast<uint32_t>(service_no)), 1u);
            for (int y = 0; y < 4; y++)
                for (int x = 0; x < 6; x++)
                    EXPECT_EQ(card(static_cast<uint32_t>((c.dy + y) * 16 + c.dx + x))[0], grid[c.sy + y][c.sx + x]);
        }
    }
    // A masked copy merges the masked bits.
    card(0)[0] = 0xFF;
    card(1)[0] = 0x00;
    areg(&r, 1) = RI;
    copy_args(0, 0, 1, 0, 1, 1);
    dreg(&r, 6) = 0x0F;
    EXPECT_EQ(service(25), 1u);
    EXPECT_EQ(card(1)[0], 0x0F);
}

// ---- Patterns and templates -------------------------------------------------------------

TEST_F(Card, PatternsRepeatRotateAndDrawByMode)
{
    start_card(HOST32);
    renderinfo(RI, CARD, 32, 1);
    const uint16_t words[4] = {0x8000, 0x4000, 0x2000, 0xF00F};
    for (int i = 0; i < 4; i++)
        put_word(CHIP_DATA + 2 * static_cast<uint32_t>(i), words[i]);
    auto pattern = [&](uint32_t x_off, uint32_t y_off, int size, int mode, uint32_t fg, uint32_t bg) {
        put_long(RECORD, CHIP_DATA);
        put_word(RECORD + 4, x_off);
        put_word(RECORD + 6, y_off);
        put_long(RECORD + 8, fg);
        put_long(RECORD + 12, bg);
        put_byte(RECORD + 16, static_cast<uint32_t>(size));
        put_byte(RECORD + 17, static_cast<uint32_t>(mode));
    };
    auto draw = [&](uint32_t mask = 0xFF) {
        areg(&r, 1) = RI;
        areg(&r, 2) = RECORD;
        rect_args(0, 0, 20, 8);
        dreg(&r, 4) = mask;
        return service(30);
    };
    struct Case {
        uint32_t x_off, y_off;
        int size, mode;
        int row, col;
        uint8_t expect;
    } cases[] = {
        {0, 0, 2, 0, 0, 0, 0xAA},   // bit 15 of word 0 set: foreground
        {0, 0, 2, 0, 0, 1, 0x11},   // clear in mode 0: the pixel stays
        {0, 0, 2, 1, 0, 1, 0xBB},   // clear in mode 1: background
        {0, 0, 2, 0, 4, 0, 0xAA},   // size 2 repeats every 4 rows
        {0, 0, 2, 0, 1, 1, 0xAA},
        {0, 0, 2, 0, 0, 16, 0xAA},  // every run of 16 starts again
        {0, 1, 2, 0, 0, 1, 0xAA},   // y offset 1 starts with word 1
        {4, 0, 2, 0, 3, 0, 0x11},   // x offset 4: 0xF00F rotated left by 4 is 0x00FF
        {4, 0, 2, 0, 3, 8, 0xAA},
        {4, 0, 2, 0, 3, 7, 0x11},
        {0, 0, 1, 0, 2, 0, 0xAA},   // size 1 repeats every 2 rows
        {0, 0, 2, 4, 0, 0, 0x11},   // inverse: the set bit leaves the pixel
        {0, 0, 2, 4, 0, 1, 0xAA},
        {0, 0, 2, 5, 0, 0, 0xBB},
        {0, 0, 2, 2, 0, 0, 0xAA ^ 0x11},   // complement XORs with the foreground
        {0, 0, 2, 6, 0, 0, 0xAA ^ 0x11},   // never inverted
        {0, 0, 2, 2, 0, 1, 0x11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x_off) + "/" + std::to_string(c.y_off) + " size " + std::to_string(c.size) +
                     " mode " + std::to_string(c.mode) + " at " + std::to_string(c.row) + "," + std::to_string(c.col));
        std::memset(card(0), 0x11, 32 * 8);
        pattern(c.x_off, c.y_off, c.size, c.mode, 0xAA, 0xBB);
        EXPECT_EQ(draw(), 1u);
        EXPECT_EQ(card(static_cast<uint32_t>(c.row * 32 + c.col))[0], c.expect);
        EXPECT_EQ(card(static_cast<uint32_t>(c.row * 32 + 20))[0], 0x11) << "past the width";
    }
    // A mask: masked stores; with complement, not drawn.
    std::memset(card(0), 0xF0, 32);
    pattern(0, 0, 2, 1, 0x0F, 0x00);
    EXPECT_EQ(draw(0x3C), 1u);
    EXPECT_EQ(card(0)[0], (0x0F & 0x3C) | (0xF0 & ~0x3C));
    pattern(0, 0, 2, 2, 0x0F, 0x00);
    EXPECT_EQ(draw(0x3C), 0u);
    // Sizes whose pattern cannot lie in memory are refused.
    LogCapture log;
    pattern(0, 0, 31, 0, 1, 0);
    EXPECT_EQ(draw(), 0u);
    pattern(0, 0, 40, 0, 1, 0);
    EXPECT_EQ(draw(), 0u);
    pattern(0, 0, 2, 0, 1, 0);
    put_long(RECORD, 0x1FFFFC);   // the 4 words would run past chip RAM
    EXPECT_EQ(draw(), 0u);
    EXPECT_NE(log.text().find("P96: ERROR - Invalid Pattern memory area.\n"), std::string::npos);
    // Pixels of 3 and 4 bytes take the pens most significant byte first.
    renderinfo(RI, CARD, 96, 2);
    pattern(0, 0, 2, 1, 0x112233, 0x445566);
    EXPECT_EQ(draw(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(card(0), card(6)), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    pattern(0, 0, 2, 2, 0x0000FF, 0);
    EXPECT_EQ(draw(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(card(0), card(3)), (std::vector<uint8_t>{0x11, 0x22, 0x33 ^ 0xFF}));
    renderinfo(RI, CARD, 128, 9);
    pattern(0, 0, 2, 1, 0x01020304, 0x05060708);
    EXPECT_EQ(draw(), 1u);
    EXPECT_EQ(get_long(CARD), 0x01020304u);
    EXPECT_EQ(get_long(CARD + 4), 0x05060708u);
}

TEST_F(Card, TemplatesDrawTheirBits)
{
    start_card(HOST32);
    renderinfo(RI, CARD, 32, 1);
    // Two rows of template bits, 4 bytes apart.
    const uint8_t bits[] = {0xA5, 0x0F, 0xF0, 0x00, 0x81, 0x00, 0x00, 0x00};
    for (uint32_t i = 0; i < sizeof bits; i++)
        put_byte(CHIP_DATA + i, bits[i]);
    auto draw = [&](uint32_t memory, int bpr, uint32_t x_off, int mode, uint32_t w = 12, uint32_t h = 2) {
        std::memset(card(0), 0x11, 32 * 4);
        put_long(RECORD, memory);
        put_word(RECORD + 4, static_cast<uint32_t>(bpr) & 0xFFFF);
        put_byte(RECORD + 6, x_off);
        put_byte(RECORD + 7, static_cast<uint32_t>(mode));
        put_long(RECORD + 8, 0xAA);
        put_long(RECORD + 12, 0xBB);
        areg(&r, 1) = RI;
        areg(&r, 2) = RECORD;
        rect_args(0, 0, w, h);
        dreg(&r, 4) = 0xFF;
        return service(27);
    };
    auto row = [&](int y, int n) {
        std::string s;
        for (int x = 0; x < n; x++)
            s += card(static_cast<uint32_t>(y * 32 + x))[0] == 0xAA ? '#' : card(static_cast<uint32_t>(y * 32 + x))[0] == 0xBB ? '.' : '-';
        return s;
    };
    EXPECT_EQ(draw(CHIP_DATA, 4, 0, 0), 1u);
    EXPECT_EQ(row(0, 13), "#-#--#-#----" "-");
    EXPECT_EQ(row(1, 13), "#------#----" "-");
    EXPECT_EQ(draw(CHIP_DATA, 4, 0, 1), 1u);
    EXPECT_EQ(row(0, 13), "#.#..#.#...." "-");
    EXPECT_EQ(draw(CHIP_DATA, 4, 0, 4), 1u) << "inverse";
    EXPECT_EQ(row(0, 13), "-#-##-#-####" "-");
    // x offset 3 starts 3 bits in; x offset 9 a byte further on as well.
    EXPECT_EQ(draw(CHIP_DATA, 4, 3, 0), 1u);
    EXPECT_EQ(row(0, 13), "--#-#----###" "-");
    EXPECT_EQ(draw(CHIP_DATA, 4, 9, 0), 1u);
    EXPECT_EQ(row(0, 13), "---########-" "-");
    // Rows going up in memory.
    EXPECT_EQ(draw(CHIP_DATA + 4, -4, 0, 0), 1u);
    EXPECT_EQ(row(0, 13), "#------#----" "-");
    EXPECT_EQ(row(1, 13), "#-#--#-#----" "-");
    // Complement is not drawn; bits past the end of memory are refused.
    EXPECT_EQ(draw(CHIP_DATA, 4, 0, 2), 0u);
    LogCapture log;
    EXPECT_EQ(draw(0x1FFFFF, 4, 0, 0, 12, 1), 0u);
    EXPECT_EQ(draw(CHIP_DATA, -0x8000, 0, 0, 12, 2), 0u);
    EXPECT_NE(log.text().find("P96: ERROR - Invalid Template memory area.\n"), std::string::npos);
    EXPECT_EQ(draw(0x1FFFFE, 4, 0, 0, 12, 1), 1u) << "two bytes at the very end of chip RAM";
}

// ---- Planar conversion ------------------------------------------------------------------

TEST_F(Card, PlanarToChunky)
{
    start_card(HOST32);
    renderinfo(RI, CARD, 32, 1);
    // A BitMap of 4 bytes per row, 3 rows, 3 planes: plane 0 in memory, plane 1 all set, plane
    // 2 all clear.
    const uint8_t plane0[12] = {0xA5, 0x3C, 0xFF, 0x00, 0x01, 0x80, 0, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 12; i++)
        put_byte(CHIP_DATA + i, plane0[i]);
    auto bitmap = [&](int depth, uint32_t p0, uint32_t p1, uint32_t p2) {
        put_word(RECORD, 4);
        put_word(RECORD + 2, 3);
        put_byte(RECORD + 5, static_cast<uint32_t>(depth));
        put_long(RECORD + 8, p0);
        put_long(RECORD + 12, p1);
        put_long(RECORD + 16, p2);
    };
    auto blit = [&](uint32_t sx, uint32_t sy, uint32_t w, uint32_t h, uint32_t plane_mask, uint32_t minterm = 12) {
        std::memset(card(0), 0xEE, 32 * 4);
        areg(&r, 1) = RECORD;
        areg(&r, 2) = RI;
        copy_args(sx, sy, 1, 0, w, h);
        dreg(&r, 6) = minterm;
        dreg(&r, 7) = plane_mask;
        return service(24);
    };
    auto row = [&](int y, int n) { return std::vector<uint8_t>(card(static_cast<uint32_t>(y * 32)), card(static_cast<uint32_t>(y * 32 + n))); };
    bitmap(3, CHIP_DATA, 0xFFFFFFFF, 0);
    EXPECT_EQ(blit(0, 0, 10, 2, 0xFF), 1u);
    EXPECT_EQ(row(0, 12), (std::vector<uint8_t>{0xEE, 3, 2, 3, 2, 2, 3, 2, 3, 2, 2, 0xEE}));
    EXPECT_EQ(row(1, 12), (std::vector<uint8_t>{0xEE, 2, 2, 2, 2, 2, 2, 2, 3, 3, 2, 0xEE}));
    // Source x 4 starts in the middle of a byte; the plane mask drops plane 1.
    EXPECT_EQ(blit(4, 0, 6, 1, 0x01), 1u);
    EXPECT_EQ(row(0, 8), (std::vector<uint8_t>{0xEE, 0, 1, 0, 1, 0, 0, 0xEE}));
    // Planes set by 0xFFFFFFFF give every pixel their bit.
    bitmap(2, 0xFFFFFFFF, 0xFFFFFFFF, 0);
    EXPECT_EQ(blit(0, 0, 3, 1, 0xFF), 1u);
    EXPECT_EQ(row(0, 5), (std::vector<uint8_t>{0xEE, 3, 3, 3, 0xEE}));
    // Refused: another minterm, a source beyond the BitMap, a plane outside memory, too deep.
    bitmap(3, CHIP_DATA, 0xFFFFFFFF, 0);
    EXPECT_EQ(blit(0, 0, 4, 1, 0xFF, 0xC0), 0u);
    EXPECT_EQ(blit(0, 2, 4, 2, 0xFF), 0u);
    EXPECT_EQ(blit(30, 0, 4, 1, 0xFF), 0u);
    EXPECT_EQ(blit(0, 0, 33, 1, 0xFF), 0u);
    EXPECT_EQ(blit(28, 2, 4, 1, 0xFF), 1u) << "the last bits of the last row";
    bitmap(1, 0x1FFFF8, 0, 0);
    EXPECT_EQ(blit(0, 0, 4, 1, 0xFF), 0u);
    LogCapture log;
    bitmap(9, CHIP_DATA, 0, 0);
    EXPECT_EQ(blit(0, 0, 4, 1, 0xFF), 0u);
    EXPECT_EQ(log.text(), "P96: WARNING - Can't handle 9-bit deep bitmap\n");
    // Only 1-byte targets.
    bitmap(1, CHIP_DATA, 0, 0);
    renderinfo(RI, CARD, 64, 9);
    EXPECT_EQ(blit(0, 0, 4, 1, 0xFF), 0u);
}

TEST_F(Card, PlanarThroughAColourTable)
{
    start_card(HOST32);
    const uint8_t plane0[4] = {0xA0, 0, 0, 0}, plane1[4] = {0x60, 0, 0, 0};
    for (uint32_t i = 0; i < 4; i++) {
        put_byte(CHIP_DATA + i, plane0[i]);
        put_byte(CHIP_DATA + 0x10 + i, plane1[i]);
    }
    put_word(RECORD, 4);
    put_word(RECORD + 2, 1);
    put_byte(RECORD + 5, 2);
    put_long(RECORD + 8, CHIP_DATA);
    put_long(RECORD + 12, CHIP_DATA + 0x10);
    constexpr uint32_t MAP = 0x6000;
    for (uint32_t i = 0; i < 256; i++)
        put_long(MAP + 4 + 4 * i, 0x10203000 + i);
    auto blit = [&](uint32_t format, uint32_t sx, uint32_t w) {
        renderinfo(RI, CARD, 64, format);
        std::memset(card(0), 0xEE, 64);
        areg(&r, 1) = RECORD;
        areg(&r, 2) = RI;
        areg(&r, 3) = MAP;
        copy_args(sx, 0, 0, 0, w, 1);
        dreg(&r, 6) = 12;
        return service(32);
    };
    EXPECT_EQ(blit(9, 0, 4), 1u);
    EXPECT_EQ(get_long(CARD + 0), 0x10203001u);
    EXPECT_EQ(get_long(CARD + 4), 0x10203002u);
    EXPECT_EQ(get_long(CARD + 8), 0x10203003u);
    EXPECT_EQ(get_long(CARD + 12), 0x10203000u);
    EXPECT_EQ(get_long(CARD + 16), 0xEEEEEEEEu);
    EXPECT_EQ(blit(2, 1, 2), 1u);
    EXPECT_EQ(std::vector<uint8_t>(card(0), card(7)), (std::vector<uint8_t>{0x20, 0x30, 0x02, 0x20, 0x30, 0x03, 0xEE}));
    EXPECT_EQ(blit(10, 2, 1), 1u);
    EXPECT_EQ(get_word(CARD), 0x3003u);
    EXPECT_EQ(blit(1, 0, 4), 0u) << "a 1-byte target is not drawn";
    EXPECT_EQ(blit(9, 0, 33), 0u) << "past the BitMap's row";
}

// ---- Board set-up, memory, switching ----------------------------------------------------

TEST_F(Card, TheBoardRecordsInTheTopOfCardMemory)
{
    map_card(0x800000);
    video_host_modes = {{1000, 700}};
    start_card(HOST32);
    areg(&r, 0) = BOARD;
    EXPECT_EQ(service(16), 0xFFFFFFFFu);
    EXPECT_EQ(get_long(BOARD + 4), CARD);
    EXPECT_EQ(get_long(BOARD + 12), 0x800000u - 0x8000);
    EXPECT_EQ(service(16), 0u) << "reported once";
    // An empty resolution list: head points at the tail field, tail predecessor at the head.
    put_long(BOARD + 158, BOARD + 162);
    put_long(BOARD + 162, 0);
    put_long(BOARD + 166, BOARD + 158);
    areg(&r, 2) = BOARD;
    EXPECT_EQ(service(29), 0u);
    EXPECT_EQ(get_long(BOARD + 170), 14u);
    EXPECT_EQ(get_word(BOARD + 184), 8u);
    EXPECT_EQ(get_word(BOARD + 190), 0x202u);
    EXPECT_EQ(get_word(BOARD + 200), 0x202u);
    EXPECT_EQ(get_word(BOARD + 222 + 2), 1280u);
    EXPECT_EQ(get_word(BOARD + 232 + 2), 1024u);
    EXPECT_EQ(get_word(BOARD + 222), 320u);
    // The first resolution is 1280x1024 with a 1- and a 4-byte ModeInfo.
    const uint32_t first_info = CARD + 0x7FFFD0, first_res = CARD + 0x7FC000;
    EXPECT_EQ(get_word(first_info + 0x12), 1280u);
    EXPECT_EQ(get_word(first_info + 0x14), 1024u);
    EXPECT_EQ(get_byte(first_info + 0x16), 8u);
    EXPECT_EQ(get_byte(first_info + 0x2A), 98u);
    EXPECT_EQ(get_byte(first_info + 0x2B), 14u);
    EXPECT_EQ(get_long(first_info + 0x2C), 1280u * 1024 * 75);
    EXPECT_EQ(get_byte(first_info + 0x16 - 48), 32u);
    EXPECT_EQ(get_long(first_res + 42), 0x50071000u);
    EXPECT_EQ(get_word(first_res + 46), 1280u);
    EXPECT_EQ(get_word(first_res + 50), 2u);
    EXPECT_EQ(get_long(first_res + 52), 0u) << "no planar mode";
    EXPECT_EQ(get_long(first_res + 56), first_info);
    EXPECT_EQ(get_long(first_res + 68), first_info - 48);
    EXPECT_EQ(get_long(first_res + 72), BOARD);
    EXPECT_EQ(get_long(first_res + 10), first_res + 14);
    std::string name;
    for (uint32_t a = first_res + 14; get_byte(a) != 0; a++)
        name += static_cast<char>(get_byte(a));
    EXPECT_EQ(name, "P96-0:kytgfx:1280x1024");
    // The list: head, then each record in order, tail predecessor the last one.
    EXPECT_EQ(get_long(BOARD + 158), first_res);
    EXPECT_EQ(get_long(first_res + 4), BOARD + 158);
    const uint32_t second = get_long(first_res);
    EXPECT_EQ(second, first_res + 80);
    EXPECT_EQ(get_long(second + 4), first_res);
    // The 1000x700 host size gets the identifier of its index (after 1280, 1152, 1024).
    EXPECT_EQ(get_word(first_res + 3 * 80 + 46), 1000u);
    EXPECT_EQ(get_long(first_res + 3 * 80 + 42), 0x50091000u + 3 * 0x10000);
    const uint32_t last = get_long(BOARD + 166);
    EXPECT_EQ(get_long(last), BOARD + 162);
    EXPECT_EQ(get_word(last + 46), 320u);
    EXPECT_EQ(get_word(last + 48), 200u);
    EXPECT_EQ(get_long(last + 42), 0x50001000u);
    // No card memory: nothing to report.
    expansion.gfxcard_allocated = 0;
    picasso_init();
    EXPECT_EQ(service(16), 0u);
    expansion.gfxcard_allocated = 0x800000;
}

TEST_F(Card, LargeModesDoNotFitSmallCards)
{
    map_card(0x100000);
    start_card(HOST32);
    areg(&r, 2) = BOARD;
    put_long(BOARD + 166, BOARD + 158);
    EXPECT_EQ(service(29), 0u);
    // 1 MB less 32 KB holds no 1280x1024 mode, whose record gets no ModeInfo; the first
    // ModeInfo is 1152x864 at 1 byte.
    const uint32_t first_res = CARD + 0x100000 - 0x4000;
    EXPECT_EQ(get_word(first_res + 46), 1280u);
    EXPECT_EQ(get_long(first_res + 56), 0u);
    EXPECT_EQ(get_long(first_res + 68), 0u);
    const uint32_t first_info = CARD + 0x100000 - 48;
    EXPECT_EQ(get_word(first_info + 0x12), 1152u);
    EXPECT_EQ(get_byte(first_info + 0x16), 8u);
}

TEST_F(Card, TheDisplaySwitchAndAModeShowARectangle)
{
    start_card(HOST32);
    dreg(&r, 0) = 1;
    EXPECT_EQ(service(18), 0u);
    EXPECT_EQ(drawing.rtg_requested, 1u);
    set_mode(320, 200, 9);
    renderinfo(RI, CARD, 1280, 9);
    EXPECT_EQ(fill(RI, 20, 30, 40, 10, 0x0000FF00, 9), 1u);   // red, drawn while not shown
    host_calls.clear();
    show(HOST32, 320, 200);
    EXPECT_EQ(host_calls, (std::vector<std::string>{"reopen 1 320 200"}));
    EXPECT_EQ(rtg_host_screen.ready, 1);
    EXPECT_EQ(rtg_host_screen.row_bytes, sdlgfx.sdl_screen->pitch);
    uint8_t red, green, blue;
    SDL_GetRGB(host_value(20, 30), sdlgfx.sdl_screen->format, &red, &green, &blue);
    EXPECT_EQ(red, 0xFF);
    SDL_GetRGB(host_value(59, 39), sdlgfx.sdl_screen->format, &red, &green, &blue);
    EXPECT_EQ(red, 0xFF);
    EXPECT_EQ(host_value(60, 39), 0u);
    EXPECT_EQ(host_value(19, 30), 0u);
    // A second switch to the card does nothing; back to the chipset display reopens it.
    host_calls.clear();
    rtg_ops->switch_rtg(1);
    EXPECT_TRUE(host_calls.empty());
    dreg(&r, 0) = 0;
    EXPECT_EQ(service(18), 1u);
    EXPECT_EQ(drawing.rtg_requested, 0u);
    drawing.rtg_shown = 0;
    rtg_ops->switch_rtg(0);
    EXPECT_EQ(host_calls, (std::vector<std::string>{"reopen 0 320 200"}));
    EXPECT_EQ(sdlgfx.card_shown, 0);
    // A mode change while shown reopens at the new size.
    host_calls.clear();
    sdlgfx.card_shown = 1;
    sdl_set_rtg_mode(640, 480, 32);
    EXPECT_EQ(host_calls, (std::vector<std::string>{"reopen 1 640 480"}));
    EXPECT_EQ(rtg_host_screen.width, 640);
    // A refresh without a screen address says so.
    rtg_state.screen_address = 0;
    drawing.rtg_shown = 1;
    LogCapture log;
    picasso_refresh(1);
    EXPECT_EQ(log.text(), "P96: ERROR - picasso_refresh() can't refresh!\n");
    // The refresh makes the beam follow the card.
    const uint32_t beamcon0_before = beam.beamcon0;
    const uint16_t vtotal_before = beam.regs.vtotal;
    picasso.card_frame_lines = 260;
    rtg_state.screen_address = CARD;
    picasso_refresh(1);
    EXPECT_EQ(picasso.card_vtotal_set, 1u);
    EXPECT_EQ(beam.regs.vtotal, 260);
    EXPECT_EQ(beam.beamcon0 & 0x80, 0x80u);
    picasso.card_frame_lines = 0;
    picasso.card_vtotal_set = 0;
    beam.beamcon0 = beamcon0_before;
    beam.regs.vtotal = vtotal_before;
}

TEST_F(Card, HostClipsToTheSurface)
{
    start_card(HOST8);
    set_mode(640, 480, 1);
    // The host gave a smaller surface than the mode: nothing is written past it.
    show(HOST8, 100, 50);
    std::memset(expansion.gfxcard_memory, 0x5A, 640 * 480);
    picasso_refresh(1);
    EXPECT_EQ(*host_pixel(99, 49), 0x5A);
    put_byte(CARD + 479 * 640 + 639, 1);
    picasso_line_refresh();
    renderinfo(RI, CARD, 640, 1);
    EXPECT_EQ(fill(RI, 90, 40, 200, 200, 0x33, 1), 1u);
    EXPECT_EQ(*host_pixel(99, 49), 0x33);
    EXPECT_EQ(*host_pixel(89, 49), 0x5A);
    EXPECT_EQ(sdl_fill_rtg_rect(-20, -20, 10, 10, 1), 1);
    EXPECT_EQ(sdl_blit_rtg_rect(90, 0, 0, 0, 20, 1, 12), 0) << "a source past the surface";
    EXPECT_EQ(sdl_blit_rtg_rect(0, 0, 10, 0, 20, 1, 6), 0) << "only plain copies";
}

// The card on the SDL display driver itself (SDL's dummy video driver, 8 bits deep): a mode
// switch shows the card's filled rectangle in the SDL screen, and switching back opens the
// chipset display again, as drawing's frame end switches them.
class CardOnTheDisplay : public Card {
protected:
    void SetUp() override
    {
        Card::SetUp();
        prefs_set_defaults(&current_prefs, 0);
        current_prefs.cpu_24bit_addressing = 0;
        std::memcpy(static_cast<void *>(&pending_prefs), &current_prefs, sizeof pending_prefs);
        ASSERT_EQ(sdl_display_probe(), 1);
        ASSERT_EQ(sdl_display_start(), 1);
        rtg_ops = &sdl_rtg_ops;
        picasso_forget_modes();
        picasso_init();
    }
    void TearDown() override
    {
        drawing.rtg_shown = drawing.rtg_requested = 0;
        sdl_display_close();
        Card::TearDown();
    }
    // Drawing's frame end: the shown display follows the requested one.
    void frame_end_switch()
    {
        if (drawing.rtg_requested == drawing.rtg_shown)
            return;
        drawing.rtg_shown = drawing.rtg_requested;
        sdl_switch_rtg(drawing.rtg_shown);
        picasso_refresh_now(drawing.rtg_shown);
    }
};

TEST_F(CardOnTheDisplay, AModeSwitchShowsTheCardAndSwitchingBackTheChipsetDisplay)
{
    ASSERT_EQ(sdlgfx.display_depth, 8);
    EXPECT_EQ(rtg_host_screen.pixel_format, RTG_FORMAT_CLUT);
    ASSERT_GT(picasso.mode_count, 0);
    const int chipset_w = sdlgfx.sdl_screen->w, chipset_h = sdlgfx.sdl_screen->h;
    // The driver sets a 320x200 palette mode with its screen at the card's start, colour 5 a
    // green, and fills a rectangle with it.
    set_mode(320, 200, 1);
    put_byte(BOARD + 0x242 + 15, 0x10);
    put_byte(BOARD + 0x242 + 16, 0xE0);
    put_byte(BOARD + 0x242 + 17, 0x20);
    areg(&r, 0) = BOARD;
    dreg(&r, 0) = 5;
    dreg(&r, 1) = 1;
    ASSERT_EQ(service(19), 1u);
    renderinfo(RI, CARD, 320, 1);
    ASSERT_EQ(fill(RI, 40, 30, 100, 50, 5, 1), 1u);
    dreg(&r, 0) = 1;
    service(18);
    frame_end_switch();
    picasso_vsync();
    SDL_Surface *s = sdlgfx.sdl_screen;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(sdlgfx.card_shown, 1);
    EXPECT_EQ(s->w, 320);
    EXPECT_EQ(s->h, 200);
    EXPECT_EQ(rtg_host_screen.ready, 1);
    auto pixel = [&](int x, int y) { return static_cast<uint8_t *>(s->pixels)[y * s->pitch + x]; };
    EXPECT_EQ(pixel(40, 30), 5);
    EXPECT_EQ(pixel(139, 79), 5);
    EXPECT_EQ(pixel(140, 79), 0);
    EXPECT_EQ(pixel(39, 30), 0);
    EXPECT_EQ(pixel(40, 80), 0);
    EXPECT_EQ(s->format->palette->colors[5].g, 0xE0);
    EXPECT_EQ(s->format->palette->colors[5].r, 0x10);
    // A CPU write into the shown screen reaches it once its row is left.
    put_byte(CARD + 150 * 320 + 7, 5);
    put_byte(CARD + 151 * 320, 0);
    EXPECT_EQ(pixel(7, 150), 5);
    sdl_push_rtg_rows();
    EXPECT_EQ(rtg_screen.rtg_dirty, 0);
    // Back to the chipset display.
    dreg(&r, 0) = 0;
    EXPECT_EQ(service(18), 1u);
    frame_end_switch();
    s = sdlgfx.sdl_screen;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(sdlgfx.card_shown, 0);
    EXPECT_EQ(s->w, chipset_w);
    EXPECT_EQ(s->h, chipset_h);
    EXPECT_EQ(host_display.pixels, s->pixels);
    EXPECT_EQ(host_display.row_bytes, s->pitch);
    // Writes to card memory while the chipset display is shown only store.
    put_byte(CARD + 5, 9);
    EXPECT_EQ(picasso.card_pending.line_start, NO_PENDING_LINE);
}

} // namespace
