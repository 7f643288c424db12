// Sprites on the chipset's beam: the DMA slots and the lines they fetch on, the spans and
// pixels the decisions record, the three kinds of collision, the width and resolution
// settings and the "SPRn" chunk bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bitplanes.h"
#include "chipset_fixture.h"
#include "custom.h"
#include "debug.h"
#include "drawing.h"
#include "line_handler.h"
#include "linerec.h"
#include "options.h"
#include "sprites.h"

namespace {

class Sprites : public FreshDisplay {
protected:
    // The beam to colour clock h of the line, the display decisions (with the sprite DMA)
    // brought up to it.
    static void catch_up_to(int h)
    {
        beam_to(h);
        display_catch_up(h);
    }
    // Sprite n shown from lores pixel x on the current line by register writes (POS, CTL,
    // DATB, DATA: the DATA write arms it), with the given CTL bits besides the position's.
    static void manual_sprite(int n, uint32_t x, uint16_t data, uint16_t datb, uint16_t ctl_bits = 0)
    {
        uint32_t base = 0xDFF140 + 8 * static_cast<uint32_t>(n);
        put_word(base, static_cast<uint16_t>((x >> 1) & 0xFF));
        put_word(base + 2, static_cast<uint16_t>((x & 1) | ctl_bits));
        put_word(base + 6, datb);
        put_word(base + 4, data);
    }
    // The spans recorded on the current line so far.
    static std::vector<sprite_span> line_spans()
    {
        const line_draw_range &d = line_records.line_draw_ranges[line_records.change_set_index][line_records.display_line_index];
        return {line_records.sprite_entries[line_records.change_set_index] + d.first_sprite_entry,
                line_records.sprite_entries[line_records.change_set_index] + line_records.sprite_entry_next};
    }
    static uint16_t pixel(const sprite_span &e, uint32_t pos)
    {
        return line_records.sprite_pixel_buffers.sprite_pixels[e.first_pixel + (pos - e.pos)];
    }
};

TEST_F(Sprites, DmaFetchesDataFromVstartAndControlWordsAtVstop)
{
    // Sprite 0 from line 0x40 to 0x50 (exclusive), its data words line by line, then the next
    // control words (a sprite from 0x60 to 0x61).
    const uint32_t base = 0x8000;
    chip_dma_write(base, 0x4050);
    chip_dma_write(base + 2, 0x5000);
    for (uint32_t i = 0; i < 16; i++) {
        chip_dma_write(base + 4 + 4 * i, static_cast<uint16_t>(0x1000 + i));
        chip_dma_write(base + 6 + 4 * i, static_cast<uint16_t>(0x2000 + i));
    }
    chip_dma_write(base + 68, 0x6070);
    chip_dma_write(base + 70, 0x6100);
    put_long(0xDFF120, base);
    put_word(0xDFF096, 0x8220);   // DMAEN and SPREN
    struct seen {
        uint32_t pointer;
        uint16_t data, datb, pos;
        uint32_t armed;
    };
    std::vector<seen> lines;
    for (uint32_t v = beam.latch_release_line; v <= 0x52; v++) {
        run_to_line(v);
        catch_up_to(60);   // past the sprite slots
        const sprite_registers &r = spr.sprite_regs[0];
        lines.push_back({spr.sprites[0].pointer, r.data[0], r.datb[0], r.pos, spr.sprites[0].armed});
    }
    for (uint32_t v = beam.latch_release_line; v <= 0x52; v++) {
        const seen &s = lines[v - beam.latch_release_line];
        if (v < 0x40) {
            // The control words were read on the last line of the vertical blank.
            EXPECT_EQ(s.pointer, base + 4) << std::hex << v;
            EXPECT_EQ(s.pos, 0x4050) << std::hex << v;
            EXPECT_EQ(s.armed, 0u) << std::hex << v;
        } else if (v < 0x50) {
            EXPECT_EQ(s.pointer, base + 8 + 4 * (v - 0x40)) << std::hex << v;
            EXPECT_EQ(s.data, 0x1000 + (v - 0x40)) << std::hex << v;
            EXPECT_EQ(s.datb, 0x2000 + (v - 0x40)) << std::hex << v;
            EXPECT_EQ(s.armed, 1u) << std::hex << v;
        } else {
            // Line 0x50: the next control words, which disarm the sprite.
            EXPECT_EQ(s.pointer, base + 72) << std::hex << v;
            EXPECT_EQ(s.pos, 0x6070) << std::hex << v;
            EXPECT_EQ(s.armed, 0u) << std::hex << v;
        }
    }
    EXPECT_EQ(spr.sprites[0].vstart, 0x60u);
    EXPECT_EQ(spr.sprites[0].vstop, 0x61u);
}

// Sprite DMA reads each word at its own masked, even address: an odd pointer reads the word
// below it (the pointer keeps its bit 0), and a 32-pixel sprite's second word at the end of
// chip RAM comes from its start.
TEST_F(Sprites, DmaReadsMaskEveryWord)
{
    chip_dma_write(0x8000, 0x3050);
    chip_dma_write(0x8002, 0x4000);
    put_long(0xDFF120, 0x8001);
    put_word(0xDFF096, 0x8220);
    run_to_line(beam.latch_release_line);
    catch_up_to(60);
    EXPECT_EQ(spr.sprite_regs[0].pos, 0x3050);
    EXPECT_EQ(spr.sprite_regs[0].ctl, 0x4000);
    EXPECT_EQ(spr.sprites[0].pointer, 0x8005u);
    // A data line of a 32-pixel sprite (AGA) whose words straddle the end of chip RAM.
    use_chipset(CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE | CHIPSET_AGA);
    put_word(0xDFF1FC, 0x0004);
    const uint32_t last = mem.chip_ram_mask & ~1u;
    chip_dma_write(last, 0x1234);
    chip_dma_write(0, 0x5678);
    run_to_line(0x30);
    beam_to(10);
    put_word(0xDFF140, 0x3050);   // vstart 0x30: data from this line
    put_word(0xDFF142, 0x4000);
    put_long(0xDFF120, last);
    put_word(0xDFF096, 0x8220);
    catch_up_to(60);
    EXPECT_EQ(spr.sprite_regs[0].data[0], 0x1234);
    EXPECT_EQ(spr.sprite_regs[0].data[1], 0x5678);
}

TEST_F(Sprites, SlotsInsideTheFetchTakeTheBusValueAndStillAdvance)
{
    // An early data fetch (DDFSTRT 0x18) with the window open: sprite 1's slots at colour
    // clocks 25 and 27 belong to the bitplanes; sprite 0's at 21 and 23 do not. Sprite 0's
    // DATA words are 0x1111, its DATB words 0x2222; sprite 1's all 0xC3C3.
    put_word(0xDFF092, 0x0018);
    for (int n = 0; n < 2; n++) {
        const uint32_t base = 0x8000 + 0x100 * static_cast<uint32_t>(n);
        chip_dma_write(base, 0x3050);
        chip_dma_write(base + 2, 0x6000);
        for (uint32_t i = 0; i < 16; i++)
            chip_dma_write(base + 4 + 2 * i, n == 1 ? 0xC3C3 : (i & 1) ? 0x2222 : 0x1111);
        put_long(0xDFF120 + 4 * static_cast<uint32_t>(n), base);
    }
    put_word(0xDFF096, 0x8220);
    run_to_line(0x31);
    catch_up_to(60);
    EXPECT_EQ(spr.sprite_regs[0].data[0], 0x1111);
    EXPECT_EQ(spr.sprite_regs[0].datb[0], 0x2222);
    // Sprite 1 sees the bus: the word sprite 0 read last.
    EXPECT_EQ(spr.sprite_regs[1].data[0], 0x2222);
    EXPECT_EQ(spr.sprite_regs[1].datb[0], 0x2222);
    EXPECT_EQ(spr.sprites[1].armed, 1u);
    EXPECT_EQ(spr.sprites[1].pointer, 0x8100u + 4 + 2 * 4) << "two lines of two words each";
    EXPECT_EQ(spr.sprites[0].pointer, 0x8000u + 4 + 2 * 4);
}

TEST_F(Sprites, LastLineOfTheVerticalBlankDisarms)
{
    manual_sprite(3, 0x90, 0xFFFF, 0);
    ASSERT_EQ(spr.sprites[3].armed, 1u);
    ASSERT_EQ(spr.armed_sprites, 1u);
    put_word(0xDFF096, 0x8220);
    run_to_line(beam.latch_release_line);
    catch_up_to(60);
    EXPECT_EQ(spr.sprites[3].armed, 0u);
    EXPECT_EQ(spr.armed_sprites, 0u);
}

TEST_F(Sprites, SpriteSpriteCollisionsByPairAndOddEnable)
{
    const struct {
        int a, b;
        uint16_t clxcon;
        uint16_t expect;
    } cases[] = {
        {0, 2, 0x0000, 0x0200}, {1, 2, 0x0000, 0x0000}, {1, 2, 0x1000, 0x0200}, {0, 1, 0x1000, 0x0000},
        {0, 4, 0x0000, 0x0400}, {0, 6, 0x0000, 0x0800}, {2, 4, 0x0000, 0x1000}, {3, 6, 0x2000, 0x2000},
        {5, 7, 0xC000, 0x4000}, {5, 7, 0x4000, 0x0000},
    };
    // Sprite b at x_b, its first eight pixels set, beside sprite a's last eight from 0x98.
    auto clxdat_with = [this](int a, int b, uint16_t con, uint32_t x_b) {
        use_chipset(0);
        run_to_line(0x40);
        beam_to(10);
        put_word(0xDFF098, con);
        spr.clxdat = 0;
        manual_sprite(a, 0x90, 0x00FF, 0);
        manual_sprite(b, x_b, 0xFF00, 0);
        record_sprite_entries(200);
        return spr.clxdat;
    };
    for (const auto &c : cases) {
        EXPECT_EQ(clxdat_with(c.a, c.b, c.clxcon, 0x98), c.expect) << c.a << " " << c.b << " clxcon " << c.clxcon;
        EXPECT_EQ(clxdat_with(c.a, c.b, c.clxcon, 0xA0), 0) << "apart: " << c.a << " " << c.b;
    }
    // Collision level 0 looks for none.
    use_chipset(0);
    current_prefs.collision_level = 0;
    run_to_line(0x40);
    beam_to(10);
    manual_sprite(0, 0x90, 0xFFFF, 0);
    manual_sprite(2, 0x90, 0xFFFF, 0);
    record_sprite_entries(200);
    EXPECT_EQ(spr.clxdat, 0);
}

TEST_F(Sprites, PixelsAndSpansOfTheLine)
{
    run_to_line(0x40);
    beam_to(10);
    // Sprite 1 at 0x90 with colours 1, 2, 3 in its first pixels; sprite 4 20 pixels further
    // (within 16 of the first span's end: the same span); sprite 6 far right (a new span).
    manual_sprite(1, 0x90, 0xA000, 0x6000);
    manual_sprite(4, 0xA4, 0x8001, 0);
    manual_sprite(6, 0xC8, 0x0001, 0x0001);
    record_sprite_entries(220);
    auto spans = line_spans();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].pos, 0x90);
    EXPECT_EQ(spans[0].max, 0xA4 + 16);
    EXPECT_EQ(spans[1].pos, 0xC8);
    EXPECT_EQ(spans[1].max, 0xC8 + 16);
    // The second span's pixels follow the first's, whose length is padded to 4.
    EXPECT_EQ(spans[1].first_pixel, spans[0].first_pixel + ((0xA4 + 16 - 0x90 + 3) & ~3));
    EXPECT_EQ(pixel(spans[0], 0x90), 1u << 2);        // DATA bit: colour 1 of sprite 1
    EXPECT_EQ(pixel(spans[0], 0x91), 2u << 2);        // DATB bit
    EXPECT_EQ(pixel(spans[0], 0x92), 3u << 2);
    EXPECT_EQ(pixel(spans[0], 0x93), 0u);
    EXPECT_EQ(pixel(spans[0], 0xA4), 1u << 8);        // sprite 4
    EXPECT_EQ(pixel(spans[0], 0xA4 + 15), 1u << 8);
    EXPECT_EQ(pixel(spans[1], 0xC8 + 15), 3u << 12);  // sprite 6
    EXPECT_EQ(spans[0].has_attached, 0);
    // Decided up to 2 x 220 - 3: a later call records nothing more for the same positions.
    EXPECT_EQ(spr.sprite_decided_x, 437);
    record_sprite_entries(221);
    EXPECT_EQ(line_spans().size(), 2u);
}

// The debugger's mask hides sprites from the decisions; an unarmed sprite is not shown.
TEST_F(Sprites, HiddenAndUnarmedSpritesAreNotRecorded)
{
    run_to_line(0x40);
    beam_to(10);
    debugger.sprite_enable_mask = 0xFE;
    manual_sprite(0, 0x90, 0xFFFF, 0);
    manual_sprite(1, 0xC8, 0xFFFF, 0);
    put_word(0xDFF14A, 0x0000);   // SPR1CTL: sprite 1 disarmed
    record_sprite_entries(200);
    debugger.sprite_enable_mask = 0xFF;
    EXPECT_TRUE(line_spans().empty());
    EXPECT_EQ(spr.armed_sprites, 1u);
}

TEST_F(Sprites, AttachedPairsMarkTheirPixels)
{
    run_to_line(0x40);
    beam_to(10);
    manual_sprite(2, 0x90, 0xFFFF, 0);
    manual_sprite(3, 0x90, 0xFFFF, 0xFFFF, 0x0080);   // attached to sprite 2
    record_sprite_entries(200);
    auto spans = line_spans();
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].has_attached, 1);
    for (uint32_t x = 0x90; x < 0x90 + 16; x++)
        EXPECT_EQ(line_records.sprite_pixel_buffers.sprite_attach_marks[spans[0].first_pixel + (x - 0x90)], 1u << 2) << x;
}

// Two sprites at the same lores position whose AGA positions differ in the low bit: the one
// drawn further left opens the span, whatever their numbers, so no pixel lies before the span.
TEST_F(Sprites, EntriesFollowTheDrawnPosition)
{
    use_chipset(CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE | CHIPSET_AGA);
    LogCapture log;
    run_to_line(0x40);
    beam_to(10);
    manual_sprite(5, 0x90, 0x8000, 0, 0x0010);   // AGA position 2 x 0x90 + 1
    manual_sprite(0, 0x90, 0x8000, 0);           // 2 x 0x90
    record_sprite_entries(200);
    auto spans = line_spans();
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].pos, 2 * 0x90);
    // Lores sprite pixels cover two units each on AGA.
    EXPECT_EQ(spans[0].max, 2 * 0x90 + 1 + 32);
    EXPECT_EQ(pixel(spans[0], 2 * 0x90), 1u);
    EXPECT_EQ(pixel(spans[0], 2 * 0x90 + 1), 1u | 1u << 10);
    EXPECT_EQ(pixel(spans[0], 2 * 0x90 + 2), 1u << 10);
    EXPECT_EQ(log.text().find("sprxp"), std::string::npos) << log.text();
}

TEST_F(Sprites, ASpanNeverShrinks)
{
    use_chipset(CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE | CHIPSET_AGA);
    run_to_line(0x40);
    beam_to(10);
    put_word(0xDFF1FC, 0x000C);   // FMODE: 64-pixel sprites
    ASSERT_EQ(spr.sprite_width, 64u);
    manual_sprite(0, 0xC8, 0xFFFF, 0);
    beam_to(0x70);
    record_sprite_entries(0x70);   // decided up to 2 x 0x70 - 3, past sprite 0
    put_word(0xDFF1FC, 0x0000);    // 16-pixel sprites
    // Sprite 1 starts inside sprite 0's span and ends before it.
    manual_sprite(1, 0xE0, 0xFFFF, 0);
    record_sprite_entries(200);
    auto spans = line_spans();
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].pos, 2 * 0xC8);
    EXPECT_EQ(spans[0].max, 2 * 0xC8 + 128) << "the 64-pixel sprite's end stays";
    EXPECT_EQ(pixel(spans[0], 2 * 0xE0), 1u << 2 | 1u);
}

TEST_F(Sprites, WidthFromFmodeAndResolutionFromBplcon3)
{
    use_chipset(CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE | CHIPSET_AGA);
    const uint32_t widths[4] = {16, 32, 32, 64};
    for (uint16_t f = 0; f < 4; f++) {
        put_word(0xDFF1FC, static_cast<uint16_t>(f << 2));
        EXPECT_EQ(spr.sprite_width, widths[f]) << f;
    }
    const uint32_t res[4] = {0, 0, 1, 2};
    for (uint16_t r = 0; r < 4; r++) {
        put_word(0xDFF106, static_cast<uint16_t>(0x0C00 | r << 6));
        EXPECT_EQ(spr.sprite_res, res[r]) << r;
    }
    // Bits 6-7 clear with ECS Denise: hires sprites while BPLCON0 has SHRES without HIRES
    // (taken when BPLCON0 is written on AGA).
    put_word(0xDFF106, 0x0C00);
    put_word(0xDFF100, 0x0040);
    EXPECT_EQ(spr.sprite_res, 1u);
    put_word(0xDFF100, 0x8040);
    EXPECT_EQ(spr.sprite_res, 0u);
    // Wider sprites on AGA take their extra words: 32 pixels fill words 0 and 1.
    put_word(0xDFF1FC, 0x0004);
    // Control words 4 bytes apart, the first of each used.
    const uint32_t base = 0x8000;
    chip_dma_write(base, 0x5050);
    chip_dma_write(base + 4, 0x6000);
    chip_dma_write(base + 8, 0x1111);
    chip_dma_write(base + 10, 0x2222);
    chip_dma_write(base + 12, 0x3333);
    chip_dma_write(base + 14, 0x4444);
    run_to_line(0);
    put_long(0xDFF120, base);
    put_word(0xDFF096, 0x8220);
    run_to_line(0x50);
    catch_up_to(60);
    const sprite_registers &r = spr.sprite_regs[0];
    EXPECT_EQ(r.data[0], 0x1111);
    EXPECT_EQ(r.data[1], 0x2222);
    EXPECT_EQ(r.data[2], 0x1111);
    EXPECT_EQ(r.datb[0], 0x3333);
    EXPECT_EQ(r.datb[1], 0x4444);
    EXPECT_EQ(spr.sprites[0].pointer, base + 8 + 8) << "control words take 4 bytes each, a line's data 8";
}

// A line's playfield and sprite set up directly: plane rows and their extent as the fetch
// leaves them (10 words, the playfield from colour clock 0x38 to 0xE8), a span of sprite 0
// over it.
class Collisions : public Sprites {
protected:
    void SetUp() override
    {
        Sprites::SetUp();
        prepare();
    }
    void prepare()
    {
        use_chipset(0);
        current_prefs.collision_level = 3;
        run_to_line(0x40);
        beam_to(10);
        line_playfield_record &r = line_records.line_in_progress;
        r.plfleft = 0x38;
        r.playfield_end = 0xE8;
        r.playfield_words = 10;
        r.window_first = 0;
        r.window_last = 824;
        r.plane_count = 2;
        r.plane_res = 0;
        std::memset(current_plane_rows(), 0, sizeof(uint32_t) * PLANE_ROWS * PLANE_ROW_WORDS);
        line_records.line_draw_ranges[line_records.change_set_index][line_records.display_line_index].end_sprite_entry = line_records.sprite_entry_next;
        spr.clxdat = 0;
    }
    // Sprite 0 over playfield pixel p (lores: sprite position 2 x 0x38 + p) as a one-pixel
    // sprite at its left edge.
    static void sprite_over(int32_t p)
    {
        manual_sprite(0, static_cast<uint32_t>(2 * 0x38 + p), 0x8000, 0);
        record_sprite_entries(220);
        line_records.line_draw_ranges[line_records.change_set_index][line_records.display_line_index].end_sprite_entry = line_records.sprite_entry_next;
    }
};

TEST_F(Collisions, SpritePlayfieldReadsTheRowsAsWords)
{
    const struct {
        int32_t set;       // the row pixel of plane 1 that is set (-1 none)
        int32_t sprite;    // the playfield pixel (lores) the sprite covers
        int plane_res;     // the line's resolution
        uint16_t expect;
    } cases[] = {
        {0, 0, 0, 0x0002},     // the row's first pixel: its word's top bit
        {0, 24, 0, 0x0000},    // not the word's top byte as stored on the host
        {33, 33, 0, 0x0002},
        {33, 32, 0, 0x0000},
        {66, 33, 1, 0x0002},   // hires: sprite pixel 33 lies on row pixel 66
        {33, 33, 1, 0x0000},
        {-1, 330, 0, 0x0000},  // past the row's 10 words: not looked at (plane 2 would match)
    };
    for (const auto &c : cases) {
        prepare();
        write_clxcon(0x00C1);   // planes 1 and 2 enabled, plane 1 set, plane 2 clear
        bpl.bplcon0 = 0x2400;       // dual playfield: playfield 1 is tested on its own
        line_records.line_in_progress.plane_res = static_cast<uint8_t>(c.plane_res);
        uint32_t(*rows)[PLANE_ROW_WORDS] = current_plane_rows();
        for (int w = 0; w < 10; w++)
            rows[1][w] = 0xFFFFFFFFu;   // playfield 2 never matches inside the row
        if (c.set >= 0)
            rows[0][c.set >> 5] = 0x80000000u >> (c.set & 31);
        sprite_over(c.sprite);
        collision_checks(2);
        EXPECT_EQ(spr.clxdat, c.expect) << c.set << " " << c.sprite << " res " << c.plane_res;
        bpl.bplcon0 = 0;
    }
}

TEST_F(Collisions, WithoutEnableBitsEveryPlayfieldLineCollides)
{
    const struct {
        int level;
        uint16_t expect;
    } cases[] = {{0, 0x0000}, {1, 0x0000}, {2, 0x01FE}, {3, 0x01FF}};
    for (const auto &c : cases) {
        prepare();
        write_clxcon(0);
        collision_checks(c.level);
        EXPECT_EQ(spr.clxdat, c.expect) << c.level;
    }
    // A line without a playfield: nothing.
    prepare();
    line_records.line_in_progress.plfleft = -1;
    collision_checks(3);
    EXPECT_EQ(spr.clxdat, 0);
}

TEST_F(Collisions, PlayfieldsCollideWhereEveryEnabledPlaneMatches)
{
    // Plane 1 clear and plane 2 set outside word 3, so only word 3 can match.
    const struct {
        uint32_t plane1, plane2;   // word 3 of each row
        uint16_t clxcon;
        uint16_t expect;
    } cases[] = {
        {0x00010000u, 0xFFFFFFFFu, 0x00C3, 1},
        {0x00010000u, 0xFFFEFFFFu, 0x00C3, 0},
        {0x00010000u, 0x00000000u, 0x00C1, 1},
        {0x00000000u, 0xFFFFFFFFu, 0x0043, 0},
        {0x00000001u, 0xFFFFFFFFu, 0x00C3, 1},   // the last pixel of a word
    };
    for (const auto &c : cases) {
        prepare();
        write_clxcon(c.clxcon);
        uint32_t(*rows)[PLANE_ROW_WORDS] = current_plane_rows();
        for (int w = 0; w < 10; w++)
            rows[1][w] = 0xFFFFFFFFu;
        rows[0][3] = c.plane1;
        rows[1][3] = c.plane2;
        collision_checks(3);
        EXPECT_EQ(spr.clxdat & 1, c.expect) << std::hex << c.plane1 << " " << c.plane2 << " " << c.clxcon;
    }
    // The scan from the window's left edge, 12 pixels into the playfield: 32 pixels from the
    // byte holding pixel 12 (8 to 39) span two words. The match at pixel 35 is found, one at
    // the row's last pixel too; past the row's words nothing is looked at.
    const struct {
        int32_t pixel;
        int words;
        uint16_t expect;
    } edges[] = {{35, 10, 1}, {319, 10, 1}, {100, 3, 0}};
    for (const auto &e : edges) {
        prepare();
        write_clxcon(0x0041);   // plane 1 set
        line_records.line_in_progress.window_first = 2 * (0x70 + 12 - 55);
        line_records.line_in_progress.playfield_words = e.words;
        current_plane_rows()[0][e.pixel >> 5] = 0x80000000u >> (e.pixel & 31);
        collision_checks(3);
        EXPECT_EQ(spr.clxdat & 1, e.expect) << e.pixel;
    }
}

TEST_F(Sprites, ChunkRoundTripsAndShortInputIsRefused)
{
    spr.sprites[3].pointer = 0x0012ABCE;
    spr.sprite_regs[3] = {0x6050, 0x7001, {1, 2, 3, 4}, {5, 6, 7, 8}};
    spr.sprites[3].armed = 1;
    size_t length = 0;
    uint8_t *body = save_sprite_state(3, &length, nullptr);
    ASSERT_EQ(length, SPRITE_CHUNK_BYTES);
    const uint8_t expect[25] = {0x00, 0x12, 0xAB, 0xCE, 0x60, 0x50, 0x70, 0x01, 0, 1, 0, 5, 0,
                                2,    0,    6,    0,    3,    0,    7,    0,    4, 0, 8, 1};
    EXPECT_EQ(std::memcmp(body, expect, sizeof expect), 0);
    // Read back into another sprite and written again: the same bytes.
    ASSERT_EQ(restore_sprite_state(5, body, length), body + SPRITE_CHUNK_BYTES);
    uint8_t again[SPRITE_CHUNK_BYTES];
    size_t length2 = 0;
    EXPECT_EQ(save_sprite_state(5, &length2, again), again);
    EXPECT_EQ(length2, SPRITE_CHUNK_BYTES);
    EXPECT_EQ(std::memcmp(body, again, SPRITE_CHUNK_BYTES), 0);
    // Hostile input changes nothing and is reported.
    const sprite_registers before = spr.sprite_regs[6];
    const uint32_t pointer_before = spr.sprites[6].pointer;
    {
        LogCapture log;
        EXPECT_EQ(restore_sprite_state(6, body, SPRITE_CHUNK_BYTES - 1), nullptr);
        EXPECT_NE(log.text().find("State chunk SPR6 is 24 bytes, 25 expected: not restored\n"), std::string::npos)
            << log.text();
        EXPECT_EQ(restore_sprite_state(6, nullptr, SPRITE_CHUNK_BYTES), nullptr);
        EXPECT_EQ(restore_sprite_state(8, body, SPRITE_CHUNK_BYTES), nullptr);
        EXPECT_EQ(restore_sprite_state(-1, body, SPRITE_CHUNK_BYTES), nullptr);
    }
    EXPECT_EQ(std::memcmp(&spr.sprite_regs[6], &before, sizeof before), 0);
    EXPECT_EQ(spr.sprites[6].pointer, pointer_before);
    std::free(body);
}

TEST_F(Sprites, ARestoredArmedSpriteIsShownWithoutADataWrite)
{
    // Sprite 5 armed before the restore, not in the state: the count follows the flags.
    manual_sprite(5, 0x90, 0xFFFF, 0);
    ASSERT_EQ(spr.armed_sprites, 1u);
    spr.sprites[5].armed = 0;
    uint8_t body[SPRITE_CHUNK_BYTES] = {};
    body[9] = 0xFF;   // DATA[0] 0x00FF
    body[24] = 1;
    ASSERT_NE(restore_sprite_state(2, body, sizeof body), nullptr);
    state_mode = STATE_MODE_RESTORING;
    {
        LogCapture quiet;
        chipset_reset();
    }
    state_mode = 0;
    EXPECT_EQ(spr.sprites[2].armed, 1u);
    EXPECT_EQ(spr.armed_sprites, 1u) << "counted from the flags";
    EXPECT_EQ(spr.sprite_regs[2].pos, 0) << "the completing reset clears POS and CTL";
}

} // namespace
