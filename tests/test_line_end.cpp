// The line handler on the whole chipset: what a line's end and the next line's start do, in
// order (the copper, the serial port, the CIAs, the audio DMA step, the pot counters and the
// line records), the line kinds and display indices per line mode, the guest call pipe's
// status byte and the bus value at a line start.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "audio.h"
#include "autoconf.h"
#include "bitplanes.h"
#include "chipset_calls_fixture.h"
#include "cia.h"
#include "copper.h"
#include "custom.h"
#include "drawing.h"
#include "gameports.h"
#include "line_handler.h"
#include "linerec.h"
#include "serial.h"
#include "traps.h"

namespace {

using LineEnd = ChipsetCalls;

TEST_F(LineEnd, ALineEndsAndTheNextStartsInOrder)
{
    current_prefs.sound_output = 2;
    current_prefs.gfx_linemode = 0;
    drawing.frame_skip_count = 0;
    run_to_line_end();   // line 0 ends
    // The copper waits for line 2, colour clock 0x40, writes COLOR00 and ends its list.
    load_list(0x2000, {0x0241, 0xFFFE, 0x0180, 0x0ABC, 0xFFFF, 0xFFFE});
    set_list(0, 0x2000);
    custom_reg_bank.wput(0xDFF096, 0x8280);
    custom_reg_bank.wput(0xDFF088, 0);
    // CIA-B counts lines in its time of day; the serial port sends one word a line and has
    // one word in its shift register and one waiting.
    cias.cia[CIA_B].tod_running = 1;
    cias.cia[CIA_B].tod = 0x41;
    serial_idle();
    custom_reg_bank.wput(0xDFF030, 0x0155);
    custom_reg_bank.wput(0xDFF030, 0x0156);
    ASSERT_EQ(serdatr_read(), 0x0000);
    irq_dma.intreq = 0;
    // Channel 0 wants a word: the line end's audio DMA step fetches it (audio DMA is off, so
    // the pointer stays and no slot is marked).
    paula.audio_channel[0].fetch_request = 1;
    paula.audio_channel[0].pointer = 0x3000;
    put_word(0x3000, 0xBEEF);
    // The pot counters step once a line.
    gameports.pot_line = 0;
    calls.clear();
    // The line records: line 1 is finished and drawing has its state, line 2 is opened.
    for (auto &half : line_records.line_draw_ranges)
        half[1].end_color_change = half[2].first_color_change = -7;
    run_to_line_end();   // line 1 ends, line 2 starts
    const auto &d = line_records.line_draw_ranges[line_records.change_set_index];
    EXPECT_EQ(d[1].end_color_change, line_records.color_change_next);
    EXPECT_EQ(drawing.line_state[1], LINE_DRAW) << "a single line, changed (the redraw after the reset)";
    EXPECT_EQ(d[2].first_color_change, line_records.color_change_next);
    EXPECT_EQ(line_records.display_line_index, 2u);
    EXPECT_EQ(line_records.line_in_progress.plfleft, -1);
    EXPECT_EQ(line_records.line_in_progress.snapshot_index, -1);
    EXPECT_EQ(paula.audio_channel[0].data_latch, 0xBEEF);
    EXPECT_EQ(paula.audio_channel[0].fetch_request, -1);
    EXPECT_EQ(paula.audio_channel[0].pointer, 0x3000u);
    EXPECT_EQ(gameports.pot_line, 1);
    EXPECT_EQ(beam.vpos, 2u);
    EXPECT_EQ(cias.cia[CIA_B].tod, 0x42u) << "the CIAs' line step";
    // The serial line step: the first word has left, the waiting one moved on (TBE).
    EXPECT_EQ(irq_dma.intreq & 0x0001, 0x0001);
    EXPECT_EQ(serdatr_read(), 0x2000);
    // The line start re-armed the copper, whose wait for this line is now met.
    EXPECT_EQ(cop_state.state, COP_wait);
    EXPECT_EQ(cop_state.hpos, 0);
    EXPECT_EQ(cop_state.copper_active, 1u);
    EXPECT_NE(m68k.special_flags & COPPER_CATCH_UP_DUE, 0u);

    // With the copper active it runs to the line end first; skipped frames record nothing but
    // still hand the line state over; no sound, no DMA step.
    current_prefs.sound_output = 0;
    drawing.frame_skip_count = 1;
    paula.audio_channel[0].fetch_request = 1;
    put_word(0x3000, 0x1111);
    calls.clear();
    const int32_t changes_before = line_records.color_change_next;
    for (auto &half : line_records.line_draw_ranges)
        half[2].end_color_change = half[3].first_color_change = -7;
    run_to_line_end();
    EXPECT_EQ(paula.audio_channel[0].data_latch, 0xBEEF) << "no audio DMA step without sound";
    EXPECT_EQ(paula.audio_channel[0].fetch_request, 1);
    audio_clear_channels();
    EXPECT_EQ(drawing.line_state[2], LINE_UNDECIDED) << "a skipped frame decides no line";
    // The copper's COLOR00 write lands, but nothing is recorded: no change entry, the line
    // neither finished nor the next opened.
    EXPECT_EQ(line_records.chip_colors.aga_colors[0], 0xAABBCCu);
    EXPECT_EQ(line_records.color_change_next, changes_before);
    EXPECT_EQ(line_records.line_draw_ranges[line_records.change_set_index][2].end_color_change, -7);
    EXPECT_EQ(line_records.line_draw_ranges[line_records.change_set_index][3].first_color_change, -7);
    EXPECT_EQ(gameports.pot_line, 2) << "skipped frames step the pot counters too";
    EXPECT_EQ(cias.cia[CIA_B].tod, 0x43u);
    EXPECT_EQ(serdatr_read(), 0x3000) << "the second word has left too";
    // The list has ended: the line start leaves the copper asleep at the line's start.
    EXPECT_EQ(cop_state.state, COP_stop);
    EXPECT_EQ(cop_state.hpos, 0);
    EXPECT_EQ(cop_state.copper_active, 0u);
    drawing.frame_skip_count = 0;
}

TEST_F(LineEnd, LineKindsAndIndices)
{
    const struct {
        int linemode;
        uint16_t bplcon0;
        uint16_t lof;
        int kind;
        uint32_t index;   // for line 5
        bool redraw;
    } cases[] = {
        {0, 0, 0, 0, 5, false},        {1, 0, 0, 1, 10, false},        {2, 0, 0, 4, 10, false},
        {1, 0x0004, 0x8000, 2, 10, true}, {1, 0x0004, 0, 3, 11, true}, {2, 0x0004, 0, 3, 11, true},
        {0, 0x0004, 0x8000, 0, 5, false},   // interlace kinds come with line doubling only
    };
    for (const auto &c : cases) {
        chipset_reset();
        current_prefs.gfx_linemode = c.linemode;
        drawing.frame_skip_count = 0;
        while (beam.vpos != 4)
            run_to_line_end();
        bpl.bplcon0 = c.bplcon0;
        beam.long_frame = c.lof;
        calls.clear();
        for (auto &half : line_records.line_draw_ranges)
            half[c.index].first_color_change = -7;
        drawing.interlace_seen = 0;
        run_to_line_end();   // line 5 starts
        EXPECT_EQ(line_records.display_line_index, c.index) << " mode " << c.linemode;
        EXPECT_EQ(line_records.line_kind, c.kind) << " mode " << c.linemode;
        EXPECT_EQ(line_records.line_draw_ranges[line_records.change_set_index][c.index].first_color_change, line_records.color_change_next)
            << "the line's records are opened at its index";
        EXPECT_EQ(drawing.interlace_seen != 0, c.redraw) << "drawing told of an interlaced frame, mode " << c.linemode;
        calls.clear();
        run_to_line_end();   // line 5 ends with the same index and kind
        // Drawing got the line's index and kind: the states of the line and its neighbours
        // (every line counts as changed after the reset).
        const uint8_t *s = drawing.line_state;
        const uint32_t i = c.index;
        switch (c.kind) {
        case LINE_KIND_SINGLE:
            EXPECT_EQ(s[i], LINE_DRAW);
            EXPECT_EQ(s[i + 1], LINE_UNDECIDED);
            break;
        case LINE_KIND_DOUBLED:
            EXPECT_EQ(s[i], LINE_DRAW_DOUBLED);
            EXPECT_EQ(s[i + 1], LINE_AS_BEFORE);
            break;
        case LINE_KIND_LACE_SHORT:
            EXPECT_EQ(s[i - 1], LINE_BLACK);
            EXPECT_EQ(s[i], LINE_DRAW);
            break;
        default:   // the long field and scan lines: the row below is black
            EXPECT_EQ(s[i], LINE_DRAW);
            EXPECT_EQ(s[i + 1], LINE_BLACK);
            break;
        }
        bpl.bplcon0 = 0;
        beam.long_frame = 0;
    }
}

TEST_F(LineEnd, TheStatusByteFollowsTheRequestPipeAtEveryLineStart)
{
    uint8_t *status = rtarea + RTAREA_STATUS_OFFSET;
    traps.guest_call_pipe_pending = 1;
    irq_dma.intreq = 0;
    run_to_line_end();
    EXPECT_NE(*status, 0);
    EXPECT_EQ(irq_dma.intreq & INTF_PORTS, INTF_PORTS);
    irq_dma.intreq = 0;
    traps.guest_call_pipe_pending = 0;
    run_to_line_end();
    EXPECT_EQ(*status, 0) << "the status byte is cleared once the pipe has drained";
    EXPECT_EQ(irq_dma.intreq & INTF_PORTS, 0);
    // It is a copy of the flag, set again the next time.
    traps.guest_call_pipe_pending = 1;
    run_to_line_end();
    EXPECT_NE(*status, 0);
    traps.guest_call_pipe_pending = 0;
    run_to_line_end();
    EXPECT_EQ(*status, 0);
}

TEST_F(LineEnd, TheBusValueAtALineStart)
{
    current_prefs.chipset = 1;
    last_bus_value = 0x1234;
    run_to_line_end();
    EXPECT_EQ(last_bus_value, 0xFFFF);
    current_prefs.chipset = 7;
    std::set<uint16_t> values;
    for (int i = 0; i < 8; i++) {
        run_to_line_end();
        values.insert(last_bus_value);
    }
    EXPECT_GT(values.size(), 1u);
}

}   // namespace
