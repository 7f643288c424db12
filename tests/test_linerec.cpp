// The line records on the chipset's beam: colour and bitplane-control change entries, colour
// snapshots, the tables' overflow and growth, the playfield and window of a line, the frame
// swap, and the comparison that finds a static frame's lines unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitplanes.h"
#include "chipset_fixture.h"
#include "custom.h"
#include "drawing.h"
#include "gfxutil.h"
#include "line_handler.h"
#include "linerec.h"
#include "options.h"
#include "sprites.h"

namespace {

// Whether each display line was reported changed, by index, as drawing decided it when the
// frame's drawing began (the display's lock): 1 to draw, 0 done, -1 neither.
std::vector<int> changed_lines;
int note_line_states(host_display_record *)
{
    for (size_t v = 0; v < changed_lines.size(); v++)
        changed_lines[v] = drawing.line_state[v] == LINE_DRAW ? 1 : drawing.line_state[v] == LINE_DONE ? 0 : -1;
    return 1;
}

class LineRecords : public FreshDisplay {
protected:
    // The current line's change entries so far, with the entry after them.
    static std::vector<color_change_entry> line_changes()
    {
        const line_draw_range &d = line_records.line_draw_ranges[line_records.change_set_index][line_records.display_line_index];
        return {line_records.color_changes[line_records.change_set_index] + d.first_color_change,
                line_records.color_changes[line_records.change_set_index] + line_records.color_change_next + 1};
    }
    // Runs to the end of the frame: line 0 of the next has started.
    static void finish_frame()
    {
        do
            advance_event_clock((beam.cck_per_line - static_cast<uint32_t>(current_hpos())) * 512);
        while (beam.vpos != 0);
    }
};

TEST_F(LineRecords, AColourWriteNearTheLineStartIsRepeatedAtFour)
{
    const struct {
        int hpos;
        std::vector<int> at;   // the entries' positions
    } cases[] = {{2, {2, 4}}, {3, {3, 4}}, {4, {4}}, {100, {100}}};
    for (const auto &c : cases) {
        use_chipset(0);
        run_to_line(0x40);
        beam_to(c.hpos);
        put_word(0xDFF182, 0x0F00);   // COLOR01
        auto e = line_changes();
        ASSERT_EQ(e.size(), c.at.size() + 1) << c.hpos;
        for (size_t i = 0; i < c.at.size(); i++) {
            EXPECT_EQ(e[i].hpos, c.at[i]) << c.hpos;
            EXPECT_EQ(e[i].regno, 1) << c.hpos;
            EXPECT_EQ(e[i].value, 0xF00u) << c.hpos;
        }
        EXPECT_EQ(e.back().regno, -1) << "the end mark";
        EXPECT_EQ(line_records.chip_colors.ecs_colors[1], 0x0F00);
        EXPECT_EQ(line_records.chip_colors.host_colors[1], colour_tables.colour12_pixels[0xF00]);
    }
    // The same value again changes nothing.
    const int32_t next = line_records.color_change_next;
    put_word(0xDFF182, 0x0F00);
    EXPECT_EQ(line_records.color_change_next, next);
}

TEST_F(LineRecords, AgaColourWritesRecordTheBankRegisterAndTheWholeColour)
{
    use_chipset(CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE | CHIPSET_AGA);
    run_to_line(0x40);
    beam_to(50);
    put_word(0xDFF106, 0x4C00);   // BPLCON3: bank 2
    put_word(0xDFF182, 0x0F80);
    put_word(0xDFF106, 0x4E00);   // LOCT: the low nibbles
    put_word(0xDFF182, 0x0123);
    auto e = line_changes();
    // BPLCON3's own entries, then the colours.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].regno, CHANGE_BPLCON3);
    EXPECT_EQ(e[1].regno, 65);
    EXPECT_EQ(e[1].value, 0xFF8800u);
    EXPECT_EQ(e[2].regno, CHANGE_BPLCON3);
    EXPECT_EQ(e[3].regno, 65);
    // The high nibbles of 0xFF8800 kept.
    EXPECT_EQ(e[3].value, 0xF18203u);
    EXPECT_EQ(line_records.chip_colors.aga_colors[65], 0xF18203u);
    EXPECT_EQ(line_records.chip_colors.host_colors[65], colour_tables.aga_red_pixels[0xF1] | colour_tables.aga_green_pixels[0x82] | colour_tables.aga_blue_pixels[0x03]);
}

// With RDRAM (BPLCON2 bit 8) on AGA the colour registers read back and a write changes
// nothing: no register, no host colour, no change entry.
TEST_F(LineRecords, AgaColourWritesWithRdramChangeNothing)
{
    use_chipset(CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE | CHIPSET_AGA);
    run_to_line(0x40);
    beam_to(50);
    put_word(0xDFF182, 0x0F80);   // COLOR01: 0xFF8800
    const uint32_t host_before = line_records.chip_colors.host_colors[1];
    put_word(0xDFF104, 0x0100);   // BPLCON2: RDRAM
    const int32_t next = line_records.color_change_next;
    const int32_t snapshot = line_records.snapshot_current;
    for (uint16_t v : {0x0123, 0x0000, 0x0FFF}) {
        put_word(0xDFF182, v);
        EXPECT_EQ(line_records.chip_colors.aga_colors[1], 0xFF8800u) << v;
        EXPECT_EQ(line_records.chip_colors.host_colors[1], host_before) << v;
        EXPECT_EQ(line_records.color_change_next, next) << v;
        EXPECT_EQ(line_records.snapshot_current, snapshot) << v;
        EXPECT_EQ(get_word(0xDFF182), 0x0F80u) << "the register reads back unchanged";
    }
    // RDRAM off again: the write lands.
    put_word(0xDFF104, 0x0000);
    put_word(0xDFF182, 0x0123);
    EXPECT_EQ(line_records.chip_colors.aga_colors[1], 0x112233u);
}

TEST_F(LineRecords, NothingIsRecordedAboveTheFirstDisplayLine)
{
    ASSERT_GT(beam.first_display_line, 10u);
    run_to_line(10);
    beam_to(50);
    const int32_t next = line_records.color_change_next, snapshots = line_records.snapshot_next;
    put_word(0xDFF180, 0x0ABC);
    EXPECT_EQ(line_records.color_change_next, next);
    EXPECT_EQ(line_records.snapshot_next, snapshots);
    EXPECT_EQ(line_records.line_in_progress.snapshot_index, -1);
    EXPECT_EQ(line_records.chip_colors.ecs_colors[0], 0x0ABC) << "the register still takes it";
}

TEST_F(LineRecords, OneSnapshotServesUntilAColourChanges)
{
    finish_frame();
    finish_frame();   // a whole frame without colour writes
    for (uint32_t v = 0; v < beam.lines_per_frame; v++)
        EXPECT_EQ(line_records.line_playfield[v].snapshot_index, 0) << v;
    run_to_line(0x50);
    beam_to(100);
    put_word(0xDFF180, 0x0F00);
    finish_frame();
    EXPECT_EQ(line_records.line_playfield[0x4F].snapshot_index, 0);
    EXPECT_EQ(line_records.line_playfield[0x50].snapshot_index, 0) << "taken before the change";
    EXPECT_EQ(line_records.line_playfield[0x51].snapshot_index, 1);
    EXPECT_EQ(line_records.line_playfield[0x60].snapshot_index, 1);
    // The frame's snapshot 1 holds the new colour, snapshot 0 the old.
    const int half = line_records.change_set_index ^ 1;
    EXPECT_EQ(line_records.color_snapshot[half][0].ecs_colors[0], 0);
    EXPECT_EQ(line_records.color_snapshot[half][1].ecs_colors[0], 0x0F00);
}

TEST_F(LineRecords, BitplaneControlWritesRecordTheirChanges)
{
    use_chipset(CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE | CHIPSET_AGA);
    put_word(0xDFF100, 0x0200);
    const int late = 0x38 + 40;
    const struct {
        int hpos;
        uint16_t line_bplcon0;   // the line's record afterwards
    } cases[] = {{20, 0x4200}, {late, 0x0200}};
    for (const auto &c : cases) {
        run_to_line(0x40);
        run_to_line(0x41);
        beam_to(c.hpos);
        put_word(0xDFF100, 0x4200);
        EXPECT_EQ(line_records.line_in_progress.bplcon0, c.line_bplcon0) << c.hpos;
        auto e = line_changes();
        ASSERT_EQ(e.size(), 2u) << c.hpos;
        EXPECT_EQ(e[0].hpos, c.hpos);
        EXPECT_EQ(e[0].regno, CHANGE_BPLCON0);
        EXPECT_EQ(e[0].value, 0x4200u);
        put_word(0xDFF100, 0x0200);
    }
    // BPLCON2, BPLCON3 and BPLCON4, each at its own position.
    run_to_line(0x50);
    beam_to(60);
    put_word(0xDFF104, 0x0024);
    beam_to(70);
    put_word(0xDFF106, 0x0C20);
    beam_to(80);
    put_word(0xDFF10C, 0x0022);
    auto e = line_changes();
    ASSERT_EQ(e.size(), 4u);
    const color_change_entry expect[3] = {{60, CHANGE_BPLCON2, 0x0024}, {70, CHANGE_BPLCON3, 0x0C20},
                                          {80, CHANGE_BPLCON4, 0x0022}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(e[i].hpos, expect[i].hpos) << i;
        EXPECT_EQ(e[i].regno, expect[i].regno) << i;
        EXPECT_EQ(e[i].value, expect[i].value) << i;
    }
    // In a frame that is not drawn, the control entries are still recorded, colours not.
    drawing.frame_skip_count = 1;
    beam_to(90);
    const int32_t next = line_records.color_change_next;
    put_word(0xDFF180, 0x0FFF);
    EXPECT_EQ(line_records.color_change_next, next);
    put_word(0xDFF104, 0x0000);
    EXPECT_EQ(line_records.color_change_next, next + 1);
    EXPECT_EQ(line_records.color_changes[line_records.change_set_index][next].regno, CHANGE_BPLCON2);
    drawing.frame_skip_count = 0;
}

TEST_F(LineRecords, AnOverflowingChangeLeavesRoomForItsEntriesAndTheEndMark)
{
    const struct {
        int free;   // entries left in the table
        int hpos;
        bool stored;
    } cases[] = {{3, 2, true}, {2, 2, false}, {2, 10, true}, {1, 10, false}};
    for (const auto &c : cases) {
        use_chipset(0);
        run_to_line(0x40);
        beam_to(c.hpos);
        line_records.color_change_next = line_records.max_color_change - c.free;
        line_records.color_change_overflow = 0;
        line_records.line_draw_ranges[line_records.change_set_index][line_records.display_line_index].first_color_change = line_records.color_change_next;
        const int32_t before = line_records.color_change_next;
        put_word(0xDFF182, 0x0123);
        EXPECT_EQ(line_records.color_change_overflow, c.stored ? 0 : 1) << c.free << " " << c.hpos;
        EXPECT_EQ(line_records.color_change_next > before, c.stored) << c.free << " " << c.hpos;
        EXPECT_LT(line_records.color_change_next, line_records.max_color_change);
        if (c.stored) {
            EXPECT_EQ(line_records.color_changes[line_records.change_set_index][line_records.color_change_next].regno, -1);
        }
    }
}

TEST_F(LineRecords, TablesGrowAtTheFrameStartAfterAnOverflow)
{
    const int32_t sprites_before = line_records.max_sprite_entry, changes_before = line_records.max_color_change;
    // The sprite table full: a sprite that needs a span is counted, not stored.
    run_to_line(0x40);
    beam_to(10);
    line_records.sprite_entry_next = line_records.max_sprite_entry - 1;
    line_records.line_draw_ranges[line_records.change_set_index][line_records.display_line_index].first_sprite_entry = line_records.sprite_entry_next;
    put_word(0xDFF140, 0x0048);
    put_word(0xDFF142, 0x0000);
    put_word(0xDFF144, 0xFFFF);
    record_sprite_entries(200);
    EXPECT_EQ(line_records.sprite_entry_overflow, 1);
    EXPECT_EQ(line_records.sprite_entry_next, line_records.max_sprite_entry - 1);
    // Ten entries missed in all; the colour table missed five.
    line_records.sprite_entry_overflow = 10;
    line_records.color_change_overflow = 5;
    // The current half's entries survive as the previous frame's.
    line_records.sprite_entries[line_records.change_set_index][3] = {0x90, 0xA0, 40, 1};
    const int half = line_records.change_set_index;
    LogCapture log;
    swap_change_tables();
    EXPECT_EQ(line_records.max_sprite_entry, sprites_before + 60);
    EXPECT_EQ(line_records.max_color_change, changes_before + 205);
    EXPECT_EQ(line_records.sprite_entry_overflow, 0);
    EXPECT_EQ(line_records.color_change_overflow, 0);
    EXPECT_NE(log.text().find("New max_sprite_entry=" + std::to_string(sprites_before + 60) + "\n"), std::string::npos);
    EXPECT_NE(log.text().find("New max_color_change=" + std::to_string(changes_before + 205) + "\n"), std::string::npos);
    EXPECT_EQ(line_records.sprite_entries[half][3].max, 0xA0);
    EXPECT_EQ(line_records.change_set_index, half ^ 1);
    // Both tables take entries up to their new size.
    line_records.sprite_entries[0][line_records.max_sprite_entry - 1].pos = 1;
    line_records.sprite_entries[1][line_records.max_sprite_entry - 1].pos = 1;
    line_records.color_changes[0][line_records.max_color_change - 1].hpos = 1;
    line_records.color_changes[1][line_records.max_color_change - 1].hpos = 1;
    // Without an overflow nothing grows.
    swap_change_tables();
    EXPECT_EQ(line_records.max_sprite_entry, sprites_before + 60);
}

TEST_F(LineRecords, AFetchThatNeverEndsIsClosedAsAnEmptyPlayfield)
{
    run_to_line(0x40);
    put_word(0xDFF100, 0x8000);   // hires, no planes
    run_to_line(0x41);
    beam_to(60);
    LogCapture log;
    put_word(0xDFF110, 0x1234);   // BPL1DAT: the playfield starts without a fetch
    ASSERT_EQ(line_records.line_in_progress.plfleft, 60);
    ASSERT_EQ(line_records.line_in_progress.plane_res, 1);
    finish_line_records(static_cast<int>(beam.cck_per_line));
    EXPECT_EQ(line_records.line_in_progress.playfield_end, 60);
    EXPECT_EQ(line_records.line_in_progress.playfield_words, 0);
    EXPECT_EQ(line_records.line_in_progress.plane_res, 0);
    EXPECT_EQ(log.text().find("fetch_state"), std::string::npos) << "no fetch was running";
}

TEST_F(LineRecords, AWindowOpenAtTheLineEndIsOpenAtTheNextStart)
{
    put_word(0xDFF090, 0x2CFF);   // the window's right edge past the line end
    run_to_line(0x40);
    run_to_line(0x41);
    // Opened on the frame's first line and never closed since.
    EXPECT_EQ(line_records.line_playfield[0x40].window_first, 0);
    EXPECT_EQ(line_records.line_playfield[0x40].window_last, 412 << 1);
    EXPECT_EQ(line_records.line_in_progress.window_first, 0);
    // A window closing inside the line keeps its edge, and opens at its left edge next time.
    put_word(0xDFF090, 0x2CC1);
    run_to_line(0x42);
    run_to_line(0x43);
    EXPECT_EQ(line_records.line_playfield[0x41].window_first, 0);
    EXPECT_EQ(line_records.line_playfield[0x41].window_last, 786);
    EXPECT_EQ(line_records.line_playfield[0x42].window_first, 146);
    EXPECT_EQ(line_records.line_playfield[0x42].window_last, 786);
}

TEST_F(LineRecords, SpritePixelsAreClearedWhenTheirHalfIsReused)
{
    run_to_line(0x40);
    beam_to(10);
    put_word(0xDFF140, 0x0048);
    put_word(0xDFF142, 0x0000);
    put_word(0xDFF144, 0x8000);
    record_sprite_entries(200);
    const line_draw_range &d = line_records.line_draw_ranges[line_records.change_set_index][0x40];
    const int32_t at = line_records.sprite_entries[line_records.change_set_index][d.first_sprite_entry].first_pixel;
    ASSERT_EQ(line_records.sprite_pixel_buffers.sprite_pixels[at], 1);
    put_word(0xDFF142, 0x0000);   // CTL: disarmed
    finish_frame();   // drawn: the halves swap
    EXPECT_EQ(line_records.sprite_pixel_buffers.sprite_pixels[at], 1) << "kept as the previous frame's";
    finish_frame();
    EXPECT_EQ(line_records.sprite_pixel_buffers.sprite_pixels[at], 0) << "its half is filled again";
}

// A lores display of two planes with a sprite and a colour band, set up the same way every
// frame: the second time every line is reported unchanged; a changed plane word changes its
// line alone.
TEST_F(LineRecords, AStaticFrameIsUnchangedTheSecondTime)
{
    current_prefs.collision_level = 3;
    const uint32_t plane1 = 0x10000, plane2 = 0x14000, sprite = 0x8000;
    for (uint32_t i = 0; i < 256 * 20; i++) {
        chip_dma_write(plane1 + 2 * i, static_cast<uint16_t>(i * 0x1357));
        chip_dma_write(plane2 + 2 * i, static_cast<uint16_t>(i * 0x2468));
    }
    chip_dma_write(sprite, 0x6050);
    chip_dma_write(sprite + 2, 0x7000);
    for (uint32_t i = 0; i < 16; i++) {
        chip_dma_write(sprite + 4 + 4 * i, static_cast<uint16_t>(0xF0F0 ^ i));
        chip_dma_write(sprite + 6 + 4 * i, 0x0FF0);
    }
    put_word(0xDFF100, 0x2200);
    put_word(0xDFF096, 0x8320);   // DMAEN, BPLEN and SPREN
    changed_lines.assign(beam.lines_per_frame, -1);
    int (*saved_lock)(host_display_record *) = host_display.lock_display;
    host_display.lock_display = note_line_states;
    auto frame = [&] {
        run_to_line(0);
        put_long(0xDFF0E0, plane1);
        put_long(0xDFF0E4, plane2);
        put_long(0xDFF120, sprite);
        put_word(0xDFF180, 0x0000);
        run_to_line(0x80);
        beam_to(50);
        put_word(0xDFF180, 0x0F00);
        run_to_line(0x90);
        beam_to(50);
        put_word(0xDFF180, 0x0000);
        finish_frame();
    };
    frame();
    frame();
    frame();
    int changed = 0;
    for (uint32_t v = 0; v < beam.lines_per_frame; v++) {
        changed += changed_lines[v] != 0;
        EXPECT_EQ(changed_lines[v], 0) << std::hex << v;
    }
    ASSERT_EQ(changed, 0);
    // The sprite and the colour band were recorded.
    EXPECT_EQ(line_records.line_draw_ranges[line_records.change_set_index ^ 1][0x68].sprite_entry_count, 1);
    EXPECT_EQ(line_records.line_draw_ranges[line_records.change_set_index ^ 1][0x80].color_change_count, 1);
    // One word of plane 2 on line 0x50 changed: that line alone.
    const uint32_t word = plane2 + (0x50 - 0x2C) * 40 + 10;
    chip_dma_write(word, static_cast<uint16_t>(chip_dma_read(word) ^ 0x0100));
    frame();
    for (uint32_t v = 0; v < beam.lines_per_frame; v++)
        EXPECT_EQ(changed_lines[v], v == 0x50 ? 1 : 0) << std::hex << v;
    // The sprite moved by a pixel: its lines.
    chip_dma_write(sprite, 0x6051);
    frame();
    for (uint32_t v = 0x58; v < 0x78; v++)
        EXPECT_EQ(changed_lines[v], v >= 0x60 && v < 0x70 ? 1 : 0) << std::hex << v;
    // A colour changed above the display, where no change is recorded: every line's colours
    // differ from the previous frame's, then none.
    frame();
    run_to_line(0);
    put_word(0xDFF18A, 0x0ABC);   // COLOR05
    frame();
    for (uint32_t v = 0; v < beam.lines_per_frame; v++)
        EXPECT_EQ(changed_lines[v], 1) << std::hex << v;
    frame();
    for (uint32_t v = 0; v < beam.lines_per_frame; v++)
        EXPECT_EQ(changed_lines[v], 0) << std::hex << v;
    host_display.lock_display = saved_lock;
}

// A new host pixel format: the live colours and every snapshot of both halves get their
// host pixels from the colour tables again; registers beyond 12 bits are left alone.
TEST_F(LineRecords, HostColoursAreRefreshedFromTheTables)
{
    put_word(0xDFF184, 0x0456);   // COLOR02
    line_records.color_snapshot[0][7].ecs_colors[3] = 0x0789;
    line_records.color_snapshot[1][1153].ecs_colors[4] = 0xFFFF;
    line_records.color_snapshot[1][1153].host_colors[4] = 77;
    const uint32_t saved[2] = {colour_tables.colour12_pixels[0x456], colour_tables.colour12_pixels[0x789]};
    colour_tables.colour12_pixels[0x456] = 0xAAAA;
    colour_tables.colour12_pixels[0x789] = 0xBBBB;
    refresh_host_colors();
    EXPECT_EQ(line_records.chip_colors.host_colors[2], 0xAAAAu);
    EXPECT_EQ(line_records.color_snapshot[0][7].host_colors[3], 0xBBBBu);
    EXPECT_EQ(line_records.color_snapshot[1][1153].host_colors[4], 77u);
    colour_tables.colour12_pixels[0x456] = saved[0];
    colour_tables.colour12_pixels[0x789] = saved[1];
    refresh_host_colors();
}

// Line doubling on a very long frame: indices past the tables all record into the last
// record and row, nothing beyond.
TEST_F(LineRecords, LinesPastTheTablesShareTheLastRecord)
{
    current_prefs.gfx_linemode = 1;
    run_to_line(0x40);
    const uint32_t saved = beam.vpos;
    beam.vpos = 600;   // index 1200
    next_display_line();
    EXPECT_EQ(line_records.display_line_index, 1200u);
    EXPECT_EQ(stored_line_playfield(), &line_records.line_playfield[LINE_RECORD_LINES - 1]);
    EXPECT_EQ(current_plane_rows(), line_records.line_plane_data[LINE_RECORD_LINES - 1]);
    record_color_change(50, 3, 0x0123);
    EXPECT_EQ(line_records.line_draw_ranges[line_records.change_set_index][LINE_RECORD_LINES - 1].first_color_change + 1,
              line_records.color_change_next);
    finish_line_records(static_cast<int>(beam.cck_per_line));
    EXPECT_EQ(line_records.line_draw_ranges[line_records.change_set_index][LINE_RECORD_LINES - 1].color_change_count, 1);
    // Snapshots stop at the table's last one.
    line_records.snapshot_next = SNAPSHOT_LINES - 1;
    line_records.snapshot_current = -1;
    remember_line_colors();
    line_records.snapshot_current = -1;
    remember_line_colors();
    EXPECT_EQ(line_records.snapshot_current, SNAPSHOT_LINES - 1);
    EXPECT_EQ(line_records.snapshot_next, SNAPSHOT_LINES - 1);
    beam.vpos = saved;
    current_prefs.gfx_linemode = 0;
}

} // namespace
