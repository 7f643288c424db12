// The chipset's start-up (tables, trap stubs), its reset, the preferences it applies at a
// frame end, the time-of-day trap, the error requester and the register dump.
#include <gtest/gtest.h>

#include <string>
#include <sys/time.h>
#include <vector>

#include "audio.h"
#include "autoconf.h"
#include "byteorder.h"
#include "chipset_calls_fixture.h"
#include "cia.h"
#include "copper.h"
#include "custom.h"
#include "custom_state.h"
#include "line_handler.h"
#include "disk.h"
#include "gfxutil.h"
#include "host_timer.h"
#include "chipset_fixture.h"
#include "inputdevice.h"
#include "linerec.h"
#include "options.h"
#include "picasso96.h"
#include "rtc.h"
#include "sprites.h"
#include "support.h"
#include "traps.h"

namespace {

using ChipsetLife = ChipsetMachine;

TEST_F(ChipsetLife, InitPlacesTheTwoTrapStubsAndKeepsTheCursor)
{
    LogCapture log;
    rtarea_set_cursor(RTAREA_BASE + 0x100);
    int before = traps.trap_count;
    ASSERT_EQ(custom_chip_init(), 1);
    EXPECT_EQ(rtarea_current(), RTAREA_BASE + 0x100);
    ASSERT_EQ(traps.trap_count, before + 2);
    EXPECT_EQ(get_word(0xF0FF70), 0xA000u + static_cast<uint32_t>(before));
    EXPECT_EQ(get_word(0xF0FF72), 0x4E75u);
    EXPECT_EQ(get_word(0xF0FFA0), 0xA000u + static_cast<uint32_t>(before + 1));
    EXPECT_EQ(get_word(0xF0FFA2), 0x4E75u);
    EXPECT_EQ(traps.trap_table[before + 1].handler, time_of_day_trap);
    // Unnamed traps run without a log line.
    dreg(&m68k, 0) = 0;
    trap_dispatch(before + 1, &m68k);
    EXPECT_EQ(log.text().find("TRAP"), std::string::npos) << log.text();
}

TEST_F(ChipsetLife, InitBuildsTheSpriteTables)
{
    custom_chip_init();
    const struct {
        uint32_t b, even, nibbles;
    } bytes[] = {{0x80, 0x0001, 2}, {0x01, 0x4000, 1}, {0x11, 0x4040, 3}, {0xFF, 0x5555, 3}, {0x00, 0, 0}};
    for (const auto &c : bytes) {
        EXPECT_EQ(sprite_tables().even_bit_spread[c.b], c.even) << c.b;
        EXPECT_EQ(sprite_tables().odd_bit_spread[c.b], c.even << 1) << c.b;
        EXPECT_EQ(sprite_tables().nibble_presence[c.b], c.nibbles) << c.b;
    }
    const struct {
        uint32_t s, mask, pairs;
    } sets[] = {{0x0, 0x3333, 0}, {0x1, 0x333F, 0}, {0x3, 0x33FF, 0x0200}, {0x5, 0x3F3F, 0x0400},
                {0x9, 0xF33F, 0x0800}, {0x6, 0x3FF3, 0x1000}, {0xA, 0xF3F3, 0x2000}, {0xC, 0xFF33, 0x4000},
                {0xF, 0xFFFF, 0x7E00}};
    for (const auto &c : sets) {
        EXPECT_EQ(sprite_tables().sprite_collision_mask[c.s], c.mask) << c.s;
        EXPECT_EQ(sprite_tables().sprite_pair_collision_bits[c.s], c.pairs) << c.s;
    }
}

TEST_F(ChipsetLife, ResetClearsTheControlRegistersButNotTheRequests)
{
    LogCapture log;
    irq_dma.intena = 0x7FFF;
    irq_dma.intreq = 0x1234;
    irq_dma.dmacon = 0x1FFF;
    cop_state.copcon = 2;
    irq_dma.adkcon = 0x1111;
    m68k.special_flags = 0xFFFF;
    set_pc(&m68k, 0xF80042);
    chipset_reset();
    EXPECT_EQ(irq_dma.intena, 0u);
    EXPECT_EQ(irq_dma.dmacon, 0u);
    EXPECT_EQ(cop_state.copcon, 0u);
    EXPECT_EQ(irq_dma.adkcon, 0u);
    EXPECT_EQ(irq_dma.intreq, 0x1234u);
    EXPECT_EQ(m68k.special_flags, RUN_LOOP_BREAK | 0x2000u);
    EXPECT_EQ(beam.vpos, 0u);
    EXPECT_NE(log.text().find("reset at f80042\n"), std::string::npos) << log.text();
}

TEST_F(ChipsetLife, AStateRestoreKeepsTheRegistersAndMarksTheRequestsAgain)
{
    LogCapture log;
    irq_dma.intena = 0xC020;
    irq_dma.intreq = 0x0020;
    irq_dma.dmacon = 0x0200;
    irq_dma.adkcon = 0x0100;
    state_mode = STATE_MODE_RESTORING;
    chipset_reset();
    state_mode = STATE_MODE_IDLE;
    EXPECT_EQ(irq_dma.intena, 0xC020u);
    EXPECT_EQ(irq_dma.dmacon, 0x0200u);
    EXPECT_EQ(irq_dma.adkcon, 0x0100u);
    EXPECT_TRUE(irq_dma.irq_pending[5].set);
    EXPECT_EQ(irq_dma.irq_pending[5].time, cycle_clock);
    std::string text = log.text();
    size_t reset_at = text.find("reset at ");
    size_t restored = text.find("State restored\n");
    ASSERT_NE(restored, std::string::npos) << text;
    EXPECT_LT(reset_at, restored);
    EXPECT_NE(text.find("DMACON: 200 INTENA: c020 INTREQ: 20", restored), std::string::npos) << text;
    // Taken four colour clocks after the restore.
    m68k.imask = 0;
    EXPECT_EQ(interrupt_level(), -1);
    cycle_clock += 2048;
    EXPECT_EQ(interrupt_level(), 3);
}

TEST_F(ChipsetLife, ThePendingChipsetTakesEffectAtTheReset)
{
    current_prefs.chipset = 0;
    pending_prefs.chipset = 7;
    beam.vpos = 0;
    EXPECT_EQ(custom_register_peek(0xDFF004), 0x0000u);
    chipset_reset();
    EXPECT_EQ(current_prefs.chipset, 7u);
    EXPECT_EQ(custom_register_peek(0xDFF004), 0x2300u);
}

// A reset clears the colour registers of its chipset: without AGA the 32 ECS registers, and
// the AGA registers keep their values, which the "AGAC" body still carries; with AGA all 256.
TEST_F(ChipsetLife, AResetWithoutAgaKeepsTheAgaColours)
{
    auto agac_entry = [](int n) {
        std::vector<uint8_t> body(AGAC_CHUNK_BYTES);
        size_t length = 0;
        save_aga_colors(&length, body.data());
        return get_be32(body.data() + 4 * n);
    };
    pending_prefs.chipset = CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE | CHIPSET_AGA;
    chipset_reset();
    put_word(0xDFF18A, 0x0ABC);   // COLOR05: 0xAABBCC
    put_word(0xDFF106, 0xEC00);   // BPLCON3: bank 7
    put_word(0xDFF1BE, 0x0123);   // register 255: 0x112233
    ASSERT_EQ(line_records.chip_colors.aga_colors[5], 0xAABBCCu);
    ASSERT_EQ(line_records.chip_colors.aga_colors[255], 0x112233u);

    pending_prefs.chipset = CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE;
    chipset_reset();
    put_word(0xDFF18A, 0x0456);
    ASSERT_EQ(line_records.chip_colors.ecs_colors[5], 0x0456);
    chipset_reset();
    EXPECT_EQ(line_records.chip_colors.ecs_colors[5], 0);
    EXPECT_EQ(line_records.chip_colors.host_colors[5], colour_tables.colour12_pixels[0]);
    EXPECT_EQ(line_records.chip_colors.aga_colors[5], 0xAABBCCu);
    EXPECT_EQ(line_records.chip_colors.aga_colors[255], 0x112233u);
    EXPECT_EQ(agac_entry(5), 0xAABBCCu);
    EXPECT_EQ(agac_entry(255), 0x112233u);

    pending_prefs.chipset = CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE | CHIPSET_AGA;
    chipset_reset();
    EXPECT_EQ(line_records.chip_colors.aga_colors[5], 0u);
    EXPECT_EQ(line_records.chip_colors.aga_colors[255], 0u);
    EXPECT_EQ(agac_entry(255), 0u);
}

TEST_F(ChipsetLife, ErrorRequesterMessagesAreBounded)
{
    LogCapture log;
    std::string long_text(5000, 'x');
    chipset_error_requester("copper %s end", long_text.c_str());
    std::string text = log.text();
    EXPECT_EQ(text.find("copper xxx"), 0u) << text.substr(0, 40);
    EXPECT_LE(text.size(), 998u);
    EXPECT_EQ(text.find("end"), std::string::npos);
}

}   // namespace

// ==== On the whole chipset, its host display calls recorded (chipset_calls_fixture.h) ====

namespace {

using ChipsetReset = ChipsetCalls;
using ChipsetPreferences = ChipsetCalls;
using TimeOfDay = ChipsetCalls;
using RegisterDump = ChipsetCalls;

// CIA registers away from their reset values, and the keyboard past its power-up.
void stir_cias()
{
    for (auto &c : cias.cia) {
        c.ta = c.tb = 0x1234;
        c.latch_a = c.latch_b = 0x2345;
        c.cra = c.crb = 0x01;
        c.icr = 0x83;
        c.imask = 0x03;
        c.pra = 0x11;
        c.prb = 0x5A;
    }
    cias.kb_power_up_stage = 2;
}

// The CIAs as a reset leaves them: timers and latches at 0xFFFF, control registers 4, no
// flags, CIA-B's port A 0x8C, port B kept; the keyboard starts its power-up again.
void expect_cias_reset(const char *what)
{
    for (int n = 0; n < 2; n++) {
        const cia_state &c = cias.cia[n];
        EXPECT_EQ(c.ta, 0xFFFFu) << what << n;
        EXPECT_EQ(c.tb, 0xFFFFu) << what << n;
        EXPECT_EQ(c.latch_a, 0xFFFFu) << what << n;
        EXPECT_EQ(c.latch_b, 0xFFFFu) << what << n;
        EXPECT_EQ(c.cra, 4u) << what << n;
        EXPECT_EQ(c.crb, 4u) << what << n;
        EXPECT_EQ(c.icr, 0u) << what << n;
        EXPECT_EQ(c.imask, 0u) << what << n;
        EXPECT_EQ(c.prb, 0x5Au) << what << n;
    }
    EXPECT_EQ(cias.cia[CIA_A].pra, 0u) << what;
    EXPECT_EQ(cias.cia[CIA_B].pra, 0x8Cu) << what;
    EXPECT_EQ(cias.kb_power_up_stage, 0) << what;
}

// ---- Reset, restore, preferences, trap --------------------------------------------------

TEST_F(ChipsetReset, ResetClearsControlKeepsRequestsAndCallsTheComponents)
{
    start_copper();
    stir_cias();
    irq_dma.intena = 0x4020;
    irq_dma.intreq = 0x0024;
    irq_dma.dmacon = 0x0200;
    cop_state.copcon = 2;
    irq_dma.adkcon = 0x0100;
    m68k.special_flags = 0xFFFF;
    // The time-of-day trap kept alive: its count at 10 frames.
    dreg(&m68k, 0) = 1;
    areg(&m68k, 0) = 0x2000;
    time_of_day_trap(&m68k);
    lores_display(4);   // a window from line 0x2C: line 0 does not open it again
    bpl.fmode = 3;
    // Colours, sprites and collisions away from 0, the line's record in use.
    stir_sprites_and_colours();
    for (uint16_t &c : line_records.chip_colors.ecs_colors)
        c = 0x0111;
    spr.sprites[3].armed = 1;
    spr.armed_sprites = 1;
    line_records.line_in_progress.plfleft = 0x40;
    bpl.fetchmode = 2;
    bpl.display_window_open = 1;
    pending_prefs.chipset = 0;
    // A blit working with blitter DMA and priority.
    irq_dma.dmacon = DMAF_DMAEN | DMAF_BLTEN | DMAF_BLTPRI;
    custom_reg_bank.wput(0xDFF058, 0x0041);
    ASSERT_EQ(blt.blitter_state, 3);
    ASSERT_EQ(event_table[EV_BLITTER].active, 1u);
    irq_dma.dmacon = 0x0200;
    m68k.special_flags = 0xFFFF;
    // Channel 0 playing a word, muted by modulation, and pointer tracking on: by drawing's
    // set-up the reset has ended the tracking, cleared the channels and taken their masks
    // from the cleared ADKCON.
    paula.audio_channel[0].period = 0x1000 * 512;
    paula.audio_channel[0].state = 3;
    paula.audio_channel[0].event_time = 77;
    paula.audio_channel[0].output_mask = 0;
    inputdev.pointer_trap_countdown = 5;
    static std::vector<int64_t> channel0_at_drawing;
    static int32_t trap_at_drawing;
    channel0_at_drawing.clear();
    trap_at_drawing = -1;
    call_probe = [](const std::string &name) {
        const paula_channel &c = paula.audio_channel[0];
        if (name == "clear_display") {
            channel0_at_drawing = {c.period, c.state, c.event_time, c.output_mask};
            trap_at_drawing = inputdev.pointer_trap_countdown;
        }
    };
    calls.clear();
    LogCapture log;
    set_pc(&m68k, 0x1234);
    rtg_state.card_width = 77;
    chipset_reset();
    call_probe = nullptr;
    EXPECT_EQ(channel0_at_drawing, (std::vector<int64_t>{AUDIO_PERIOD_UNSET, 0, AUDIO_NONE, 0xFFFFFFFF}));
    EXPECT_EQ(trap_at_drawing, 0);
    EXPECT_EQ(input_pointer_trap_active(), 0);
    EXPECT_NE(log.text().find("reset at 1234\n"), std::string::npos) << log.text();
    EXPECT_EQ(irq_dma.intena, 0);
    EXPECT_EQ(irq_dma.intreq, 0x0024);
    EXPECT_EQ(irq_dma.dmacon, 0);
    EXPECT_EQ(cop_state.copcon, 0);
    EXPECT_EQ(irq_dma.adkcon, 0);
    EXPECT_EQ(m68k.special_flags, 0x2010u);
    dreg(&m68k, 0) = 0;
    EXPECT_EQ(time_of_day_trap(&m68k), 0u);
    EXPECT_EQ(current_prefs.chipset, 0u);
    EXPECT_EQ(beam.vpos, 0u);
    EXPECT_EQ(beam.beam_latch_vpos, -1);
    // The bitplanes: BPLCON0 and FMODE 0 (the single-word fetch), BPLCON3 0x0C00, BPLCON4
    // 0x0011, the vertical window closed.
    EXPECT_EQ(bpl.bplcon0, 0);
    EXPECT_EQ(bpl.fmode, 0);
    EXPECT_EQ(bpl.fetchmode, 0);
    EXPECT_EQ(bpl.display_window_open, 0u);
    EXPECT_EQ(bpl.bplcon3, 0x0C00);
    EXPECT_EQ(bpl.bplcon4, 0x0011);
    // Drawing's set-up (which clears the display) comes last; it starts the card afresh.
    expect_in_order({"clear_display"});
    EXPECT_EQ(rtg_state.card_width, 0);
    // The colour registers of the new chipset (the 32 ECS registers) are 0 while the AGA
    // registers keep their values, the sprites, their count and the collision bits cleared,
    // and the line's records opened again.
    for (int c = 0; c < 32; c++) {
        EXPECT_EQ(line_records.chip_colors.ecs_colors[c], 0) << c;
        EXPECT_EQ(line_records.chip_colors.aga_colors[c], 0x010101u) << c;
    }
    EXPECT_EQ(spr.armed_sprites, 0u);
    for (int n = 0; n < 8; n++) {
        EXPECT_EQ(spr.sprites[n].pointer, 0u) << n;
        EXPECT_EQ(spr.sprites[n].armed, 0u) << n;
        EXPECT_EQ(spr.sprite_regs[n].data[0], 0u) << n;
    }
    EXPECT_EQ(spr.clxdat, 0);
    EXPECT_EQ(spr.clxcon, 0);
    EXPECT_EQ(spr.clx_enable, 0u);
    EXPECT_EQ(line_records.line_in_progress.plfleft, -1);
    EXPECT_EQ(spr.sprite_width, 16u);
    expect_cias_reset("CIA ");
    // The copper is stopped, its pending jump dropped.
    EXPECT_EQ(cop_state.state, COP_stop);
    EXPECT_EQ(cop_state.pending_jump, 0);
    EXPECT_EQ(cop_state.copper_active, 0u);
    // The blit is dropped: the blitter idle, its event slot inactive, no BLIT request.
    EXPECT_EQ(blt.blitter_state, 0);
    EXPECT_EQ(event_table[EV_BLITTER].active, 0u);
    EXPECT_EQ(blitter_time_to_finish(), 0u);
    EXPECT_EQ(custom_reg_bank.wget(0xDFF002) & DMAF_BBUSY, 0);
}

TEST_F(ChipsetReset, AResetCompletingARestoreKeepsAndRebuilds)
{
    irq_dma.intena = 0x4020;
    irq_dma.intreq = 0x0020;
    irq_dma.dmacon = 0x0280;
    irq_dma.adkcon = 0x0100;
    bpl.bplcon0 = 0x4200;
    bpl.fmode = 3;
    // What BPLCON0 and FMODE give the fetch, away from the restored registers' values.
    bpl.fetchmode = 2;
    bpl.unit_length = 0;
    bpl.current_pattern = nullptr;
    line_records.line_in_progress.bplcon0 = 0;
    line_records.chip_colors.ecs_colors[5] = 0x0ABC;
    line_records.chip_colors.host_colors[5] = 0;
    current_prefs.chipset = 3;   // no AGA: FMODE becomes 0
    start_copper();
    irq_dma.dmacon = 0x0280;
    stir_cias();
    state_mode = STATE_MODE_RESTORING;
    calls.clear();
    LogCapture log;
    chipset_reset();
    const std::string text = log.text();
    const size_t reset_at = text.find("reset at");
    const size_t restored = text.find("State restored\n");
    const size_t dump = text.find("DMACON:");
    EXPECT_NE(reset_at, std::string::npos);
    EXPECT_GT(restored, reset_at);
    EXPECT_NE(restored, std::string::npos);
    EXPECT_GT(dump, restored);
    EXPECT_EQ(irq_dma.intena, 0x4020);
    EXPECT_EQ(irq_dma.dmacon, 0x0280);
    EXPECT_EQ(irq_dma.adkcon, 0x0100);
    EXPECT_EQ(bpl.fmode, 0);
    EXPECT_EQ(bpl.bplcon0, 0x4200);
    EXPECT_NE(m68k.special_flags & INTERRUPT_CHECK, 0u);
    EXPECT_NE(irq_dma.irq_pending[5].set, 0u);
    // BPLCON0 is written as 0 and then as restored, FMODE as 0: everything derived from them
    // is rebuilt (four lores planes, the single-word fetch) and the line records BPLCON0.
    EXPECT_EQ(bpl.fetchmode, 0);
    EXPECT_EQ(bpl.unit_length, 8);
    EXPECT_EQ(bpl.current_pattern, fetch_tables().fetch_pattern[0][0][4]);
    EXPECT_EQ(line_records.line_in_progress.bplcon0, 0x4200);
    EXPECT_EQ(line_records.line_in_progress.plane_res, 0);
    // The copper was stopped by the reset and restarted from the first list; the restored
    // DMACON has copper DMA on, so it runs.
    EXPECT_EQ(cop_state.state, COP_ready);
    EXPECT_EQ(cop_state.pending_jump, 1);
    EXPECT_EQ(cop_state.copper_active, 1u);
    EXPECT_NE(m68k.special_flags & COPPER_CATCH_UP_DUE, 0u);
    // The CIAs keep their restored registers.
    EXPECT_EQ(cias.cia[CIA_A].ta, 0x1234u);
    EXPECT_EQ(cias.cia[CIA_B].icr, 0x83u);
    // Every colour register keeps its value and gets its host pixel again.
    EXPECT_EQ(line_records.chip_colors.ecs_colors[5], 0x0ABC);
    EXPECT_EQ(line_records.chip_colors.host_colors[5], colour_tables.colour12_pixels[0xABC]);
    m68k.imask = 0;
    const uint32_t at = cycle_clock;
    cycle_clock = at + 2047;
    EXPECT_EQ(interrupt_level(), -1);
    cycle_clock = at + 2048;
    EXPECT_EQ(interrupt_level(), 3);
    state_mode = 0;
}

// The preferences a frame end applies: settings that need no rebuild are copied; a change of
// standard, of chipset mask or of vsync rebuilds what depends on it.
TEST_F(ChipsetPreferences, AtTheFrameEndRebuildOnlyForTheChipsetSettings)
{
    // The fetch tables and the beam are rebuilt (the drawing set up again too), or not: an
    // entry of the tables is spoiled to see it.
    auto spoil_tables = [] {
        fetch_tables().fetch_pattern[0][0][4][7] = 99;
        fetch_tables().real_plane_count[0][0][7] = 99;
    };
    spoil_tables();
    // Only collision_level changed: copied, nothing rebuilt.
    pending_prefs = current_prefs;
    pending_prefs.collision_level = 3;
    pending_prefs.immediate_blits = 1;
    pending_prefs.gfx_framerate = 2;
    calls.clear();
    {
        LogCapture quiet;
        apply_chipset_prefs();
        EXPECT_EQ(quiet.text().find("mode,"), std::string::npos) << quiet.text();
    }
    EXPECT_EQ(current_prefs.collision_level, 3);
    EXPECT_EQ(current_prefs.immediate_blits, 1);
    EXPECT_EQ(current_prefs.gfx_framerate, 2);
    EXPECT_EQ(fetch_tables().fetch_pattern[0][0][4][7], 99);
    EXPECT_EQ(index_of(names(), "clear_display"), -1);
    // A change of standard: BEAMCON0 follows and the fetch tables and beam are rebuilt.
    pending_prefs.ntsc = 1;
    beam.beamcon0 = 0x20;
    LogCapture log;
    apply_chipset_prefs();
    EXPECT_EQ(current_prefs.ntsc, 1);
    EXPECT_EQ(beam.beamcon0, 0u);
    EXPECT_EQ(fetch_tables().fetch_pattern[0][0][4][7], 1);
    EXPECT_EQ(fetch_tables().real_plane_count[0][0][7], 7);
    EXPECT_NE(index_of(names(), "clear_display"), -1);
    EXPECT_NE(log.text().find("NTSC mode, 60Hz (h=227 v=262)\n"), std::string::npos) << log.text();
    EXPECT_EQ(beam.cck_per_line, 227u);
    EXPECT_EQ(beam.lines_per_frame, 262u);
    // The chipset mask alone: BEAMCON0 stays; the tables are built for the new mask (seven
    // lores planes fetch four without AGA).
    pending_prefs.chipset = 1;
    beam.beamcon0 = 0x80;
    spoil_tables();
    calls.clear();
    apply_chipset_prefs();
    EXPECT_EQ(current_prefs.chipset, 1u);
    EXPECT_EQ(beam.beamcon0, 0x80u);
    EXPECT_EQ(fetch_tables().fetch_pattern[0][0][4][7], 1);
    EXPECT_EQ(fetch_tables().real_plane_count[0][0][7], 4);
    EXPECT_NE(index_of(names(), "clear_display"), -1);
    // A vsync change alone: BEAMCON0 stays; the tables are rebuilt and the drawing set up again.
    pending_prefs = current_prefs;
    pending_prefs.gfx_vsync = !current_prefs.gfx_vsync;
    beam.beamcon0 = 0x20;
    spoil_tables();
    calls.clear();
    apply_chipset_prefs();
    EXPECT_EQ(current_prefs.gfx_vsync, pending_prefs.gfx_vsync);
    EXPECT_EQ(beam.beamcon0, 0x20u);
    EXPECT_EQ(fetch_tables().fetch_pattern[0][0][4][7], 1);
    EXPECT_NE(index_of(names(), "clear_display"), -1);
    current_prefs.chipset = pending_prefs.chipset = 7;
    build_fetch_patterns();
}

TEST_F(TimeOfDay, TheTrapGivesTheHostTimeAndTheAliveCount)
{
    m68k.regs[0] = 0;
    EXPECT_EQ(time_of_day_trap(&m68k), 0u);
    m68k.regs[0] = 1;
    m68k.regs[8] = 0x2000;
    struct timeval before, after;
    gettimeofday(&before, nullptr);
    EXPECT_EQ(time_of_day_trap(&m68k), 0u);
    gettimeofday(&after, nullptr);
    const uint32_t secs = get_word(0x2000) << 16 | get_word(0x2002);
    const uint32_t usecs = get_word(0x2004) << 16 | get_word(0x2006);
    EXPECT_GE(secs, static_cast<uint32_t>(before.tv_sec - 252460800));
    EXPECT_LE(secs, static_cast<uint32_t>(after.tv_sec - 252460800));
    EXPECT_LE(secs, static_cast<uint32_t>(before.tv_sec - 252460800 + 2));
    EXPECT_LT(usecs, 1000000u);
    m68k.regs[0] = 0;
    EXPECT_EQ(time_of_day_trap(&m68k), 10u);
    // One frame later: 9.
    do
        run_to_line_end();
    while (beam.vpos != 0);
    EXPECT_EQ(time_of_day_trap(&m68k), 9u);
}

// ---- Reset details, preferences, the register dump, the Amiga's seconds -----------------

TEST_F(ChipsetReset, ARewindResetDoesOnlyTheCommonSteps)
{
    irq_dma.intena = 0x4020;
    irq_dma.dmacon = 0x0200;
    irq_dma.adkcon = 0x0100;
    start_copper();
    irq_dma.dmacon = 0x0200;
    stir_cias();
    line_records.chip_colors.aga_colors[7] = 0x123456;   // a colour the capture's chunks restored
    state_mode = STATE_MODE_REWINDING;
    LogCapture log;
    calls.clear();
    chipset_reset();
    EXPECT_EQ(irq_dma.intena, 0x4020);
    EXPECT_EQ(irq_dma.dmacon, 0x0200);
    EXPECT_EQ(irq_dma.adkcon, 0);
    // The common steps: the copper stops, the CIAs keep their registers but the keyboard
    // starts its power-up again.
    EXPECT_EQ(cop_state.state, COP_stop);
    EXPECT_EQ(cop_state.copper_active, 0u);
    EXPECT_EQ(cias.cia[CIA_A].ta, 0x1234u);
    EXPECT_EQ(cias.cia[CIA_B].cra, 0x01u);
    EXPECT_EQ(cias.kb_power_up_stage, 0);
    EXPECT_EQ(log.text().find("State restored"), std::string::npos);
    // The colour registers are not returned to their power-on values.
    EXPECT_EQ(line_records.chip_colors.aga_colors[7], 0x123456u);
    state_mode = 0;
}

TEST_F(ChipsetReset, ResetDetails)
{
    const struct {
        uint32_t mask;
        uint32_t shift;
    } cases[] = {{0, 0}, {3, 0}, {4, 1}, {7, 1}};
    for (const auto &c : cases) {
        pending_prefs.chipset = c.mask;
        custom_reg_bank.wput(0xDFF024, 0x8000);
        chipset_reset();
        EXPECT_EQ(spr.sprite_pos_shift, c.shift) << c.mask;
        uint32_t pointer;
        uint16_t dsklen = 1, dsksync, dskbytr;
        disk_get_dma_regs(&pointer, &dsklen, &dsksync, &dskbytr);
        EXPECT_EQ(dsklen, 0) << c.mask;
    }
    // The new mask is in force after the reset: VPOSR shows AGA.
    pending_prefs.chipset = 7;
    chipset_reset();
    beam.vpos = 0;
    beam.long_frame = 0;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF004), 0x2300u);
}

TEST_F(RegisterDump, ShowsTheControlCopperAndFrameTimeLines)
{
    {
        LogCapture log;
        irq_dma.intena = 0x4020;
        irq_dma.intreq = 0x0020;
        irq_dma.dmacon = 0x0380;
        beam.vpos = 0x40;
        put_long(0xDFF080, 0x00012345);   // COP1LCH/COP1LCL: the low word is made even
        put_word(0xDFF084, 0x0007);
        put_word(0xDFF086, 0x8000);
        at_hpos(0x12);
        dump_custom_registers();
        const std::string text = log.text();
        EXPECT_NE(text.find("DMACON: 380 INTENA: 4020 INTREQ: 20 VPOS: 40 HPOS: 12\n"), std::string::npos) << text;
        EXPECT_NE(text.find("COP1LC: 00012344, COP2LC: 00078000 COPPTR: "), std::string::npos) << text;
        EXPECT_NE(text.find("BPLCON 0: 0000 1: 0000 2: 0000 3: 0c00 4: 0011\n"), std::string::npos) << text;
    }
    irq_dma.dmacon = 0;
    cop_state.cop1lc = 0x1000;
    cop_state.cop2lc = 0x2000;
    cop_state.ip = 0x1004;
    pacing.frame_stats.frame_count = 4;
    pacing.frame_stats.ms_total = 80;
    LogCapture log;
    dump_custom_registers();
    const std::string text = log.text();
    EXPECT_NE(text.find("COP1LC: 00001000, COP2LC: 00002000 COPPTR: 00001004\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Average frame time: 20.000000 ms [frames: 4 time: 80]\n"), std::string::npos) << text;
    pacing.frame_stats.frame_count = 0;
    LogCapture none;
    dump_custom_registers();
    EXPECT_EQ(none.text().find("Average frame time"), std::string::npos);
}

TEST_F(ChipsetReset, AResetStartsTheLineRecordsAtLineZero)
{
    current_prefs.gfx_linemode = 1;
    drawing.frame_skip_count = 0;
    while (beam.vpos != 100)
        run_to_line_end();
    chipset_reset();
    calls.clear();
    run_to_line_end();   // line 0 of the reset machine ends
    // Index 0 as a single line: a doubled one would have made index 1 its copy.
    EXPECT_EQ(drawing.line_state[0], LINE_DRAW);
    EXPECT_EQ(drawing.line_state[1], LINE_UNDECIDED);
    current_prefs.gfx_linemode = 0;
}

TEST_F(ChipsetReset, ResetStepsForTheOtherComponentsInEveryCase)
{
    const uint32_t modes[] = {STATE_MODE_IDLE, STATE_MODE_RESTORING, STATE_MODE_REWINDING};
    for (uint32_t mode : modes) {
        state_mode = STATE_MODE_IDLE;
        start_copper();
        state_mode = mode;
        LogCapture quiet;
        // The channels are reset before drawing's set-up; a restore keeps the restored records.
        paula.audio_channel[0].state = 3;
        static int32_t channel0_state_at_drawing;
        channel0_state_at_drawing = -1;
        calls.clear();
        // Sprite pixels and spans of a frame, sprite positions, a sprite resolution the
        // registers do not give.
        line_records.sprite_pixel_buffers.sprite_pixels[100] = 3;
        line_records.sprite_pixel_buffers.sprite_attach_marks[SPRITE_BUFFER_HALF + 5] = 1;
        line_records.sprite_entry_next = 4;
        line_records.sprite_entries[1][0].first_pixel = 77;
        for (auto &r : spr.sprite_regs)
            r.pos = r.ctl = 0x4040;
        spr.sprite_res = 2;
        static int positions_at_drawing;
        positions_at_drawing = -1;
        call_probe = [](const std::string &name) {
            if (name == "clear_display") {   // in drawing's set-up
                positions_at_drawing = spr.sprite_regs[7].pos | spr.sprite_regs[7].ctl;
                channel0_state_at_drawing = paula.audio_channel[0].state;
            }
        };
        chipset_reset();
        call_probe = nullptr;
        EXPECT_EQ(channel0_state_at_drawing, mode == STATE_MODE_RESTORING ? 3 : 0) << mode;
        paula.audio_channel[0].state = 0;
        // The frame's sprite tables and pixels start empty, set 1's spans at its half.
        EXPECT_EQ(line_records.sprite_pixel_buffers.sprite_pixels[100], 0) << mode;
        EXPECT_EQ(line_records.sprite_pixel_buffers.sprite_attach_marks[SPRITE_BUFFER_HALF + 5], 0) << mode;
        EXPECT_EQ(line_records.sprite_entry_next, 0) << mode;
        EXPECT_EQ(line_records.sprite_entries[0][0].first_pixel, 0) << mode;
        EXPECT_EQ(line_records.sprite_entries[1][0].first_pixel, SPRITE_BUFFER_HALF) << mode;
        // The copper is reset in every case; completing a restore restarts it afterwards.
        if (mode == STATE_MODE_RESTORING) {
            EXPECT_EQ(cop_state.state, COP_ready) << mode;
            EXPECT_EQ(cop_state.pending_jump, 1) << mode;
        } else {
            EXPECT_EQ(cop_state.state, COP_stop) << mode;
            EXPECT_EQ(cop_state.pending_jump, 0) << mode;
            EXPECT_EQ(cop_state.copper_active, 0u) << mode;
        }
        // POS and CTL are cleared before drawing's set-up.
        EXPECT_EQ(positions_at_drawing, 0) << mode;
        // The sprite resolution is taken from BPLCON3 (0x0C00: lores) in every case.
        EXPECT_EQ(spr.sprite_res, 0u) << mode;
    }
    state_mode = 0;
}

TEST_F(ChipsetReset, CompletingARestoreRebuildsColoursCollisionsAndArmedSprites)
{
    state_mode = STATE_MODE_RESTORING;
    bpl.bplcon0 = 0x1200;
    bpl.fmode = 1;
    // What BPLCON0 and FMODE give the fetch, away from what the restored registers give.
    bpl.fetchmode = 0;
    bpl.current_pattern = nullptr;
    // Restored colours without their host pixels, CLXCON and CLXCON2 without their enable and
    // match bits, two sprites armed but not counted.
    line_records.chip_colors.aga_colors[9] = 0x123456;
    line_records.chip_colors.host_colors[9] = 0;
    write_clxcon(0x1FC5);
    spr.clx_enable = spr.clx_match = 0;
    spr.clxcon2 = 0x00C2;
    spr.sprites[1].armed = spr.sprites[6].armed = 1;
    spr.armed_sprites = 0;
    LogCapture log;
    calls.clear();
    chipset_reset();
    state_mode = 0;
    // The fetch rebuilt from BPLCON0 and FMODE; every colour gets its host pixel again; the
    // collision bits rebuilt with CLXCON2's planes 7 and 8 (AGA); the armed sprites counted.
    EXPECT_EQ(bpl.fetchmode, 1);
    EXPECT_EQ(bpl.current_pattern, fetch_tables().fetch_pattern[1][0][1]);
    EXPECT_EQ(line_records.chip_colors.aga_colors[9], 0x123456u);
    EXPECT_EQ(line_records.chip_colors.host_colors[9], colour_tables.aga_red_pixels[0x12] | colour_tables.aga_green_pixels[0x34] | colour_tables.aga_blue_pixels[0x56]);
    EXPECT_EQ(spr.clx_enable, 0x3Fu | 0xC0u);
    EXPECT_EQ(spr.clx_match, 0x05u | 0x80u);
    EXPECT_EQ(spr.armed_sprites, 2u);
    EXPECT_EQ(bpl.bplcon0, 0x1200);
    EXPECT_EQ(bpl.fmode, 1);
    // The copper restarted from the first list (copper DMA is off: it sleeps).
    EXPECT_EQ(cop_state.state, COP_ready);
    EXPECT_EQ(cop_state.pending_jump, 1);
    EXPECT_EQ(cop_state.copper_active, 0u);
    // Plain resets do none of it.
    calls.clear();
    chipset_reset();
    EXPECT_EQ(cop_state.state, COP_stop);
    EXPECT_EQ(cop_state.pending_jump, 0);
    // Plain resets clear the colours, the collision bits and the sprites instead.
    EXPECT_EQ(line_records.chip_colors.aga_colors[9], 0u);
    EXPECT_EQ(spr.clx_enable, 0u);
    EXPECT_EQ(spr.armed_sprites, 0u);
}

TEST_F(TimeOfDay, AmigaSecondsCountFrom1978)
{
    const struct {
        int64_t unix_seconds;
        uint32_t amiga;
    } cases[] = {{252460800, 0}, {252460801, 1}, {252460800 + 86400, 86400}, {1700000000, 1447539200}};
    for (const auto &c : cases)
        EXPECT_EQ(amiga_seconds_from_unix(c.unix_seconds), c.amiga) << c.unix_seconds;
}

}   // namespace
