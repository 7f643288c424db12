// The chipset's start-up (tables, trap stubs), its reset, the preferences it applies at a
// frame end, the time-of-day trap, the error requester and the register dump.
#include <gtest/gtest.h>

#include <string>
#include <sys/time.h>
#include <vector>

#include "autoconf.h"
#include "byteorder.h"
#include "copper.h"
#include "custom.h"
#include "custom_beam.h"
#include "gfxutil.h"
#include "host_timer.h"
#include "chipset_fixture.h"
#include "linerec.h"
#include "options.h"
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
    EXPECT_EQ(m68k.special_flags, SPCFLAG_BRK | 0x2000u);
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

TEST_F(ChipsetLife, FrameEndPreferencesRebuildOnlyForTheChipsetSettings)
{
    chipset_reset();
    {
        LogCapture log;
        pending_prefs.collision_level = 3;
        pending_prefs.immediate_blits = 1;
        pending_prefs.gfx_framerate = 2;
        apply_chipset_prefs();
        EXPECT_EQ(current_prefs.collision_level, 3);
        EXPECT_EQ(current_prefs.immediate_blits, 1);
        EXPECT_EQ(current_prefs.gfx_framerate, 2);
        EXPECT_EQ(log.text().find("mode,"), std::string::npos) << log.text();
    }
    LogCapture log;
    pending_prefs.ntsc = 1;
    apply_chipset_prefs();
    EXPECT_EQ(current_prefs.ntsc, 1);
    EXPECT_EQ(beam.beamcon0, 0u);
    EXPECT_EQ(beam.lines_per_frame, 262u);
    EXPECT_NE(log.text().find("NTSC mode, 60Hz (h=227 v=262)\n"), std::string::npos) << log.text();
    current_prefs.ntsc = pending_prefs.ntsc = 0;
}

TEST_F(ChipsetLife, TimeOfDayTrapGivesTheHostTimeAndTheAliveCount)
{
    LogCapture log;
    chipset_reset();
    dreg(&m68k, 0) = 0;
    EXPECT_EQ(time_of_day_trap(&m68k), 0u);
    dreg(&m68k, 0) = 1;
    areg(&m68k, 0) = 0x2000;
    struct timeval before, after;
    gettimeofday(&before, nullptr);
    EXPECT_EQ(time_of_day_trap(&m68k), 0u);
    gettimeofday(&after, nullptr);
    uint32_t secs = get_long(0x2000), usecs = get_long(0x2004);
    EXPECT_GE(secs, static_cast<uint32_t>(before.tv_sec - 252460800));
    EXPECT_LE(secs, static_cast<uint32_t>(after.tv_sec - 252460800));
    EXPECT_LT(usecs, 1000000u);
    dreg(&m68k, 0) = 0;
    EXPECT_EQ(time_of_day_trap(&m68k), 10u);
    for (uint32_t i = 0; i < beam.lines_per_frame; i++)
        advance_event_clock(beam.cck_per_line * 512);
    EXPECT_EQ(time_of_day_trap(&m68k), 9u);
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

TEST_F(ChipsetLife, RegisterDumpShowsTheControlRegisters)
{
    chipset_reset();
    LogCapture log;
    irq_dma.intena = 0x4020;
    irq_dma.intreq = 0x0020;
    irq_dma.dmacon = 0x0380;
    beam.vpos = 0x40;
    put_long(0xDFF080, 0x00012345);   // COP1LCH/COP1LCL: the low word is made even
    put_word(0xDFF084, 0x0007);
    put_word(0xDFF086, 0x8000);
    event_table[EV_HSYNC].previous = cycle_clock - 0x12 * 512;
    dump_custom_registers();
    std::string text = log.text();
    EXPECT_NE(text.find("DMACON: 380 INTENA: 4020 INTREQ: 20 VPOS: 40 HPOS: 12\n"), std::string::npos) << text;
    EXPECT_NE(text.find("COP1LC: 00012344, COP2LC: 00078000 COPPTR: "), std::string::npos) << text;
    EXPECT_NE(text.find("BPLCON 0: 0000 1: 0000 2: 0000 3: 0c00 4: 0011\n"), std::string::npos) << text;
}

}   // namespace
