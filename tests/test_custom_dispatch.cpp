// The write dispatch of the custom registers on the whole chipset: every register offset's
// write reaches its handler (seen in the state of the copper, the CIAs, the serial port, the
// bitplanes, the sprites, the blitter and the audio channels) or nothing, the bus value and
// the shadow behind it, the registers of missing chips, and byte writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "audio.h"
#include "bitplanes.h"
#include "blitter.h"
#include "chipset_calls_fixture.h"
#include "cia.h"
#include "copper.h"
#include "custom.h"
#include "disk.h"
#include "events.h"
#include "gameports.h"
#include "line_handler.h"
#include "linerec.h"
#include "serial.h"
#include "sprites.h"
#include "support.h"

namespace {

using RegisterDispatch = ChipsetCalls;

// ---- The write dispatch -----------------------------------------------------------------

// Every word offset, on a chipset with every part (mask 7); "unassigned" rows have no
// handler, which also shows in the bus value on ECS Agnus. What a write reaches is checked in
// the state of the components it belongs to.
struct write_row {
    uint32_t offset;
    bool unassigned;
};

std::vector<write_row> write_map()
{
    std::vector<write_row> rows;
    auto add = [&](uint32_t off, bool unassigned) { rows.push_back({off, unassigned}); };
    for (uint32_t off = 0; off < 0x200; off += 2) {
        if (off == 0x002)
            add(off, true);   // the blitter's step before DMACONR (nothing without cycle-exact blits)
        else if (off == 0x00A)
            add(off, true);   // the game ports (checked in the test)
        else if (off == 0x00C)
            add(off, true);   // the game ports (checked in the test)
        else if (off == 0x00E)
            add(off, false);   // CLXDAT: the collision bits cleared (checked in the test)
        else if (off == 0x012)
            add(off, true);   // the game ports (checked in the test)
        else if (off == 0x014)
            add(off, true);   // the game ports (checked in the test)
        else if (off == 0x016)
            add(off, true);   // the game ports (checked in the test)
        else if (off == 0x018)
            add(off, true);   // the serial port's read (checked in the test)
        else if (off <= 0x01E)
            add(off, true);   // includes DSKBYTR, whose read is the disk component's own
        else if (off >= 0x020 && off <= 0x026)
            add(off, false);   // the disk registers (checked below)
        else if (off == 0x028 || off == 0x02C)
            add(off, true);
        else if (off == 0x02A || off == 0x02E)
            add(off, false);
        else if (off == 0x030 || off == 0x032)
            add(off, false);   // the serial port (checked in the test)
        else if (off == 0x034)
            add(off, false);   // POTGO (checked in the test)
        else if (off == 0x036)
            add(off, false);   // JOYTEST (checked in the test)
        else if (off >= 0x038 && off <= 0x03E)
            add(off, true);
        else if (off >= 0x068 && off <= 0x06E)
            add(off, true);
        else if (off >= 0x040 && off <= 0x074)
            add(off, false);   // the blitter's registers (checked in the test)
        else if (off >= 0x076 && off <= 0x07C)
            add(off, true);
        else if (off == 0x07E)
            add(off, false);   // DSKSYNC (checked below)
        else if (off >= 0x080 && off <= 0x08A)
            add(off, false);   // the copper's list addresses and restarts (checked in the test)
        else if (off == 0x08C)
            add(off, true);
        else if (off >= 0x08E && off <= 0x094)
            add(off, false);   // the display window and DDF (checked in the test)
        else if (off == 0x096)   // nothing changes with bit 15 clear from 0 (the blitter in the test)
            add(off, false);
        else if (off == 0x098)
            add(off, false);   // CLXCON (checked in the test)
        else if (off == 0x09A)
            add(off, false);
        else if (off == 0x09C)   // v has AUD2 (bit 9); the CIA and serial rechecks (in the test)
            add(off, false);
        else if (off == 0x09E)
            add(off, false);   // ADKCON (the audio channels' masks in the test)
        else if (off >= 0x0A0 && off <= 0x0DE)
            add(off, (off & 0xF) / 2 >= 6);   // the channel registers (checked in the test)
        else if (off >= 0x0E0 && off <= 0x0FE)
            add(off, false);   // the plane pointers (checked in the test)
        else if (off >= 0x100 && off <= 0x10C)
            add(off, false);   // BPLCON0-4 and the modulos (checked in the test)
        else if (off == 0x10E)
            add(off, false);   // CLXCON2 (checked in the test)
        else if (off == 0x110)
            add(off, false);   // BPL1DAT (checked in the test)
        else if (off >= 0x112 && off <= 0x11E)
            add(off, true);
        else if (off >= 0x120 && off <= 0x1BE)
            add(off, false);   // sprite pointers and registers, colours (checked in the test)
        else if (off >= 0x1C0 && off <= 0x1CE)
            add(off, false);   // beam registers (checked below)
        else if (off >= 0x1D0 && off <= 0x1DA)
            add(off, true);
        else if (off >= 0x1DC && off <= 0x1E2)
            add(off, false);
        else if (off == 0x1E4 || off == 0x1FC)
            add(off, false);   // DIWHIGH and FMODE (checked in the test)
        else
            add(off, true);
    }
    return rows;
}

// The bitplane registers a write can reach, as the bitplanes hold them.
struct bitplane_registers {
    uint16_t con[5], fmode, diwstrt, diwstop, diwhigh, ddfstrt, ddfstop, bpl1dat;
    uint32_t diwhigh_valid;
    uint32_t pt[8];
    int16_t mod1, mod2;
    int fetchmode;
    bool operator==(const bitplane_registers &) const = default;
};

bitplane_registers bitplane_registers_now()
{
    bitplane_registers r{};
    const uint16_t con[5] = {bpl.bplcon0, bpl.bplcon1, bpl.bplcon2, bpl.bplcon3, bpl.bplcon4};
    std::copy(con, con + 5, r.con);
    r.fmode = bpl.fmode;
    r.diwstrt = bpl.diwstrt;
    r.diwstop = bpl.diwstop;
    r.diwhigh = bpl.diwhigh;
    r.diwhigh_valid = bpl.diwhigh_valid;
    r.ddfstrt = bpl.ddfstrt;
    r.ddfstop = bpl.ddfstop;
    r.bpl1dat = bpl.bpl1dat;
    std::copy(bpl.bplpt, bpl.bplpt + 8, r.pt);
    r.mod1 = bpl.bpl1mod;
    r.mod2 = bpl.bpl2mod;
    r.fetchmode = bpl.fetchmode;
    return r;
}

// The bitplane registers and state away from 0x1234 and from their reset values.
void stir_bitplanes()
{
    bpl.bplcon1 = bpl.bplcon2 = 0x0001;
    bpl.diwstrt = bpl.diwstop = bpl.diwhigh = 0x0101;
    bpl.diwhigh_valid = 0;
    bpl.ddfstrt = bpl.ddfstop = 0x0040;
    bpl.bpl1dat = 0x0101;
    for (int k = 0; k < 8; k++)
        bpl.bplpt[k] = 0x00ABCD00u + static_cast<uint32_t>(k) * 2;
    bpl.bpl1mod = bpl.bpl2mod = 2;
    compute_display_window();
}

// The sprite, collision and colour registers a write can reach.
struct sprite_colour_registers {
    uint16_t clxdat, clxcon, clxcon2;
    uint32_t clx_enable, clx_match;
    uint32_t pt[8], armed[8];
    uint16_t pos[8], ctl[8], data[8][4], datb[8][4];
    uint32_t aga[32];
    bool operator==(const sprite_colour_registers &) const = default;
};

sprite_colour_registers sprite_colour_registers_now()
{
    sprite_colour_registers r{};
    r.clxdat = spr.clxdat;
    r.clxcon = spr.clxcon;
    r.clxcon2 = spr.clxcon2;
    r.clx_enable = spr.clx_enable;
    r.clx_match = spr.clx_match;
    for (int n = 0; n < 8; n++) {
        r.pt[n] = spr.sprites[n].pointer;
        r.armed[n] = spr.sprites[n].armed;
        r.pos[n] = spr.sprite_regs[n].pos;
        r.ctl[n] = spr.sprite_regs[n].ctl;
        std::copy(spr.sprite_regs[n].data, spr.sprite_regs[n].data + 4, r.data[n]);
        std::copy(spr.sprite_regs[n].datb, spr.sprite_regs[n].datb + 4, r.datb[n]);
    }
    std::copy(line_records.chip_colors.aga_colors, line_records.chip_colors.aga_colors + 32, r.aga);
    return r;
}

// The sprite and colour registers after a word write of v to the offset (chipset mask 7:
// AGA colours, bank 0, LOCT clear).
sprite_colour_registers sprite_colour_after_write(sprite_colour_registers e, uint32_t off, uint16_t v)
{
    if (off == 0x00E) {
        e.clxdat = 0;
    } else if (off == 0x098) {
        e.clxcon = v;
        e.clx_enable = (v >> 6) & 0x3F;
        e.clx_match = v & 0x3F;
    } else if (off == 0x10E) {
        e.clxcon2 = v;
    } else if (off >= 0x120 && off <= 0x13E) {
        uint32_t &pt = e.pt[(off - 0x120) / 4];
        pt = (off & 2) ? (pt & 0xFFFF0000u) | v : (pt & 0xFFFF) | static_cast<uint32_t>(v) << 16;
    } else if (off >= 0x140 && off <= 0x17E) {
        const uint32_t n = (off - 0x140) / 8;
        switch ((off % 8) / 2) {
        case 0: e.pos[n] = v; break;
        case 1: e.ctl[n] = v; e.armed[n] = 0; break;
        case 2: std::fill(e.data[n], e.data[n] + 4, v); e.armed[n] = 1; break;
        default: std::fill(e.datb[n], e.datb[n] + 4, v); break;
        }
    } else if (off >= 0x180 && off <= 0x1BE) {
        // Each nibble of the 12-bit colour widened to its whole component.
        e.aga[(off - 0x180) / 2] = (v >> 8 & 0xF) * 0x110000u + (v >> 4 & 0xF) * 0x1100u + (v & 0xF) * 0x11u;
    }
    return e;
}

// The blitter's registers, its state, its event slot and the time its blit has left.
std::vector<int64_t> blitter_snapshot()
{
    const blit_params &p = blit_info;
    return {blt.bltcon0, blt.bltcon1, blt.bltapt, blt.bltbpt, blt.bltcpt, blt.bltdpt, p.afwm, p.alwm, p.amod, p.bmod, p.cmod,
            p.dmod, p.adat, p.bdat, p.cdat, p.bhold, p.hblitsize, p.vblitsize, blt.blitter_state,
            event_table[EV_BLITTER].active, static_cast<int64_t>(blitter_time_to_finish())};
}

// The blitter (in blitter_snapshot's order) after a word write of v to the offset, from
// registers all 0 with blitter DMA off; v's size fields are not 0. A BLTSIZE or BLTSIZH write
// starts a blit that waits for DMA, two colour clocks a word.
std::vector<int64_t> blitter_after_write(uint32_t off, uint16_t v)
{
    std::vector<int64_t> e(21, 0);
    auto start = [&](int64_t h, int64_t vsize) {
        e[16] = h;
        e[17] = vsize;
        e[18] = 1;
        e[19] = 1;
        e[20] = h * vsize * 2 * 512;
    };
    if (off >= 0x048 && off <= 0x056) {
        static const int pointer[] = {4, 3, 2, 5};   // C, B, A, D
        e[pointer[(off - 0x048) / 4]] = (off & 2) ? v & 0xFFFE : static_cast<int64_t>(v) << 16;
    } else if (off >= 0x060 && off <= 0x066) {
        static const int modulo[] = {10, 9, 8, 11};   // C, B, A, D
        e[modulo[(off - 0x060) / 2]] = static_cast<int16_t>(v & 0xFFFE);
    } else if (off == 0x040) {
        e[0] = v;
    } else if (off == 0x042) {
        e[1] = v;
    } else if (off == 0x044 || off == 0x046) {
        e[off == 0x044 ? 6 : 7] = v;
    } else if (off == 0x058) {
        start(v & 0x3F, v >> 6);
    } else if (off == 0x05A) {
        e[0] = v & 0xFF;   // BLTCON0L: the low byte
    } else if (off == 0x05C) {
        e[17] = v & 0x7FFF;
    } else if (off == 0x05E) {
        start(v & 0x7FF, 0x8000);   // no height set: the largest
    } else if (off == 0x070) {
        e[14] = v;
    } else if (off == 0x072) {
        e[13] = e[15] = v;   // BLTCON1 0: the held B word unshifted
    } else if (off == 0x074) {
        e[12] = v;
    }
    return e;
}

// The channels after a word write of v to the offset, from the reset's records with sound
// output above 0, INTREQ clear and audio DMA off.
std::vector<int64_t> audio_after_write(uint32_t off, uint16_t v)
{
    std::vector<int64_t> e;
    for (int n = 0; n < 4; n++)
        e.insert(e.end(), {0, 0, AUDIO_PERIOD_UNSET, 0, 0, 0, AUDIO_NONE, 0, 0xFFFFFFFF});
    if (off < 0x0A0 || off > 0x0DE)
        return e;
    int64_t *c = &e[((off - 0x0A0) / 16) * 9];
    switch (off & 0xF) {
    case 0x0: c[0] = static_cast<int64_t>(v) << 16; break;
    case 0x2: c[0] = v & 0xFFFE; break;
    case 0x4: c[1] = v; break;
    case 0x6:   // the first period wakes the channel a colour clock later
        c[2] = static_cast<int64_t>(v) * 512;
        c[6] = 512;
        break;
    case 0x8: c[3] = v & 0x3F; break;   // 0x1234 has bit 6 clear
    case 0xA:   // an idle channel played by the CPU starts at once with its high byte step
        c[4] = v;   // (of the word before, 0; the new word is taken at the low byte step)
        c[5] = 3;
        c[6] = AUDIO_PERIOD_UNSET;
        break;
    default: break;
    }
    return e;
}

// What the game ports show: POTGO, the pot counts and line, the mouse counters with
// their anchors, and whether the frame's first JOYxDAT read is still to come.
std::vector<int64_t> gameport_snapshot()
{
    return {gameports.potgo_value, gameports.pot_counts[0], gameports.pot_counts[1], gameports.pot_line, gameports.mouse_counter_x[0], gameports.mouse_counter_x[1],
            gameports.mouse_counter_y[0], gameports.mouse_counter_y[1], gameports.counter_anchor_x[0], gameports.counter_anchor_x[1],
            gameports.counter_anchor_y[0], gameports.counter_anchor_y[1], gameports.joydat_first_read};
}

TEST_F(RegisterDispatch, EveryOffsetReachesItsHandlerOrNothing)
{
    const uint16_t v = 0x1234;
    current_prefs.sound_output = 2;
    for (const auto &row : write_map()) {
        chipset_reset();
        beam.beamcon0 = 0;
        clear_blitter();
        // What the copper, the CIAs, the serial port and the blitter show of the write.
        cop_state.cop1lc = cop_state.cop2lc = 0;
        serial_idle();
        const uint16_t serper_before = serial_last_serper(), serdat_before = serial_last_serdat();
        irq_dma.intreq = 0;
        if (row.offset == 0x09C) {
            // CIA-A has an unmasked flag: the write's recheck raises PORTS again.
            cias.cia[CIA_A].icr = CIA_ICR_TA;
            cias.cia[CIA_A].imask = CIA_ICR_TA;
        }
        // What the bitplanes show of it: the register of the offset takes v (masked as the
        // register keeps it), every other one keeps its value.
        stir_bitplanes();
        bitplane_registers expect = bitplane_registers_now();
        stir_sprites_and_colours();
        const sprite_colour_registers sprites_expect =
            sprite_colour_after_write(sprite_colour_registers_now(), row.offset, v);
        const int plane = static_cast<int>(row.offset - 0x0E0) / 4;
        if (row.offset == 0x08E)
            expect.diwstrt = v;
        else if (row.offset == 0x090)
            expect.diwstop = v;
        else if (row.offset == 0x092)
            expect.ddfstrt = v & 0xFE;
        else if (row.offset == 0x094)
            expect.ddfstop = v & 0xFE;
        else if (row.offset >= 0x0E0 && row.offset <= 0x0FE && row.offset % 4 == 0)
            expect.pt[plane] = (expect.pt[plane] & 0xFFFF) | static_cast<uint32_t>(v) << 16;
        else if (row.offset >= 0x0E0 && row.offset <= 0x0FE)
            expect.pt[plane] = (expect.pt[plane] & 0xFFFF0000u) | (v & 0xFFFE);
        else if (row.offset >= 0x100 && row.offset <= 0x106)
            expect.con[(row.offset - 0x100) / 2] = v;
        else if (row.offset == 0x108)
            expect.mod1 = static_cast<int16_t>(v & 0xFFFE);
        else if (row.offset == 0x10A)
            expect.mod2 = static_cast<int16_t>(v & 0xFFFE);
        else if (row.offset == 0x10C)
            expect.con[4] = v;
        else if (row.offset == 0x110)
            expect.bpl1dat = v;
        else if (row.offset == 0x1E4) {
            expect.diwhigh = v;
            expect.diwhigh_valid = 1;
        } else if (row.offset == 0x1FC) {
            expect.fmode = v;
            expect.fetchmode = 0;   // bits 0-1 of 0x1234: the single-word fetch
        }
        gameports_reset();
        gameports.joydat_first_read = 1;
        std::vector<int64_t> ports = gameport_snapshot();
        if (row.offset == 0x00A || row.offset == 0x00C)
            ports[12] = 0;   // a written JOYxDAT performs its read: the frame's first
        else if (row.offset == 0x034)
            ports[0] = 0x0200;   // POTGO 0x1234: OUTLX set with DATLX clear; no START
        else if (row.offset == 0x036)
            ports[4] = ports[5] = ports[8] = ports[9] = 0x34, ports[6] = ports[7] = ports[10] = ports[11] = 0x10;
        LogCapture log;
        calls.clear();
        last_bus_value = 0;
        const int hpos = current_hpos();
        custom_reg_bank.wput(0xDFF000 + row.offset, v);
        EXPECT_EQ(gameport_snapshot(), ports) << std::hex << "offset 0x" << row.offset;
        EXPECT_TRUE(bitplane_registers_now() == expect) << std::hex << "offset 0x" << row.offset;
        EXPECT_TRUE(sprite_colour_registers_now() == sprites_expect) << std::hex << "offset 0x" << row.offset;
        // The bitplane writes (FMODE aside) and DMACON catch the display up: its fetch
        // decision has reached the write.
        const bool catches_up = (row.offset >= 0x08E && row.offset <= 0x096) ||
                                (row.offset >= 0x0E0 && row.offset <= 0x110 && row.offset != 0x10E) ||
                                row.offset == 0x1E4;
        if (catches_up) {
            EXPECT_EQ(bpl.decision_pos, hpos) << std::hex << "offset 0x" << row.offset;
        }
        switch (row.offset) {
        case 0x08E: EXPECT_EQ(bpl.display_window_first_line, 0x12); break;
        case 0x090: EXPECT_EQ(bpl.display_window_last_line, 0x112); break;
        case 0x092: EXPECT_EQ(bpl.ddfstrt_effective, 0x34); break;
        case 0x094: EXPECT_EQ(bpl.ddfstop_effective, 0x34); break;
        case 0x110: EXPECT_EQ(line_records.line_in_progress.plfleft, hpos) << "BPL1DAT starts the playfield"; break;
        case 0x1E4:
            EXPECT_EQ(bpl.display_window_first_line, 0x401);
            EXPECT_EQ(bpl.display_window_last_line, 0x201);
            break;
        default: break;
        }
        EXPECT_EQ(custom_shadow_word(row.offset), v) << std::hex << "offset 0x" << row.offset;
        EXPECT_EQ(last_bus_value, v) << std::hex << "offset 0x" << row.offset;

        const uint32_t high = static_cast<uint32_t>(v) << 16, low = v & 0xFFFEu;
        const uint32_t lc1 = row.offset == 0x080 ? high : row.offset == 0x082 ? low : 0;
        const uint32_t lc2 = row.offset == 0x084 ? high : row.offset == 0x086 ? low : 0;
        EXPECT_EQ(cop_state.cop1lc, lc1) << std::hex << "offset 0x" << row.offset;
        EXPECT_EQ(cop_state.cop2lc, lc2) << std::hex << "offset 0x" << row.offset;
        EXPECT_EQ(copper_list_address(1), lc1);
        EXPECT_EQ(copper_list_address(2), lc2);
        if (row.offset == 0x088 || row.offset == 0x08A) {
            // A restart from the list of the strobe; copper DMA is off after the reset, so it sleeps.
            EXPECT_EQ(cop_state.state, COP_ready) << std::hex << "offset 0x" << row.offset;
            EXPECT_EQ(cop_state.pending_jump, row.offset == 0x088 ? 1 : 2);
            EXPECT_EQ(cop_state.copper_active, 0u);
        } else {
            EXPECT_EQ(cop_state.state, COP_stop) << std::hex << "offset 0x" << row.offset;
            EXPECT_EQ(cop_state.pending_jump, 0);
        }
        // SERDAT: the word goes to the shift register at once (TBE raised, TSRE clear);
        // SERPER: the new rate is taken and reported. Everything else leaves the port idle.
        EXPECT_EQ(serial_last_serdat(), row.offset == 0x030 ? v : serdat_before) << std::hex << "offset 0x" << row.offset;
        if (row.offset == 0x030) {
            EXPECT_EQ(serdatr_read(), 0x2000);
            EXPECT_EQ(irq_dma.intreq & 0x0001, 0x0001);
        } else {
            EXPECT_EQ(serdatr_read(), 0x3000) << std::hex << "offset 0x" << row.offset;
        }
        if (row.offset == 0x032) {
            EXPECT_EQ(serial_last_serper(), v);
            const std::string line = "SERIAL: period=4660, baud=1200, hsyncs=" + std::to_string(46610 / beam.cck_per_line) + " PC=";
            EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
        } else {
            EXPECT_EQ(serial_last_serper(), serper_before) << std::hex << "offset 0x" << row.offset;
            EXPECT_EQ(log.text().find("SERIAL:"), std::string::npos) << std::hex << "offset 0x" << row.offset;
        }
        // INTREQ: the bits of v are cleared, then the CIA recheck raises PORTS again; nothing
        // has been received, so the serial recheck raises nothing.
        if (row.offset == 0x09C) {
            EXPECT_EQ(irq_dma.intreq, INTF_PORTS);
            EXPECT_EQ(cias.cia[CIA_A].icr, 0x80u | CIA_ICR_TA);
        }
        // Each blitter register takes the word of its own offset; nothing else touches them.
        EXPECT_EQ(blitter_snapshot(), blitter_after_write(row.offset, v)) << std::hex << "offset 0x" << row.offset;
        // Each channel register likewise; INTREQ, ADKCON (bit 15 clear from 0) and DMACON
        // change no channel.
        EXPECT_EQ(audio_snapshot(), audio_after_write(row.offset, v)) << std::hex << "offset 0x" << row.offset;
    }
    clear_blitter();
    current_prefs.sound_output = 0;
    audio_clear_channels();
}

TEST_F(RegisterDispatch, UnassignedWritesDriveTheBusHighOnlyOnEcsAgnusWithoutAga)
{
    const uint16_t v = 0x1234;
    const uint32_t masks[] = {0, 1, 3, 5, 7};
    for (uint32_t mask : masks) {
        for (const auto &row : write_map()) {
            current_prefs.chipset = mask;
            last_bus_value = 0;
            custom_reg_bank.wput(0xDFF000 + row.offset, v);
            // Registers the mask lacks are ignored after the first step: the bus keeps v.
            const bool lacking = (mask & CHIPSET_ECS_AGNUS) == 0 && (row.offset == 0x05A || row.offset == 0x05C ||
                                                                    row.offset == 0x05E || row.offset == 0x1DC);
            const bool expect_high = row.unassigned && (mask & CHIPSET_ECS_AGNUS) != 0 && (mask & CHIPSET_AGA) == 0 && !lacking;
            EXPECT_EQ(last_bus_value, expect_high ? 0xFFFF : v) << std::hex << "mask " << mask << " offset 0x" << row.offset;
            if (row.offset == 0x1FE) {
                // The shadow keeps the word; a read answers the bus as the write left it.
                EXPECT_EQ(custom_shadow_word(0x1FE), v) << "mask " << mask;
                EXPECT_EQ(custom_reg_bank.wget(0xDFF1FE), expect_high ? 0xFFFFu : v) << "mask " << mask;
            }
        }
    }
}

TEST_F(RegisterDispatch, RegistersOfMissingChipsAreIgnored)
{
    const struct {
        uint32_t mask;
        uint32_t offset;
    } ignored[] = {
        {0, 0x05A}, {0, 0x05C}, {0, 0x05E}, {2, 0x05E}, {0, 0x106}, {1, 0x106}, {3, 0x10C}, {3, 0x10E},
    };
    for (const auto &c : ignored) {
        current_prefs.chipset = c.mask;
        const bitplane_registers before = bitplane_registers_now();
        calls.clear();
        last_bus_value = 0;
        custom_reg_bank.wput(0xDFF000 + c.offset, 0x4321);
        EXPECT_EQ(joined(false), "") << std::hex << "mask " << c.mask << " offset 0x" << c.offset;
        EXPECT_TRUE(bitplane_registers_now() == before) << std::hex << "mask " << c.mask << " offset 0x" << c.offset;
        EXPECT_EQ(custom_shadow_word(c.offset), 0x4321);
        EXPECT_EQ(last_bus_value, 0x4321) << std::hex << "mask " << c.mask << " offset 0x" << c.offset;
    }
    // BEAMCON0 without ECS Agnus keeps its value.
    current_prefs.chipset = 2;
    beam.beamcon0 = 0x20;
    custom_reg_bank.wput(0xDFF1DC, 0x0080);
    EXPECT_EQ(beam.beamcon0, 0x20u);
    // FMODE without AGA is taken as 0; BPLCON1 keeps 8 bits and BPLCON2 7 bits. FMODE starts
    // at 3 (a four-word fetch), so the write of 0 is seen to land.
    current_prefs.chipset = 7;
    custom_reg_bank.wput(0xDFF1FC, 0x0003);
    ASSERT_EQ(bpl.fetchmode, 2);
    current_prefs.chipset = 3;
    calls.clear();
    custom_reg_bank.wput(0xDFF1FC, 0x0003);
    custom_reg_bank.wput(0xDFF102, 0xABCD);
    custom_reg_bank.wput(0xDFF104, 0xFFFF);
    EXPECT_EQ(joined(), "");
    EXPECT_EQ(bpl.fmode, 0);
    EXPECT_EQ(bpl.fetchmode, 0);
    EXPECT_EQ(bpl.unit_length, 8);
    EXPECT_EQ(bpl.bplcon1, 0x00CD);
    EXPECT_EQ(bpl.bplcon2, 0x007F);
    current_prefs.chipset = 7;
    custom_reg_bank.wput(0xDFF1FC, 0x0003);
    custom_reg_bank.wput(0xDFF102, 0xABCD);
    custom_reg_bank.wput(0xDFF104, 0x0240);
    EXPECT_EQ(bpl.fmode, 3);
    EXPECT_EQ(bpl.bplcon1, 0xABCD);
    EXPECT_EQ(bpl.bplcon2, 0x0240);
    bpl.bplcon2 = 0;
    // BEAMCON0 needs ECS Agnus, BPLCON3 ECS Denise, FMODE AGA; the shadow takes every write.
    const struct {
        uint32_t mask;
        bool beamcon_taken, bplcon3_taken, fmode_kept;
    } chips[] = {{0, false, false, false}, {1, true, false, false}, {7, true, true, true}};
    for (const auto &c : chips) {
        current_prefs.chipset = c.mask;
        beam.beamcon0 = 0x20;
        bpl.bplcon3 = 0x0C00;
        bpl.fmode = 0;
        custom_reg_bank.wput(0xDFF1DC, 0x0000);
        custom_reg_bank.wput(0xDFF106, 0x0C20);
        custom_reg_bank.wput(0xDFF1FC, 0x0003);
        EXPECT_EQ(beam.beamcon0 == 0, c.beamcon_taken) << c.mask;
        EXPECT_EQ(bpl.bplcon3 == 0x0C20, c.bplcon3_taken) << c.mask;
        EXPECT_EQ(bpl.fmode == 3, c.fmode_kept) << c.mask;
        EXPECT_EQ(custom_shadow_word(0x106), 0x0C20u) << c.mask;
    }
}

TEST_F(RegisterDispatch, DiskBeamAndControlRegistersStoreWhatIsWritten)
{
    custom_reg_bank.wput(0xDFF020, 0x0001);
    custom_reg_bank.wput(0xDFF022, 0x2346);
    custom_reg_bank.wput(0xDFF07E, 0x4489);
    uint32_t pointer = 0;
    uint16_t dsklen = 0, dsksync = 0, dskbytr = 0;
    disk_get_dma_regs(&pointer, &dsklen, &dsksync, &dskbytr);
    EXPECT_EQ(pointer, 0x12346u);
    EXPECT_EQ(dsksync, 0x4489);

    const struct {
        uint32_t offset;
        uint16_t beam_registers::*field;
    } beam_fields[] = {
        {0x1C0, &beam_registers::htotal}, {0x1C2, &beam_registers::hsstop}, {0x1C4, &beam_registers::hbstrt},
        {0x1C6, &beam_registers::hbstop}, {0x1C8, &beam_registers::vtotal}, {0x1CA, &beam_registers::vsstop},
        {0x1CC, &beam_registers::vbstrt}, {0x1CE, &beam_registers::vbstop}, {0x1DE, &beam_registers::hsstrt},
        {0x1E0, &beam_registers::vsstrt}, {0x1E2, &beam_registers::hcenter},
    };
    for (const auto &b : beam_fields) {
        custom_reg_bank.wput(0xDFF000 + b.offset, 0x0042);
        EXPECT_EQ(beam.regs.*(b.field), 0x0042) << std::hex << b.offset;
    }
    custom_reg_bank.wput(0xDFF02E, 0x0002);
    EXPECT_EQ(cop_state.copcon, 0x0002);
    custom_reg_bank.wput(0xDFF02A, 0x8000);
    EXPECT_EQ(beam.long_frame, 0x8000);
    custom_reg_bank.wput(0xDFF09A, 0xC020);
    EXPECT_EQ(irq_dma.intena, 0x4020);
    custom_reg_bank.wput(0xDFF09C, 0x8004);
    EXPECT_EQ(irq_dma.intreq, 0x0004);
    custom_reg_bank.wput(0xDFF09E, 0x8100);
    EXPECT_EQ(irq_dma.adkcon, 0x0100);
    custom_reg_bank.wput(0xDFF096, 0x8210);
    EXPECT_EQ(irq_dma.dmacon, 0x0210);
}

// ---- Byte writes ------------------------------------------------------------------------

TEST_F(RegisterDispatch, ByteWritesDoubleTheByteAndAreReportedTenTimes)
{
    LogCapture log;
    set_pc(&m68k, 0xF80010);   // from the ROM: not reported
    custom_reg_bank.bput(0xDFF181, 0x12);
    // 0x1212 to COLOR00: the 12-bit 0x212, each nibble widened (AGA); the shadow has the word.
    EXPECT_EQ(line_records.chip_colors.aga_colors[0], 0x221122u);
    EXPECT_EQ(custom_shadow_word(0x180), 0x1212);
    set_pc(&m68k, 0x1000);
    int reported = 0;
    for (int i = 0; i < 12; i++) {
        line_records.chip_colors.aga_colors[0] = 0;
        custom_reg_bank.bput(0xDFF180 + (i & 1), 0x0F);
        EXPECT_EQ(line_records.chip_colors.aga_colors[0], 0xFF00FFu) << i;
    }
    const std::string text = log.text();
    for (size_t at = text.find("Byte put"); at != std::string::npos; at = text.find("Byte put", at + 1))
        reported++;
    EXPECT_EQ(reported, 10);
    EXPECT_EQ(text.find("Byte put to custom register DFF181 PC=00F80010"), std::string::npos);
    // Nothing else in the process reports byte puts before this test, so the first of these is.
    if (reported > 0) {
        EXPECT_NE(text.find("Byte put to custom register DFF180 PC=00001000\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Byte put to custom register DFF181 PC=00001000\n"), std::string::npos) << text;
    }
    calls.clear();
    LogCapture later;
    custom_reg_bank.bput(0xDFF181, 0x0F);
    EXPECT_EQ(later.text().find("Byte put"), std::string::npos);
}

}   // namespace
