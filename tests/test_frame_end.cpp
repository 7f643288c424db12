// The frame end on the whole chipset: its steps in order (drawing, the host's events, the
// sound and input frame work, the copper's restart), what a quit, reset, state restore or
// rewind request makes of it, the frames drawn and skipped, the floppy's frame work and the
// card display's frame call.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio.h"
#include "chipset_calls_fixture.h"
#include "cia.h"
#include "copper.h"
#include "custom.h"
#include "drawing.h"
#include "gameports.h"
#include "gfx-sdl/rtg_screen.h"
#include "host_ui.h"
#include "keybuf.h"
#include "line_handler.h"
#include "linerec.h"
#include "picasso96.h"
#include "serial.h"
#include "support.h"

namespace {

using FrameEnd = ChipsetCalls;

// Lines whose records were finished while run() ran: each line's end entry is marked in both
// halves first, and a finished line overwrites the mark in the half it was recorded into.
template <typename F>
int count_finished_lines(F run)
{
    for (auto &half : line_records.line_draw_ranges)
        for (auto &r : half)
            r.end_color_change = -99;
    run();
    int n = 0;
    for (int line = 0; line < LINE_RECORD_LINES; line++)
        n += line_records.line_draw_ranges[0][line].end_color_change != -99 ||
             line_records.line_draw_ranges[1][line].end_color_change != -99;
    return n;
}

TEST_F(FrameEnd, TheFrameEndCallsItsStepsInOrder)
{
    drawing.frame_skip_count = 0;
    current_prefs.gfx_framerate = pending_prefs.gfx_framerate = 1;
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    // The first list writes COLOR00 and ends. Copper DMA goes on with the copper stopped.
    load_list(0x2000, {0x0180, 0x0123, 0xFFFF, 0xFFFE});
    set_list(0, 0x2000);
    custom_reg_bank.wput(0xDFF096, 0x8280);
    ASSERT_EQ(cop_state.copper_active, 0u);
    // CIA-A has an unmasked flag; the serial port has a word in its shift register.
    cias.cia[CIA_A].icr = CIA_ICR_TA;
    cias.cia[CIA_A].imask = CIA_ICR_TA;
    serial_idle();
    custom_reg_bank.wput(0xDFF030, 0x0155);
    // The sound preferences are applied after the frame's drawing: the stereo weights of
    // separation 10 (31 and 1) appear then.
    current_prefs.sound_stereo_separation = pending_prefs.sound_stereo_separation = 10;
    paula.stereo.weight_own = 0;
    // A host key waits in SDL's queue: the frame end's event pump puts it into the keyboard
    // ring before the frame is drawn.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_Event key{};
    key.type = key.key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_a;
    ASSERT_EQ(SDL_PushEvent(&key), 0);
    while (keybuf_has_keys())
        keybuf_take();
    gameports.joydat_first_read = 0;
    gameports.pot_line = 7;
    calls.clear();
    irq_dma.intreq = 0;
    // Card palette changes made while the card is not shown wait for it.
    picasso.palette_dirty_first = 3;
    picasso.palette_dirty_end = 5;
    static int32_t weight_at_draw;
    static int ring_at_draw;
    static uint8_t drawn_state;
    weight_at_draw = ring_at_draw = -1;
    for (auto &half : line_records.line_draw_ranges)
        half[0].first_color_change = -7;
    call_probe = [](const std::string &name) {
        if (name == "lock_display") {
            weight_at_draw = paula.stereo.weight_own;
            ring_at_draw = keybuf_has_keys();
        }
        if (name == "unlock_display")
            drawn_state = drawing.line_state[drawing.visible_first_line];
    };
    run_to_line_end();   // the last line ends: the frame end, then line 0 starts
    call_probe = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(beam.vpos, 0u);
    EXPECT_EQ(irq_dma.intreq & INTF_VERTB, INTF_VERTB);
    // The VERTB request's recheck raised the CIA's PORTS request again; the serial recheck
    // has nothing received to raise.
    EXPECT_EQ(irq_dma.intreq, INTF_VERTB | INTF_PORTS);
    // The frame is drawn (its lock; its lines done), then the settings applied and the next
    // frame begun: line index and kind back to 0, line 0's records opened, its lines undecided
    // again, the input's frame work done (it marks the next JOYxDAT read as the frame's first)
    // and the pot counters stepped at the line start.
    expect_in_order({"lock_display", "unlock_display"});
    EXPECT_EQ(ring_at_draw, 1);
    ASSERT_TRUE(keybuf_has_keys());
    EXPECT_EQ(keybuf_take(), 0x40u);
    EXPECT_EQ(weight_at_draw, 0);
    EXPECT_EQ(paula.stereo.weight_own, 31);
    EXPECT_EQ(paula.stereo.weight_cross, 1);
    current_prefs.sound_stereo_separation = pending_prefs.sound_stereo_separation = 7;
    stereo_stage_setup(7, 0);
    EXPECT_EQ(drawn_state, LINE_DRAW) << "the frame's lines are decided (no host rows to draw them on)";
    EXPECT_EQ(drawing.line_state[drawing.visible_first_line], LINE_UNDECIDED) << "the next frame was begun";
    EXPECT_EQ(line_records.display_line_index, 0u);
    EXPECT_EQ(line_records.line_kind, 0);
    EXPECT_EQ(line_records.line_draw_ranges[line_records.change_set_index][0].first_color_change, 0);
    EXPECT_EQ(gameports.joydat_first_read, 1);
    EXPECT_EQ(gameports.pot_line, 8);
    EXPECT_EQ(picasso.palette_dirty_first, 3);
    EXPECT_EQ(picasso.palette_dirty_end, 5);
    picasso.palette_dirty_first = 256;
    picasso.palette_dirty_end = -1;
    // The serial line step sent the word.
    EXPECT_EQ(serdatr_read(), 0x3000);
    // The copper restarted from the first list and the line start woke it; it has not run
    // yet: its first catch-up takes the jump and runs the list's MOVE.
    EXPECT_EQ(cop_state.state, COP_ready);
    EXPECT_EQ(cop_state.pending_jump, 1);
    EXPECT_EQ(cop_state.hpos, 0);
    EXPECT_EQ(cop_state.copper_active, 1u);
    EXPECT_EQ(line_records.chip_colors.aga_colors[0], 0u);
    calls.clear();
    run_to_line_end();
    EXPECT_EQ(line_records.chip_colors.aga_colors[0], 0x112233u);
    EXPECT_EQ(cop_state.state, COP_stop);
}

TEST_F(FrameEnd, AQuitRequestSkipsTheChipsetFrameWork)
{
    drawing.frame_skip_count = 0;
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    request_quit();
    paula.stereo.weight_own = 0;
    gameports.joydat_first_read = 0;
    calls.clear();
    const uint32_t last_index = line_records.display_line_index;
    for (auto &half : line_records.line_draw_ranges)
        half[last_index].first_color_change = half[0].first_color_change = -7;
    // A copper restart would leave a pending jump to list 1.
    cop_state.state = COP_stop;
    cop_state.pending_jump = 0;
    run_to_line_end();
    EXPECT_GT(emulator.quit_state, 0);
    EXPECT_NE(m68k.special_flags & RUN_LOOP_BREAK, 0u);
    EXPECT_EQ(cop_state.pending_jump, 0) << "the copper was restarted";
    EXPECT_EQ(cop_state.state, COP_stop) << "the copper was restarted";
    EXPECT_EQ(gameports.joydat_first_read, 0) << "the input's frame work did not run";
    EXPECT_EQ(paula.stereo.weight_own, 0) << "no sound preferences applied";
    stereo_stage_setup(current_prefs.sound_stereo_separation, current_prefs.sound_stereo_mixing_delay);
    // The line records restart when the frame end acts on the request (at the last line's
    // index, the frame start being skipped), and again at the line start.
    EXPECT_NE(line_records.line_draw_ranges[line_records.change_set_index][last_index].first_color_change, -7);
    EXPECT_EQ(line_records.line_draw_ranges[line_records.change_set_index][0].first_color_change, 0);
    emulator.quit_state = QUIT_STATE_RUNNING;
}

TEST_F(FrameEnd, FloppyFrameWorkEveryFifthFrame)
{
    // The floppy frame work shows the drives in the status record: a mark it clears tells the
    // frames it ran at.
    auto frame_worked = [] {
        ui_status.drive[0].writing = 1;
        run_to_frame_end();
        return ui_status.drive[0].writing == 0 ? 1 : 0;
    };
    int frames = 0;
    while (!frame_worked())
        ASSERT_LT(++frames, 5);
    std::vector<int> seen;
    for (int frame = 0; frame < 10; frame++)
        seen.push_back(frame_worked());
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

// The frame end passes the card's changed palette entries to the host while the card is shown.
static int passed_first = -1, passed_count = -1;
static void record_palette(int first, int count)
{
    passed_first = first;
    passed_count = count;
}

TEST_F(FrameEnd, TheCardDisplayGetsItsFrameCall)
{
    rtg_host_ops ops = sdl_rtg_ops;
    ops.set_rtg_palette = record_palette;
    rtg_ops = &ops;
    drawing.rtg_shown = 1;
    picasso.palette_dirty_first = 7;
    picasso.palette_dirty_end = 9;
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    EXPECT_EQ(passed_first, -1) << "only at the frame end";
    run_to_line_end();
    EXPECT_EQ(passed_first, 7);
    EXPECT_EQ(passed_count, 2);
    EXPECT_EQ(picasso.palette_dirty_first, 256);
    EXPECT_EQ(picasso.palette_dirty_end, -1);
    drawing.rtg_shown = 0;
    rtg_ops = &sdl_rtg_ops;
}

TEST_F(FrameEnd, FrameEndDrawsEveryNthFrameAndHonoursInhibit)
{
    auto draws = [] {
        int n = 0;
        for (const auto &c : calls)
            n += c == "lock_display";
        return n;
    };
    current_prefs.gfx_framerate = pending_prefs.gfx_framerate = 3;
    drawing.frame_skip_count = 0;
    calls.clear();
    int finished_lines = 0;
    for (int i = 0; i < 9; i++)
        finished_lines += count_finished_lines(run_to_frame_end);
    EXPECT_EQ(draws(), 3);
    // Skipped frames leave the line records alone.
    EXPECT_EQ(finished_lines, 3 * static_cast<int>(beam.lines_per_frame));
    current_prefs.gfx_framerate = pending_prefs.gfx_framerate = 1;
    drawing.inhibit_frame = 1;
    run_to_frame_end();
    calls.clear();
    for (int i = 0; i < 3; i++)
        run_to_frame_end();
    EXPECT_EQ(draws(), 0);
    drawing.inhibit_frame = 0;
    run_to_frame_end();
    calls.clear();
    run_to_frame_end();
    EXPECT_EQ(draws(), 1);
}

TEST_F(FrameEnd, AStateRestoreRequestBecomesAResetAtTheFrameEnd)
{
    state_mode = STATE_MODE_RESTORE_REQUESTED;
    emulator.quit_state = QUIT_STATE_RUNNING;
    gameports.joydat_first_read = 0;
    calls.clear();
    run_to_frame_end();
    EXPECT_EQ(state_mode, STATE_MODE_RESTORING);
    EXPECT_EQ(emulator.quit_state, RESET_NOW);
    EXPECT_NE(m68k.special_flags & RUN_LOOP_BREAK, 0u);
    EXPECT_NE(index_of(names(), "clear_display"), -1);
    EXPECT_EQ(gameports.joydat_first_read, 0) << "the input's frame work did not run";
    state_mode = STATE_MODE_REWIND_REQUESTED;
    emulator.quit_state = QUIT_STATE_RUNNING;
    run_to_frame_end();
    EXPECT_EQ(state_mode, STATE_MODE_REWINDING);
    state_mode = 0;
    emulator.quit_state = QUIT_STATE_RUNNING;
    drawing.inhibit_frame = 0;
}

TEST_F(FrameEnd, AfterAResetRequestFramesAreDrawnAgain)
{
    request_reset(0);
    run_to_frame_end();
    EXPECT_EQ(emulator.quit_state, RESET_NOW);
    EXPECT_NE(drawing.inhibit_frame & 2, 0u);
    // The main loop acts on it with a reset.
    emulator.quit_state = QUIT_STATE_RUNNING;
    chipset_reset();
    EXPECT_EQ(drawing.inhibit_frame, 0u);
    run_to_frame_end();
    calls.clear();
    const int finished_lines = count_finished_lines(run_to_frame_end);
    EXPECT_NE(index_of(names(), "lock_display"), -1);
    EXPECT_EQ(finished_lines, static_cast<int>(beam.lines_per_frame));
}

}   // namespace
