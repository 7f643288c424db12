// The chipset spine checked through what it calls: every register offset's write reaches its
// handler (seen in the state of the copper, the CIAs, the serial port, the bitplanes, the
// blitter and the audio channels) or nothing, the bus value and the shadow
// behind it, the name table, odd and byte accesses, the line and frame order of calls, the
// line start's request-pipe status, pacing, interrupts, DMA control, reset and preferences.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <sys/time.h>
#include <set>
#include <string>
#include <vector>

#include "audio.h"
#include "autoconf.h"
#include "bitplanes.h"
#include "blitter.h"
#include "chipset_fixture.h"
#include "chipbus.h"
#include "cia.h"
#include "copper.h"
#include "custom.h"
#include "custom_beam.h"
#include "disk.h"
#include "drawing.h"
#include "gameports.h"
#include "host_timer.h"
#include "support.h"
#include "host_ui.h"
#include "gfxutil.h"
#include "inputdevice.h"
#include "keybuf.h"
#include "linerec.h"
#include "picasso96.h"
#include "gfx-sdl/rtg_screen.h"
#include "serial.h"
#include "rtc.h"
#include "sprites.h"
#include "traps.h"

namespace {
// The line records as these tests name them.
constexpr line_record_state &lr = line_records;
} // namespace

namespace {

// The calls the tests' host display callbacks report, as "name" or "name a" or "name a b".
std::vector<std::string> calls;
// Called with each reported call's name before it is recorded, where a test looks at the
// state of the real components at that moment.
void (*call_probe)(const std::string &name);
void record_call(const char *name, int a, int b)
{
    std::string s = name;
    if (call_probe != nullptr)
        call_probe(s);
    if (a != -1)
        s += " " + std::to_string(a);
    if (b != -1)
        s += " " + std::to_string(b);
    calls.push_back(s);
}

// The catch-ups that precede handlers; left out where a test looks at the handlers alone.
// The display's fetch decision brings the sprite DMA up to its position
// (sprite_dma_to_hpos).
const std::set<std::string> catch_ups = {"sprite_dma_to_hpos", "record_sprite_entries"};

std::string joined(bool without_catch_ups = true)
{
    std::string out;
    for (const auto &c : calls) {
        if (without_catch_ups && catch_ups.count(c.substr(0, c.find(' '))) != 0)
            continue;
        if (!out.empty())
            out += ", ";
        out += c;
    }
    return out;
}

// Names of calls alone, in order.
std::vector<std::string> names()
{
    std::vector<std::string> out;
    for (const auto &c : calls)
        out.push_back(c.substr(0, c.find(' ')));
    return out;
}

int index_of(const std::vector<std::string> &v, const std::string &name, int from = 0)
{
    for (size_t i = static_cast<size_t>(from); i < v.size(); i++)
        if (v[i] == name)
            return static_cast<int>(i);
    return -1;
}

// Lines whose records were finished while run() ran: each line's end entry is marked in both
// halves first, and a finished line overwrites the mark in the half it was recorded into.
template <typename F>
int count_finished_lines(F run)
{
    for (auto &half : lr.line_draw_ranges)
        for (auto &r : half)
            r.end_color_change = -99;
    run();
    int n = 0;
    for (int line = 0; line < LINE_RECORD_LINES; line++)
        n += lr.line_draw_ranges[0][line].end_color_change != -99 ||
             lr.line_draw_ranges[1][line].end_color_change != -99;
    return n;
}

// Expects the named calls among the recorded ones, in this order (others may come between).
void expect_in_order(std::initializer_list<const char *> order)
{
    const auto n = names();
    int at = 0;
    for (const char *name : order) {
        const int found = index_of(n, name, at);
        EXPECT_GE(found, 0) << name << " after position " << at << ": " << joined(false);
        if (found >= 0)
            at = found + 1;
    }
}

class Review : public ChipsetMachine {
protected:
    int (*saved_lock)(host_display_record *) = nullptr;
    void (*saved_clear)(host_display_record *) = nullptr;
    void (*saved_unlock)(host_display_record *) = nullptr;
    void SetUp() override
    {
        ChipsetMachine::SetUp();
        current_prefs.chipset = pending_prefs.chipset = 7;
        // The fetch tables as the start-up builds them.
        build_fetch_patterns();
        chipset_reset();
        irq_dma.intreq = 0;
        for (auto &m : irq_dma.irq_pending)
            m = {0, 0};
        calls.clear();
        // Drawing a frame starts with locking the host display: reported as "lock_display".
        // Re-initialising drawing clears the host screen: "clear_display".
        saved_lock = host_display.lock_display;
        saved_clear = host_display.clear_display;
        saved_unlock = host_display.unlock_display;
        host_display.lock_display = [](host_display_record *) {
            record_call("lock_display", -1, -1);
            return 1;
        };
        host_display.clear_display = [](host_display_record *) { record_call("clear_display", -1, -1); };
        host_display.unlock_display = [](host_display_record *) { record_call("unlock_display", -1, -1); };
    }
    void TearDown() override
    {
        host_display.lock_display = saved_lock;
        host_display.clear_display = saved_clear;
        host_display.unlock_display = saved_unlock;
        call_probe = nullptr;
        ChipsetMachine::TearDown();
    }
    // A copper list in chip RAM.
    static void load_list(uint32_t addr, std::initializer_list<uint16_t> words)
    {
        for (uint16_t w : words) {
            chip_dma_write(addr, w);
            addr += 2;
        }
    }
    // COP1LC (list 0) or COP2LC (list 1) through the registers.
    static void set_list(int list, uint32_t addr)
    {
        custom_reg_bank.wput(0xDFF080 + 4 * static_cast<uint32_t>(list), addr >> 16);
        custom_reg_bank.wput(0xDFF082 + 4 * static_cast<uint32_t>(list), addr & 0xFFFF);
    }
    // The serial port sends a word per line and has sent every word it was given.
    static void serial_idle()
    {
        custom_reg_bank.wput(0xDFF032, 0);
        serial_hsync();
        serial_hsync();
    }
    // CIA registers away from their reset values, and the keyboard past its power-up.
    static void stir_cias()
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
    static void expect_cias_reset(const char *what)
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
    // The copper restarted from the second list and running.
    static void start_copper()
    {
        irq_dma.dmacon = DMAF_COPEN | DMAF_DMAEN;
        custom_reg_bank.wput(0xDFF08A, 0);
        ASSERT_EQ(cop_state.state, COP_ready);
        ASSERT_EQ(cop_state.pending_jump, 2);
        ASSERT_EQ(cop_state.copper_active, 1u);
    }
    // A lores display of the given planes: the window from line 0x2C to 0x12C (not open on
    // the early lines unless a test opens it), DDFSTRT 0x38, DDFSTOP 0xD0, written through
    // the registers at the current position.
    static void lores_display(int planes)
    {
        custom_reg_bank.wput(0xDFF08E, 0x2C81);
        custom_reg_bank.wput(0xDFF090, 0x2CC1);
        custom_reg_bank.wput(0xDFF092, 0x0038);
        custom_reg_bank.wput(0xDFF094, 0x00D0);
        custom_reg_bank.wput(0xDFF100, static_cast<uint16_t>(planes << 12 | 0x0200));
    }
    // The blitter's registers, its state, its event slot and the time its blit has left.
    static std::vector<int64_t> blitter_snapshot()
    {
        const blit_params &p = blit_info;
        return {blt.bltcon0, blt.bltcon1, blt.bltapt, blt.bltbpt, blt.bltcpt, blt.bltdpt, p.afwm, p.alwm, p.amod, p.bmod, p.cmod,
                p.dmod, p.adat, p.bdat, p.cdat, p.bhold, p.hblitsize, p.vblitsize, blt.blitter_state,
                event_table[EV_BLITTER].active, static_cast<int64_t>(blitter_time_to_finish())};
    }
    // What the game ports show: POTGO, the pot counts and line, the mouse counters with
    // their anchors, and whether the frame's first JOYxDAT read is still to come.
    static std::vector<int64_t> gameport_snapshot()
    {
        return {gameports.potgo_value, gameports.pot_counts[0], gameports.pot_counts[1], gameports.pot_line, gameports.mouse_counter_x[0], gameports.mouse_counter_x[1],
                gameports.mouse_counter_y[0], gameports.mouse_counter_y[1], gameports.counter_anchor_x[0], gameports.counter_anchor_x[1],
                gameports.counter_anchor_y[0], gameports.counter_anchor_y[1], gameports.joydat_first_read};
    }
    // The blitter idle with every register 0.
    static void clear_blitter()
    {
        blitter_reset();
        blt.bltcon0 = blt.bltcon1 = 0;
        blt.bltapt = blt.bltbpt = blt.bltcpt = blt.bltdpt = 0;
        blit_info = {};
    }
    static void at_hpos(int h) { event_table[EV_HSYNC].previous = cycle_clock - static_cast<uint32_t>(h) * 512; }
    // Runs event time up to the next line end (the handler runs) and nothing further.
    static void run_to_line_end()
    {
        advance_event_clock(event_table[EV_HSYNC].due - cycle_clock);
    }
};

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
    std::copy(lr.chip_colors.aga_colors, lr.chip_colors.aga_colors + 32, r.aga);
    return r;
}

// Sprites, collisions and colours away from 0x1234 and from their reset values.
void stir_sprites_and_colours()
{
    spr.clxdat = 0x0202;
    write_clxcon(0x0041);
    spr.clxcon2 = 0x0001;
    for (int n = 0; n < 8; n++) {
        spr.sprites[n].pointer = 0x00012300u + static_cast<uint32_t>(n) * 4;
        spr.sprite_regs[n].pos = spr.sprite_regs[n].ctl = 0x0101;
        for (int i = 0; i < 4; i++)
            spr.sprite_regs[n].data[i] = spr.sprite_regs[n].datb[i] = 0x0101;
    }
    for (int c = 0; c < 32; c++)
        lr.chip_colors.aga_colors[c] = 0x010101;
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

// The audio channels' registers and state as a write can change them, channel by channel:
// location, length, period, volume, data latch, state, event time, sample, output mask.
std::vector<int64_t> audio_snapshot()
{
    std::vector<int64_t> out;
    for (const paula_channel &c : paula.audio_channel)
        out.insert(out.end(), {c.location, c.length, c.period, c.volume, c.data_latch, c.state, c.event_time,
                               c.sample, c.output_mask});
    return out;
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

TEST_F(Review, EveryOffsetReachesItsHandlerOrNothing)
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
        reg_space.last_bus_value = 0;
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
        case 0x110: EXPECT_EQ(lr.line_in_progress.plfleft, hpos) << "BPL1DAT starts the playfield"; break;
        case 0x1E4:
            EXPECT_EQ(bpl.display_window_first_line, 0x401);
            EXPECT_EQ(bpl.display_window_last_line, 0x201);
            break;
        default: break;
        }
        EXPECT_EQ(custom_shadow_word(row.offset), v) << std::hex << "offset 0x" << row.offset;
        EXPECT_EQ(reg_space.last_bus_value, v) << std::hex << "offset 0x" << row.offset;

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

TEST_F(Review, UnassignedWritesDriveTheBusHighOnlyOnEcsAgnusWithoutAga)
{
    const uint16_t v = 0x1234;
    const uint32_t masks[] = {0, 1, 3, 7};
    for (uint32_t mask : masks) {
        for (const auto &row : write_map()) {
            current_prefs.chipset = mask;
            reg_space.last_bus_value = 0;
            custom_reg_bank.wput(0xDFF000 + row.offset, v);
            // Registers the mask lacks are ignored after the first step: the bus keeps v.
            const bool lacking = (mask & CHIPSET_ECS_AGNUS) == 0 && (row.offset == 0x05A || row.offset == 0x05C ||
                                                                    row.offset == 0x05E || row.offset == 0x1DC);
            const bool expect_high = row.unassigned && (mask & CHIPSET_ECS_AGNUS) != 0 && (mask & CHIPSET_AGA) == 0 && !lacking;
            EXPECT_EQ(reg_space.last_bus_value, expect_high ? 0xFFFF : v) << std::hex << "mask " << mask << " offset 0x" << row.offset;
        }
    }
}

TEST_F(Review, RegistersOfMissingChipsAreIgnored)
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
        reg_space.last_bus_value = 0;
        custom_reg_bank.wput(0xDFF000 + c.offset, 0x4321);
        EXPECT_EQ(joined(false), "") << std::hex << "mask " << c.mask << " offset 0x" << c.offset;
        EXPECT_TRUE(bitplane_registers_now() == before) << std::hex << "mask " << c.mask << " offset 0x" << c.offset;
        EXPECT_EQ(custom_shadow_word(c.offset), 0x4321);
        EXPECT_EQ(reg_space.last_bus_value, 0x4321) << std::hex << "mask " << c.mask << " offset 0x" << c.offset;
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
}

TEST_F(Review, DiskBeamAndControlRegistersStoreWhatIsWritten)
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

// ---- Reads ------------------------------------------------------------------------------

TEST_F(Review, ReadingAWriteOnlyRegisterWritesTheBusValueIntoIt)
{
    at_hpos(0x40);
    reg_space.last_bus_value = 0x8240;
    calls.clear();
    EXPECT_EQ(custom_reg_bank.wget(0xDFF096), 0x8240u);
    EXPECT_EQ(irq_dma.dmacon, 0x0240);
    EXPECT_EQ(custom_shadow_word(0x096), 0x8240);
    // The bus read catches the display up first (the blitter's step that follows does nothing
    // without cycle-exact blits): the display's fetch decision has reached the read.
    EXPECT_EQ(bpl.decision_pos, 0x40);

    // With the fetch running (one lores plane from 0x38, plane 1 read in the last colour
    // clock of every eight) the display catch-up fetches up to the read first, so the bus
    // value read and written back is the last word fetched: at 0x4F, the third.
    drawing.frame_skip_count = 0;
    run_to_line_end();
    for (uint32_t i = 0; i < 8; i++)
        chip_dma_write(0x4000 + 2 * i, static_cast<uint16_t>(0x8001 + i));
    lores_display(1);
    custom_reg_bank.wput(0xDFF0E0, 0x0000);
    custom_reg_bank.wput(0xDFF0E2, 0x4000);
    custom_reg_bank.wput(0xDFF096, 0x8300);
    bpl.display_window_open = 1;
    at_hpos(0x50);
    reg_space.last_bus_value = 0x1111;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF096), 0x8003u);
    EXPECT_EQ(bpl.fetch_pos, 0x50);
    EXPECT_EQ(bpl.bplpt[0], 0x4006u);
    EXPECT_EQ(irq_dma.dmacon, 0x0343);
    custom_reg_bank.wput(0xDFF096, 0x7FFF);
    bpl.display_window_open = 0;

    // A blitter register read writes the bus value into it: BLTCDAT, BLTAMOD, BLTAPTL.
    clear_blitter();
    reg_space.last_bus_value = 0x8765;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF070), 0x8765u);
    EXPECT_EQ(blit_info.cdat, 0x8765);
    EXPECT_EQ(custom_shadow_word(0x070), 0x8765);
    EXPECT_EQ(custom_reg_bank.wget(0xDFF064), 0x8765u);
    EXPECT_EQ(blit_info.amod, static_cast<int16_t>(0x8764));
    EXPECT_EQ(custom_reg_bank.wget(0xDFF052), 0x8765u);
    EXPECT_EQ(blt.bltapt, 0x8764u);
    EXPECT_EQ(blit_info.bmod, 0);
    EXPECT_EQ(blit_info.adat, 0);
    EXPECT_EQ(blt.blitter_state, 0);

    // A colour register read without RDRAM answers 0xFFFF and writes nothing.
    bpl.bplcon2 = 0;
    calls.clear();
    reg_space.last_bus_value = 0x0ABC;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF182), 0xFFFFu);
    EXPECT_EQ(joined(false), "");
    EXPECT_EQ(custom_shadow_word(0x182), 0xFFFF);

    // On ECS Agnus without AGA an unassigned register read drives the bus high afterwards,
    // but returns the value from before.
    current_prefs.chipset = 1;
    reg_space.last_bus_value = 0x5555;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF1FE), 0x5555u);
    EXPECT_EQ(custom_shadow_word(0x1FE), 0x5555);
    EXPECT_EQ(custom_reg_bank.wget(0xDFF1FE), 0xFFFFu);
}

TEST_F(Review, AgaColourReadsNeedRdram)
{
    current_prefs.chipset = 7;
    bpl.bplcon2 = 0x0100;
    // Colour register 31 of bank 0 reads its high nibbles, with LOCT its low ones.
    lr.chip_colors.aga_colors[31] = 0x123456;
    calls.clear();
    EXPECT_EQ(custom_reg_bank.wget(0xDFF1BE), 0x135u);
    bpl.bplcon3 = 0x0E00;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF1BE), 0x246u);
    // Bank 7 (BPLCON3 bits 13-15) holds register 255.
    lr.chip_colors.aga_colors[255] = 0xABCDEF;
    bpl.bplcon3 = 0xEC00;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF1BE), 0xACEu);
    bpl.bplcon3 = 0x0C00;
    EXPECT_EQ(joined(), "");
    // RDRAM without AGA, and AGA without RDRAM: 0xFFFF.
    current_prefs.chipset = 3;
    calls.clear();
    EXPECT_EQ(custom_reg_bank.wget(0xDFF1BE), 0xFFFFu);
    current_prefs.chipset = 7;
    bpl.bplcon2 = 0x00FF;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF1BE), 0xFFFFu);
    EXPECT_EQ(joined(false), "");
    bpl.bplcon2 = 0;
}

TEST_F(Review, ReadableRegistersReturnTheirValues)
{
    // SERDATR of a port with nothing to send and nothing received: TBE and TSRE.
    serial_idle();
    irq_dma.intena = 0x4012;
    irq_dma.intreq = 0x0520;
    irq_dma.adkcon = 0x1100;
    irq_dma.dmacon = 0x0380;
    blt.blitter_state = 2;
    blt.blitter_zero_flag = 1;
    // Mice on both ports: their POTGOR input lines idle high.
    gameports_reset();
    input_maps.mouse_on_port[0] = input_maps.mouse_on_port[1] = 1;
    const struct {
        uint32_t address;
        uint32_t mask;
        uint32_t expect;
    } cases[] = {
        {0xDFF01C, 7, 0x4012}, {0xDFF01E, 7, 0x0520}, {0xDFF010, 7, 0x1100}, {0xDFF002, 7, 0x6380},
        {0xDFF02E, 7, 0xFFFF}, {0xDFF07C, 0, 0xFFFF}, {0xDFF07C, 1, 0xFFFF}, {0xDFF07C, 2, 0x00FC},
        {0xDFF07C, 3, 0x00FC}, {0xDFF07C, 4, 0x00F8}, {0xDFF07C, 7, 0x00F8}, {0xDFF00E, 7, 0x8000},
        {0xDFF016, 7, 0x5500}, {0xDFF018, 7, 0x3000},
    };
    for (const auto &c : cases) {
        current_prefs.chipset = c.mask;
        EXPECT_EQ(custom_reg_bank.wget(c.address), c.expect) << std::hex << c.address << " mask " << c.mask;
        EXPECT_EQ(custom_shadow_word(c.address & 0x1FE), c.expect) << std::hex << c.address;
    }
    blt.blitter_state = 0;
    blt.blitter_zero_flag = 0;
    input_maps.mouse_on_port[0] = input_maps.mouse_on_port[1] = 0;
    // The identification values read the same in every 512-byte block.
    EXPECT_EQ(custom_reg_bank.wget(0xDFE07C), custom_reg_bank.wget(0xDFF07C));
    EXPECT_EQ(custom_reg_bank.wget(0xC0101C), 0x4012u);
}

TEST_F(Review, OddWordReadsJoinTwoRegisters)
{
    irq_dma.intena = 0x4012;
    irq_dma.intreq = 0x0520;
    current_prefs.cpu_type = 0;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF01D) & 0xFFFF, 0x1205u);
    // Both words were read in full: their values are in the shadow.
    EXPECT_EQ(custom_shadow_word(0x01C), 0x4012);
    EXPECT_EQ(custom_shadow_word(0x01E), 0x0520);
    // Byte reads: the high byte at even addresses, the low byte at odd ones.
    EXPECT_EQ(custom_reg_bank.bget(0xDFF01C), 0x40u);
    EXPECT_EQ(custom_reg_bank.bget(0xDFF01D), 0x12u);
    // A long read: the word at the address, then the word after it.
    EXPECT_EQ(custom_reg_bank.lget(0xDFF01C), 0x40120520u);
}

TEST_F(Review, The68020SeesFixedValuesInTwoRegions)
{
    irq_dma.intena = 0x4012;
    const struct {
        int cpu_type;
        uint32_t address;
        int size;   // 1 byte, 2 word, 4 long
        uint32_t expect;
    } cases[] = {
        {2, 0xDE1000, 2, 0x7F7F},     {2, 0xDD0000, 2, 0xFFFF},     {2, 0xDEFFFE, 2, 0x7F7F},
        {2, 0xDE1001, 1, 0x7F},       {2, 0xDD0000, 1, 0xFF},       {2, 0xDE0000, 4, 0x7F7F7F7F},
        {2, 0xDD001C, 4, 0xFFFFFFFF}, {4, 0xDE101C, 2, 0x7F7F},     {2, 0xDD001D, 2, 0xFFFF},
        {0, 0xDE101C, 2, 0x4012},     {0, 0xDD001C, 2, 0x4012},     {2, 0xDC001C, 2, 0x4012},
        {2, 0xDF001C, 2, 0x4012},
    };
    for (const auto &c : cases) {
        current_prefs.cpu_type = c.cpu_type;
        uint32_t got = c.size == 1 ? custom_reg_bank.bget(c.address)
                                   : c.size == 2 ? custom_reg_bank.wget(c.address) & 0xFFFF : custom_reg_bank.lget(c.address);
        EXPECT_EQ(got, c.expect) << std::hex << c.address << " cpu " << c.cpu_type << " size " << c.size;
    }
    // An odd word read from the last word of 0xDE into 0xDF: 0x7F then the register's high byte.
    current_prefs.cpu_type = 2;
    EXPECT_EQ(custom_reg_bank.wget(0xDEFFFF) & 0xFFFF, 0x7F00u | (custom_reg_bank.wget(0xDF0000) >> 8));
}

// ---- Byte writes --------------------------------------------------------------------------

TEST_F(Review, ByteWritesDoubleTheByteAndAreReportedTenTimes)
{
    LogCapture log;
    set_pc(&m68k, 0xF80010);   // from the ROM: not reported
    custom_reg_bank.bput(0xDFF181, 0x12);
    // 0x1212 to COLOR00: the 12-bit 0x212, each nibble widened (AGA).
    EXPECT_EQ(lr.chip_colors.aga_colors[0], 0x221122u);
    set_pc(&m68k, 0x1000);
    int reported = 0;
    for (int i = 0; i < 12; i++) {
        lr.chip_colors.aga_colors[0] = 0;
        custom_reg_bank.bput(0xDFF180 + (i & 1), 0x0F);
        EXPECT_EQ(lr.chip_colors.aga_colors[0], 0xFF00FFu) << i;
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

// ---- The name table -----------------------------------------------------------------------

TEST_F(Review, NameTableRecordsAndFlags)
{
    ASSERT_EQ(custom_register_name_count, 219);
    uint32_t previous = 0;
    std::set<std::string> seen;
    for (int i = 0; i < custom_register_name_count; i++) {
        const auto &r = custom_register_names[i];
        ASSERT_NE(r.name, nullptr);
        EXPECT_GT(r.address, previous) << r.name;
        EXPECT_EQ(r.address & ~0x1FEu, 0xDFF000u) << r.name;
        previous = r.address;
        EXPECT_TRUE(seen.insert(r.name).second) << r.name;
    }
    auto find = [](const char *name) -> const custom_register_name * {
        for (int i = 0; i < custom_register_name_count; i++)
            if (std::strcmp(custom_register_names[i].name, name) == 0)
                return &custom_register_names[i];
        return nullptr;
    };
    const struct {
        const char *name;
        uint32_t offset;
        int access;
        int flags;
    } rows[] = {
        {"DMACONR", 0x002, 1, 0},   {"VPOSR", 0x004, 1, 0},     {"JOT1DAT", 0x00C, 1, 0},   {"INTREQR", 0x01E, 1, 0},
        {"DSKPTH", 0x020, 2, 1},    {"DSKPTL", 0x022, 2, 2},    {"VPOSW", 0x02A, 2, 0},     {"STRLONG", 0x03E, 2, 0},
        {"BLTCPTH", 0x048, 2, 1},   {"BPTDPTH", 0x054, 2, 1},   {"BLTDPTL", 0x056, 2, 2},   {"BLTCON0L", 0x05A, 2, 4},
        {"BLTSIZV", 0x05C, 2, 4},   {"BLTSIZH", 0x05E, 2, 4},   {"BLTADAT", 0x074, 2, 0},   {"LISAID", 0x07C, 1, 8},
        {"DSKSYNC", 0x07E, 2, 0},   {"COP1LCH", 0x080, 2, 1},   {"COP2LCL", 0x086, 2, 2},   {"COPJMP2", 0x08A, 2, 0},
        {"DMACON", 0x096, 2, 0},    {"ADKCON", 0x09E, 2, 0},    {"AUD0LCH", 0x0A0, 2, 1},   {"AUD3LCL", 0x0D2, 2, 2},
        {"AUD3DAT", 0x0DA, 2, 0},   {"BPL1PTH", 0x0E0, 2, 1},   {"BPL5PTL", 0x0F2, 2, 2},   {"BPL6PTH", 0x0F4, 2, 9},
        {"BPL6PTL", 0x0F6, 2, 10},  {"BPL7PTH", 0x0F8, 2, 9},   {"BPL8PTL", 0x0FE, 2, 10},  {"BPLCON0", 0x100, 2, 0},
        {"BPLCON3", 0x106, 2, 8},   {"BPL2MOD", 0x10A, 2, 0},   {"BPLCON4", 0x10C, 2, 8},   {"CLXCON2", 0x10E, 2, 8},
        {"BPL1DAT", 0x110, 2, 0},   {"BPL6DAT", 0x11A, 2, 0},   {"BPL7DAT", 0x11C, 2, 8},   {"BPL8DAT", 0x11E, 2, 8},
        {"SPR0PTH", 0x120, 2, 1},   {"SPR7PTL", 0x13E, 2, 2},   {"SPR0POS", 0x140, 2, 0},   {"SPR7DATB", 0x17E, 2, 0},
        {"COLOR00", 0x180, 2, 0},   {"COLOR31", 0x1BE, 2, 0},   {"HTOTAL", 0x1C0, 2, 4},    {"VBSTOP", 0x1CE, 2, 4},
        {"BEAMCON0", 0x1DC, 2, 4},  {"HSSTRT", 0x1DE, 2, 4},    {"HCENTER", 0x1E2, 2, 4},   {"DIWHIGH", 0x1E4, 2, 4},
        {"FMODE", 0x1FC, 2, 8},
    };
    for (const auto &row : rows) {
        const custom_register_name *r = find(row.name);
        ASSERT_NE(r, nullptr) << row.name;
        EXPECT_EQ(r->address, 0xDFF000 + row.offset) << row.name;
        EXPECT_EQ(r->access, row.access) << row.name;
        EXPECT_EQ(r->flags, row.flags) << row.name;
    }
    int readable = 0;
    for (int i = 0; i < custom_register_name_count; i++)
        readable += custom_register_names[i].access == 1;
    EXPECT_EQ(readable, 15);
}

// ---- The line handler ---------------------------------------------------------------------

TEST_F(Review, ALineEndsAndTheNextStartsInOrder)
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
    for (auto &half : lr.line_draw_ranges)
        half[1].end_color_change = half[2].first_color_change = -7;
    run_to_line_end();   // line 1 ends, line 2 starts
    const auto &d = lr.line_draw_ranges[lr.change_set_index];
    EXPECT_EQ(d[1].end_color_change, lr.color_change_next);
    EXPECT_EQ(drawing.line_state[1], LINE_DRAW) << "a single line, changed (the redraw after the reset)";
    EXPECT_EQ(d[2].first_color_change, lr.color_change_next);
    EXPECT_EQ(lr.display_line_index, 2u);
    EXPECT_EQ(lr.line_in_progress.plfleft, -1);
    EXPECT_EQ(lr.line_in_progress.snapshot_index, -1);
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
    EXPECT_NE(m68k.special_flags & SPCFLAG_COPPER, 0u);

    // With the copper active it runs to the line end first; skipped frames record nothing but
    // still hand the line state over; no sound, no DMA step.
    current_prefs.sound_output = 0;
    drawing.frame_skip_count = 1;
    paula.audio_channel[0].fetch_request = 1;
    put_word(0x3000, 0x1111);
    calls.clear();
    const int32_t changes_before = lr.color_change_next;
    for (auto &half : lr.line_draw_ranges)
        half[2].end_color_change = half[3].first_color_change = -7;
    run_to_line_end();
    EXPECT_EQ(paula.audio_channel[0].data_latch, 0xBEEF) << "no audio DMA step without sound";
    EXPECT_EQ(paula.audio_channel[0].fetch_request, 1);
    audio_clear_channels();
    EXPECT_EQ(drawing.line_state[2], LINE_UNDECIDED) << "a skipped frame decides no line";
    // The copper's COLOR00 write lands, but nothing is recorded: no change entry, the line
    // neither finished nor the next opened.
    EXPECT_EQ(lr.chip_colors.aga_colors[0], 0xAABBCCu);
    EXPECT_EQ(lr.color_change_next, changes_before);
    EXPECT_EQ(lr.line_draw_ranges[lr.change_set_index][2].end_color_change, -7);
    EXPECT_EQ(lr.line_draw_ranges[lr.change_set_index][3].first_color_change, -7);
    EXPECT_EQ(gameports.pot_line, 2) << "skipped frames step the pot counters too";
    EXPECT_EQ(cias.cia[CIA_B].tod, 0x43u);
    EXPECT_EQ(serdatr_read(), 0x3000) << "the second word has left too";
    // The list has ended: the line start leaves the copper asleep at the line's start.
    EXPECT_EQ(cop_state.state, COP_stop);
    EXPECT_EQ(cop_state.hpos, 0);
    EXPECT_EQ(cop_state.copper_active, 0u);
    drawing.frame_skip_count = 0;
}

TEST_F(Review, CycleExactLinesStepTheBlitterAndMarkTheRefreshSlots)
{
    current_prefs.blitter_cycle_exact = 1;
    run_to_line_end();
    calls.clear();
    chip_bus.line_dma_slots[20] = 0x40;
    run_to_line_end();
    // The blitter's line step does nothing without the cycle-exact blitter; the slot map shows
    // the line's cycle-exact work: cleared, with the refresh slots marked.
    for (int slot = 0; slot < 12; slot++)
        EXPECT_EQ(chip_bus.line_dma_slots[slot], (slot & 1) && slot <= 7 ? 0x01 : 0x00) << slot;
    EXPECT_EQ(chip_bus.line_dma_slots[20], 0);
}

TEST_F(Review, LineKindsAndIndices)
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
        for (auto &half : lr.line_draw_ranges)
            half[c.index].first_color_change = -7;
        drawing.interlace_seen = 0;
        run_to_line_end();   // line 5 starts
        EXPECT_EQ(lr.display_line_index, c.index) << " mode " << c.linemode;
        EXPECT_EQ(lr.line_kind, c.kind) << " mode " << c.linemode;
        EXPECT_EQ(lr.line_draw_ranges[lr.change_set_index][c.index].first_color_change, lr.color_change_next)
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

TEST_F(Review, TheFrameEndCallsItsStepsInOrder)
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
    for (auto &half : lr.line_draw_ranges)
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
    EXPECT_EQ(lr.display_line_index, 0u);
    EXPECT_EQ(lr.line_kind, 0);
    EXPECT_EQ(lr.line_draw_ranges[lr.change_set_index][0].first_color_change, 0);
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
    EXPECT_EQ(lr.chip_colors.aga_colors[0], 0u);
    calls.clear();
    run_to_line_end();
    EXPECT_EQ(lr.chip_colors.aga_colors[0], 0x112233u);
    EXPECT_EQ(cop_state.state, COP_stop);
}

TEST_F(Review, AQuitRequestSkipsTheChipsetFrameWork)
{
    drawing.frame_skip_count = 0;
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    request_quit();
    paula.stereo.weight_own = 0;
    gameports.joydat_first_read = 0;
    calls.clear();
    const uint32_t last_index = lr.display_line_index;
    for (auto &half : lr.line_draw_ranges)
        half[last_index].first_color_change = half[0].first_color_change = -7;
    // A copper restart would leave a pending jump to list 1.
    cop_state.state = COP_stop;
    cop_state.pending_jump = 0;
    run_to_line_end();
    EXPECT_GT(emulator.quit_state, 0);
    EXPECT_NE(m68k.special_flags & SPCFLAG_BRK, 0u);
    EXPECT_EQ(cop_state.pending_jump, 0) << "the copper was restarted";
    EXPECT_EQ(cop_state.state, COP_stop) << "the copper was restarted";
    EXPECT_EQ(gameports.joydat_first_read, 0) << "the input's frame work did not run";
    EXPECT_EQ(paula.stereo.weight_own, 0) << "no sound preferences applied";
    stereo_stage_setup(current_prefs.sound_stereo_separation, current_prefs.sound_stereo_mixing_delay);
    // The line records restart when the frame end acts on the request (at the last line's
    // index, the frame start being skipped), and again at the line start.
    EXPECT_NE(lr.line_draw_ranges[lr.change_set_index][last_index].first_color_change, -7);
    EXPECT_EQ(lr.line_draw_ranges[lr.change_set_index][0].first_color_change, 0);
    emulator.quit_state = 0;
}

TEST_F(Review, TheStatusByteFollowsTheRequestPipeAtEveryLineStart)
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

TEST_F(Review, TheBusValueAtALineStart)
{
    current_prefs.chipset = 1;
    reg_space.last_bus_value = 0x1234;
    run_to_line_end();
    EXPECT_EQ(reg_space.last_bus_value, 0xFFFF);
    current_prefs.chipset = 7;
    std::set<uint16_t> values;
    for (int i = 0; i < 8; i++) {
        run_to_line_end();
        values.insert(reg_space.last_bus_value);
    }
    EXPECT_GT(values.size(), 1u);
}

// ---- Pacing --------------------------------------------------------------------------------

class Pacing : public Review {
protected:
    void SetUp() override
    {
        Review::SetUp();
        // Both records alike: the frame end's display settings check takes a differing
        // pending value over (and reopens the host screen).
        current_prefs.gfx_vsync = pending_prefs.gfx_vsync = 0;
        current_prefs.gfx_fullscreen_amiga = pending_prefs.gfx_fullscreen_amiga = 0;
        current_prefs.cpu_speed = pending_prefs.cpu_speed = 0;
        pacing.warp_mode = 0;
        init_beam_timing();
    }
    void TearDown() override
    {
        pacing.warp_mode = 0;
        current_prefs.cpu_speed = 0;
        Review::TearDown();
    }
    static void run_to_frame_end()
    {
        do
            run_to_line_end();
        while (beam.vpos != 0);
    }
};

TEST_F(Pacing, FiguresFollowTheRateAndWarp)
{
    EXPECT_EQ(pacing.ticks_per_frame, host_timer.timebase_hz / 50);
    EXPECT_EQ(pacing.reported_rate, 50u);
    pacing.warp_mode = 1;
    setup_frame_rate();
    EXPECT_EQ(pacing.ticks_per_frame, 1u);
    pacing.warp_mode = 0;
    setup_frame_rate();
    EXPECT_EQ(pacing.ticks_per_frame, host_timer.timebase_hz / 50);
}

TEST_F(Pacing, ADeadlineFarAwayIsRebasedInsteadOfWaitedFor)
{
    // Three seconds ahead: the frame end would wait that long without the re-base.
    pacing.frame_deadline = host_clock_now() + 3 * host_timer.timebase_hz;
    run_to_frame_end();
    const int32_t left = static_cast<int32_t>(pacing.frame_deadline - host_clock_now());
    EXPECT_GT(left, 0);
    EXPECT_LE(left, static_cast<int32_t>(pacing.ticks_per_frame));
    // Three seconds behind: no racing to catch up either.
    pacing.frame_deadline = host_clock_now() - 3 * host_timer.timebase_hz;
    run_to_frame_end();
    const int32_t left2 = static_cast<int32_t>(pacing.frame_deadline - host_clock_now());
    EXPECT_GT(left2, 0);
    EXPECT_LE(left2, static_cast<int32_t>(pacing.ticks_per_frame));
}

TEST_F(Pacing, MaximumSpeedMovesTheDeadlineAndFlagsTheLastLine)
{
    current_prefs.cpu_speed = pending_prefs.cpu_speed = -1;
    init_beam_timing();
    const uint32_t now = host_clock_now();
    pacing.frame_deadline = now + 10 * pacing.ticks_per_frame;
    pacing.deadline_rebase_pending = 0;
    run_to_frame_end();
    EXPECT_EQ(pacing.frame_deadline, now + 11 * pacing.ticks_per_frame) << "the deadline only moves on by one frame";
    pacing.frame_deadline = host_clock_now() - 5 * pacing.ticks_per_frame;   // late: re-based from now
    run_to_frame_end();
    EXPECT_LE(static_cast<int32_t>(pacing.frame_deadline - host_clock_now()), static_cast<int32_t>(pacing.ticks_per_frame));
    EXPECT_GE(static_cast<int32_t>(pacing.frame_deadline - host_clock_now()), 0);

    // The flag is up only during the last line; a re-base keeps it down until the next frame end.
    uint32_t flagged = 0;
    for (uint32_t line = 0; line < beam.lines_per_frame; line++) {
        if (pacing.frame_last_line_flag != 0) {
            flagged++;
            EXPECT_EQ(beam.vpos + 1, beam.lines_per_frame);
        }
        run_to_line_end();
    }
    EXPECT_EQ(flagged, 1u);
    LogCapture log;
    rebase_frame_deadline();
    EXPECT_NE(log.text().find("Resetting frame rate hack\n"), std::string::npos);
    EXPECT_EQ(pacing.deadline_rebase_pending, 1u);
    EXPECT_EQ(pacing.frame_last_line_flag, 0u);
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    EXPECT_EQ(pacing.frame_last_line_flag, 0u);
    run_to_line_end();
    EXPECT_EQ(pacing.deadline_rebase_pending, 0u);
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    EXPECT_EQ(pacing.frame_last_line_flag, 1u);
}

TEST_F(Pacing, RebaseOnlyAtMaximumSpeed)
{
    current_prefs.cpu_speed = 0;
    pacing.deadline_rebase_pending = 0;
    LogCapture log;
    rebase_frame_deadline();
    EXPECT_EQ(pacing.deadline_rebase_pending, 0u);
    EXPECT_EQ(log.text().find("Resetting"), std::string::npos);
}

// A paced frame end waits for its deadline asleep: it ends at the deadline, not before, the
// next deadline is a frame from then, and the wait counts once as idle time.
TEST_F(Pacing, AFrameEndSleepsUntilItsDeadline)
{
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    host_timer.idle_time = 0;
    const uint32_t start = host_clock_now();
    const uint32_t deadline = start + host_timer.timebase_hz / 20;
    pacing.frame_deadline = deadline;
    HostTimeSpent spent;
    run_to_line_end();
    const uint32_t end = host_clock_now();
    ASSERT_EQ(beam.vpos, 0u);
    EXPECT_GE(static_cast<int32_t>(end - deadline), 0) << "ended before the deadline";
    const int32_t next = static_cast<int32_t>(pacing.frame_deadline - end);
    EXPECT_LE(next, static_cast<int32_t>(pacing.ticks_per_frame));
    EXPECT_GT(next, static_cast<int32_t>(pacing.ticks_per_frame - host_timer.timebase_hz / 100));
    EXPECT_GE(host_timer.idle_time, deadline - start - host_timer.timebase_hz / 100) << "the wait is idle time";
    EXPECT_LE(host_timer.idle_time, end - start) << "counted twice";
    EXPECT_LT(spent.cpu_seconds(), 0.02);
}

// The last two milliseconds before a deadline, where a wait used to read the clock until it
// was reached, are slept too but for a fraction of a millisecond, and the deadline is still met.
TEST_F(Pacing, TheLastMillisecondsBeforeADeadlineAreSleptNotSpun)
{
    constexpr int WAITS = 50;
    std::vector<int32_t> late;
    HostTimeSpent spent;
    for (int i = 0; i < WAITS; i++) {
        const uint32_t deadline = host_clock_now() + host_timer.timebase_hz / 500;
        pacing.frame_deadline = deadline;
        wait_for_frame_deadline();
        late.push_back(static_cast<int32_t>(host_clock_now() - deadline));
    }
    EXPECT_LT(spent.cpu_seconds(), 0.5 * spent.wall_seconds()) << "spun on the clock";
    std::sort(late.begin(), late.end());
    EXPECT_GE(late.front(), 0) << "a wait ended before its deadline";
    EXPECT_LT(late[WAITS / 2], static_cast<int32_t>(host_timer.timebase_hz / 2000)) << "the median wait ended late";
}

TEST_F(Pacing, StatisticsFigures)
{
    pacing.warp_mode = 0;
    pacing.reported_rate = 50;
    pacing.ticks_per_frame = host_timer.timebase_hz / 50;
    const struct {
        uint64_t sum;
        uint32_t idle;
        int32_t rate;
        int32_t load;
    } cases[] = {
        {640000, 0, 500, 1000},                 // 50 frames a second, never idle
        {640000, 320000, 500, 500},             // idle half of the frame time
        {1280000, 320000, 250, 1000},           // 25 frames a second: the load is scaled by 2
        {0, 0, 0, 1000},                        // no time at all
        {640000, 1000000, 500, 0},              // idle beyond the frame time clamps at 0
        {32, 0, 9999, 1000},                    // a huge rate is capped
    };
    for (const auto &c : cases) {
        int32_t rate = -1, load = -1;
        frame_stats_figures(c.sum, c.idle, &rate, &load);
        EXPECT_EQ(rate, c.rate) << c.sum << " " << c.idle;
        EXPECT_EQ(load, c.load) << c.sum << " " << c.idle;
    }
    pacing.warp_mode = 1;
    int32_t rate = -1, load = -1;
    frame_stats_figures(640000, 320000, &rate, &load);
    EXPECT_EQ(load, 1000);
}

// ---- Interrupts ---------------------------------------------------------------------------

TEST_F(Review, YoungRequestsWaitFourColourClocks)
{
    irq_dma.intena = 0x4020;
    m68k.imask = 0;
    intreq_write(0x8020);
    EXPECT_NE(m68k.special_flags & SPCFLAG_INT, 0u);
    const uint32_t start = cycle_clock;
    cycle_clock = start + 1000;
    EXPECT_EQ(interrupt_level(), -1);
    EXPECT_NE(m68k.special_flags & SPCFLAG_INT, 0u);
    cycle_clock = start + 2047;
    EXPECT_EQ(interrupt_level(), -1);
    cycle_clock = start + 2048;
    EXPECT_EQ(interrupt_level(), 3);
}

TEST_F(Review, AnOlderLowerRequestIsNotHiddenByAYoungHigherOne)
{
    irq_dma.intena = 0x4028;
    m68k.imask = 0;
    const uint32_t start = cycle_clock;
    intreq_write(0x8008);   // PORTS long ago
    cycle_clock = start + 100000;
    intreq_write(0x8020);   // VERTB just now
    EXPECT_EQ(interrupt_level(), 2);
    EXPECT_NE(irq_dma.irq_pending[5].set, 0u);
    EXPECT_EQ(irq_dma.irq_pending[5].time, start + 100000);
    EXPECT_EQ(irq_dma.irq_pending[3].set, 0u);
    // The young request is still to be taken: the check flag stays up.
    EXPECT_NE(m68k.special_flags & SPCFLAG_INT, 0u);
    cycle_clock += 2048;
    EXPECT_EQ(interrupt_level(), 3);
}

TEST_F(Review, MarksKeepTheirFirstTime)
{
    irq_dma.intena = 0x4020;
    const uint32_t start = cycle_clock;
    intreq_write(0x8020);
    cycle_clock = start + 1500;
    intreq_write(0x8020);
    EXPECT_EQ(irq_dma.irq_pending[5].time, start);
    cycle_clock = start + 2048;
    m68k.imask = 0;
    EXPECT_EQ(interrupt_level(), 3);
}

TEST_F(Review, MaskAndMasterEnable)
{
    const uint32_t start = cycle_clock;
    irq_dma.intena = 0x4020;
    intreq_write(0x8020);
    cycle_clock = start + 4096;
    // A mask at the level takes the interrupt but clears the check.
    m68k.imask = 3;
    m68k.special_flags |= SPCFLAG_INT;
    EXPECT_EQ(interrupt_level(), 3);
    EXPECT_EQ(m68k.special_flags & SPCFLAG_INT, 0u);
    // Clearing INTEN: the next check answers -1 and clears the flag; the clear itself sets
    // no flag and no mark.
    m68k.special_flags = 0;
    for (auto &m : irq_dma.irq_pending)
        m = {0, 0};
    custom_reg_bank.wput(0xDFF09A, 0x4000);
    EXPECT_EQ(m68k.special_flags & SPCFLAG_INT, 0u);
    EXPECT_EQ(irq_dma.irq_pending[5].set, 0u);
    m68k.special_flags |= SPCFLAG_INT;
    EXPECT_EQ(interrupt_level(), -1);
    EXPECT_EQ(m68k.special_flags & SPCFLAG_INT, 0u);
    // Setting INTENA marks the active requests.
    custom_reg_bank.wput(0xDFF09A, 0xC000);
    EXPECT_NE(m68k.special_flags & SPCFLAG_INT, 0u);
    EXPECT_NE(irq_dma.irq_pending[5].set, 0u);
    EXPECT_EQ(irq_dma.irq_pending[5].time, cycle_clock);
}

TEST_F(Review, LevelsByRequestBit)
{
    const int level[] = {1, 1, 1, 2, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6, 6};
    m68k.imask = 0;
    for (int bit = 0; bit < 15; bit++) {
        irq_dma.intreq = 0;
        irq_dma.intena = 0;
        for (auto &m : irq_dma.irq_pending)
            m = {0, 0};
        custom_reg_bank.wput(0xDFF09A, 0xC000 | (1 << bit));
        custom_reg_bank.wput(0xDFF09C, 0x8000 | (1 << bit));
        cycle_clock += 2048;
        EXPECT_EQ(interrupt_level(), level[bit]) << "bit " << bit;
    }
    // INTEN in both registers is a level-6 request at once.
    irq_dma.intreq = 0;
    irq_dma.intena = 0;
    custom_reg_bank.wput(0xDFF09A, 0xC000);
    custom_reg_bank.wput(0xDFF09C, 0xC000);
    EXPECT_EQ(interrupt_level(), 6);
}

TEST_F(Review, IntreqWritesCallTheAudioHookAndTheRechecks)
{
    // CIA-A has an unmasked flag, CIA-B a masked one.
    cias.cia[CIA_A].icr = CIA_ICR_TA;
    cias.cia[CIA_A].imask = CIA_ICR_TA;
    cias.cia[CIA_B].icr = CIA_ICR_FLG;
    cias.cia[CIA_B].imask = 0;
    // A channel played by the CPU, its word half taken: the audio bits change nothing in it.
    audio_write_dat(0, 0x1234);
    const std::vector<int64_t> channels = audio_snapshot();
    calls.clear();
    intreq_write(0x8080);
    EXPECT_EQ(joined(), "");
    EXPECT_EQ(audio_snapshot(), channels);
    // The rechecks: CIA-A's flag raises PORTS; nothing received raises no RBF.
    EXPECT_EQ(irq_dma.intreq, 0x0080 | INTF_PORTS);
    EXPECT_EQ(cias.cia[CIA_A].icr, 0x80u | CIA_ICR_TA);
    EXPECT_EQ(cias.cia[CIA_B].icr, CIA_ICR_FLG);
    // Clearing PORTS while the flag stays unmasked raises it again.
    intreq_write(INTF_PORTS);
    EXPECT_EQ(irq_dma.intreq, 0x0080 | INTF_PORTS);
    // A write that changes nothing still rechecks: CIA-B, now unmasked, raises EXTER.
    cias.cia[CIA_B].imask = CIA_ICR_FLG;
    intreq_write(INTF_SETCLR);
    EXPECT_EQ(irq_dma.intreq, 0x0080 | INTF_PORTS | INTF_EXTER);
    EXPECT_EQ(cias.cia[CIA_B].icr, 0x80u | CIA_ICR_FLG);
    // The core write does no rechecks: the CIA requests stay cleared.
    calls.clear();
    intreq_write_core(INTF_PORTS | INTF_EXTER);
    EXPECT_EQ(joined(), "");
    EXPECT_EQ(irq_dma.intreq, 0x0080);
    calls.clear();
    intreq_write_core(0x0080);
    EXPECT_EQ(joined(), "");
    EXPECT_EQ(audio_snapshot(), channels);
    EXPECT_EQ(irq_dma.intreq, 0);
    EXPECT_EQ(intreq_read(), 0);
    audio_clear_channels();
}

// ---- DMA control and ADKCON ----------------------------------------------------------------

TEST_F(Review, DmaconSwitchesTheCopper)
{
    // A list that waits for line 100.
    load_list(0x2000, {0x6401, 0xFFFE, 0xFFFF, 0xFFFE});
    set_list(0, 0x2000);
    irq_dma.dmacon = DMAF_COPEN;
    custom_reg_bank.wput(0xDFF088, 0);   // restarted without DMA: ready, asleep
    ASSERT_EQ(cop_state.state, COP_ready);
    ASSERT_EQ(cop_state.copper_active, 0u);
    custom_reg_bank.wput(0xDFF096, 0x8200);
    EXPECT_EQ(cop_state.copper_active, 1u);
    EXPECT_NE(m68k.special_flags & SPCFLAG_COPPER, 0u);
    // Off at once.
    custom_reg_bank.wput(0xDFF096, 0x0080);
    EXPECT_EQ(cop_state.copper_active, 0u);
    EXPECT_EQ(m68k.special_flags & SPCFLAG_COPPER, 0u);
    // On again: it goes on, reaches its wait for a later line and sleeps.
    custom_reg_bank.wput(0xDFF096, 0x8080);
    EXPECT_EQ(cop_state.copper_active, 1u);
    advance_event_clock(40 * 512);
    custom_reg_bank.wget(0xDFF01C);
    ASSERT_EQ(cop_state.state, COP_wait);
    ASSERT_EQ(cop_state.copper_active, 0u);
    // Off and on again: the re-arm test keeps the waiting copper asleep.
    custom_reg_bank.wput(0xDFF096, 0x0080);
    custom_reg_bank.wput(0xDFF096, 0x8080);
    EXPECT_EQ(cop_state.copper_active, 0u);
    EXPECT_EQ(m68k.special_flags & SPCFLAG_COPPER, 0u);
    // At line 100 the re-arm test would wake it, but a change that leaves the copper on does
    // not ask again; switching it off and on does.
    beam.vpos = 100;
    custom_reg_bank.wput(0xDFF096, 0x8001);
    EXPECT_EQ(cop_state.copper_active, 0u);
    custom_reg_bank.wput(0xDFF096, 0x0080);
    custom_reg_bank.wput(0xDFF096, 0x8080);
    EXPECT_EQ(cop_state.copper_active, 1u);
}

TEST_F(Review, DmaconBitsAndTheirFollowUps)
{
    custom_reg_bank.wput(0xDFF096, 0xFFFF);
    EXPECT_EQ(irq_dma.dmacon, 0x1FFF);
    current_prefs.chipset = 7;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF002), 0x1FFFu);
    custom_reg_bank.wput(0xDFF096, 0x7FFF);
    EXPECT_EQ(irq_dma.dmacon, 0);
    // Audio bits and DMAEN reach the audio DMA change; BPLEN and DMAEN the bitplanes, which
    // note the line of the change and, with the window open inside the fetch range, start
    // the fetch at once (ECS Agnus).
    drawing.frame_skip_count = 0;
    lores_display(1);
    bpl.display_window_open = 1;
    at_hpos(0x60);
    bpl.dma_change_line = -5;
    current_prefs.sound_output = 2;
    calls.clear();
    custom_reg_bank.wput(0xDFF096, 0x8001);
    EXPECT_EQ(joined(), "");
    EXPECT_EQ(paula.audio_channel[0].dma_on, 0) << "AUD0EN without DMAEN";
    EXPECT_EQ(bpl.dma_change_line, -5);
    calls.clear();
    custom_reg_bank.wput(0xDFF096, 0x8100);
    EXPECT_EQ(joined(), "");
    EXPECT_EQ(bpl.dma_change_line, static_cast<int>(beam.vpos));
    EXPECT_EQ(bpl.fetch_state, fetch_not_started) << "DMAEN is still off";
    bpl.dma_change_line = -5;
    calls.clear();
    custom_reg_bank.wput(0xDFF096, 0x8200);
    EXPECT_EQ(joined(), "");
    // DMAEN starts channel 0: idle, DMA starting and waiting for its first word in one step.
    EXPECT_EQ(paula.audio_channel[0].dma_on, 1);
    EXPECT_EQ(paula.audio_channel[0].state, 5);
    EXPECT_EQ(paula.audio_channel[0].fetch_request, 2);
    EXPECT_EQ(paula.audio_channel[1].dma_on, 0);
    current_prefs.sound_output = 0;
    audio_clear_channels();
    EXPECT_EQ(bpl.dma_change_line, static_cast<int>(beam.vpos));
    EXPECT_NE(bpl.fetch_state, fetch_not_started);
    EXPECT_EQ(bpl.fetch_origin, 0x60);
    // Bitplane DMA off again for what follows.
    custom_reg_bank.wput(0xDFF096, 0x0100);
    bpl.display_window_open = 0;

    // The blitter's follow-ups, step by step (BLTPRI coming on during a blit is checked
    // below): the write, then the CPU held (special_flags 0x200) and the blitter's state.
    const struct {
        uint32_t address;
        uint16_t value;
        bool held;
        int32_t state;
        const char *what;
    } steps[] = {
        {0xDFF096, 0x8400, false, 0, "BLTPRI with the blitter idle changes nothing there"},
        {0xDFF058, 0x0041, true, 1, "a blit started with BLTPRI and DMAEN holds the CPU, waits for BLTEN"},
        {0xDFF096, 0x8001, false, 1, "a DMACON write without BLTEN releases the CPU"},
        {0xDFF096, 0x8040, false, 2, "BLTEN: the blit works; BLTPRI did not come on now"},
        {0xDFF096, 0x0200, false, 2, "DMAEN off (CPU held before): the blit works on, the CPU free"},
    };
    uint64_t due = 0;
    for (const auto &st : steps) {
        if (st.value == 0x0200)
            m68k.special_flags |= SPCFLAG_BLTNASTY;
        custom_reg_bank.wput(st.address, st.value);
        EXPECT_EQ((m68k.special_flags & SPCFLAG_BLTNASTY) != 0, st.held) << st.what;
        EXPECT_EQ(blt.blitter_state, st.state) << st.what;
        if (st.address == 0xDFF058)
            due = blitter_time_to_finish();
    }
    ASSERT_NE(due, 0u);
    // None of it moved the blit's due time.
    EXPECT_EQ(blitter_time_to_finish(), due);
    blitter_reset();
}

TEST_F(Review, BlitterPriorityWarnsOnceAndHoldsTheCpu)
{
    blt.blitter_state = 2;
    LogCapture log;
    custom_reg_bank.wput(0xDFF096, 0x8640);
    EXPECT_NE(m68k.special_flags & SPCFLAG_BLTNASTY, 0u);
    custom_reg_bank.wput(0xDFF096, 0x0400);
    EXPECT_EQ(m68k.special_flags & SPCFLAG_BLTNASTY, 0u);
    custom_reg_bank.wput(0xDFF096, 0x8400);
    const std::string text = log.text();
    const size_t first = text.find("warning: program is doing blitpri hacks.\n");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("warning: program is doing blitpri hacks.\n", first + 1), std::string::npos);
    // A started blit waiting for DMA becomes working when BLTEN and DMAEN are on.
    custom_reg_bank.wput(0xDFF096, 0x7FFF);
    blt.blitter_state = 1;
    custom_reg_bank.wput(0xDFF096, 0x8240);
    EXPECT_NE(blt.blitter_state, 1);
    EXPECT_NE(blt.blitter_state, 0);
    blt.blitter_state = 0;
}

TEST_F(Review, AdkconUartBreakFollowsTheRegister)
{
    // The break request has no effect on the port: a word written during it is sent.
    const struct {
        uint16_t value;
        uint16_t adkcon;
    } cases[] = {{0x8800, 0x0800}, {0x0800, 0x0000}, {0x8100, 0x0100}, {0x0900, 0x0000}};
    current_prefs.sound_output = 1;
    serial_idle();
    for (const auto &c : cases) {
        calls.clear();
        // The write catches the channels up to the present, then takes their masks from it
        // (none of these bits is a modulation bit).
        paula.audio_last_cycle = cycle_clock - 1000;
        for (paula_channel &ch : paula.audio_channel)
            ch.output_mask = 0;
        custom_reg_bank.wput(0xDFF09E, c.value);
        EXPECT_EQ(joined(), "") << std::hex << c.value;
        EXPECT_EQ(paula.audio_last_cycle, cycle_clock) << std::hex << c.value;
        for (const paula_channel &ch : paula.audio_channel)
            EXPECT_EQ(ch.output_mask, 0xFFFFFFFFu) << std::hex << c.value;
        EXPECT_EQ(irq_dma.adkcon, c.adkcon) << std::hex << c.value;
        EXPECT_EQ(serdatr_read(), 0x3000) << std::hex << c.value;
        custom_reg_bank.wput(0xDFF030, 0x0155);
        EXPECT_EQ(serdatr_read(), 0x2000) << std::hex << c.value;
        serial_hsync();
        EXPECT_EQ(serdatr_read(), 0x3000) << std::hex << c.value;
    }
    EXPECT_EQ(irq_dma.adkcon, 0);
    current_prefs.sound_output = 0;
    calls.clear();
    paula.audio_last_cycle = cycle_clock - 1000;
    custom_reg_bank.wput(0xDFF09E, 0x8001);
    EXPECT_EQ(paula.audio_last_cycle, cycle_clock - 1000) << "no catch-up without sound";
    EXPECT_EQ(irq_dma.adkcon, 1);
    EXPECT_EQ(paula.audio_channel[0].output_mask, 0u) << "channel 0 modulates channel 1's volume";
    EXPECT_EQ(paula.audio_channel[1].output_mask, 0xFFFFFFFFu);
}

// ---- Reset, restore, preferences, trap --------------------------------------------------

TEST_F(Review, ResetClearsControlKeepsRequestsAndCallsTheComponents)
{
    start_copper();
    stir_cias();
    irq_dma.intena = 0x4020;
    irq_dma.intreq = 0x0024;
    irq_dma.dmacon = 0x0200;
    cop_state.copcon = 2;
    irq_dma.adkcon = 0x0100;
    m68k.special_flags = 0xFFFF;
    beam.alive_countdown = 5;
    lores_display(4);   // a window from line 0x2C: line 0 does not open it again
    bpl.fmode = 3;
    // Colours, sprites and collisions away from 0, the line's record in use.
    stir_sprites_and_colours();
    for (uint16_t &c : lr.chip_colors.ecs_colors)
        c = 0x0111;
    spr.sprites[3].armed = 1;
    spr.armed_sprites = 1;
    lr.line_in_progress.plfleft = 0x40;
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
    EXPECT_EQ(beam.alive_countdown, 0);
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
        EXPECT_EQ(lr.chip_colors.ecs_colors[c], 0) << c;
        EXPECT_EQ(lr.chip_colors.aga_colors[c], 0x010101u) << c;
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
    EXPECT_EQ(lr.line_in_progress.plfleft, -1);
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

TEST_F(Review, AResetCompletingARestoreKeepsAndRebuilds)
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
    lr.line_in_progress.bplcon0 = 0;
    lr.chip_colors.ecs_colors[5] = 0x0ABC;
    lr.chip_colors.host_colors[5] = 0;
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
    EXPECT_NE(m68k.special_flags & SPCFLAG_INT, 0u);
    EXPECT_NE(irq_dma.irq_pending[5].set, 0u);
    // BPLCON0 is written as 0 and then as restored, FMODE as 0: everything derived from them
    // is rebuilt (four lores planes, the single-word fetch) and the line records BPLCON0.
    EXPECT_EQ(bpl.fetchmode, 0);
    EXPECT_EQ(bpl.unit_length, 8);
    EXPECT_EQ(bpl.current_pattern, fetch_tables().fetch_pattern[0][0][4]);
    EXPECT_EQ(lr.line_in_progress.bplcon0, 0x4200);
    EXPECT_EQ(lr.line_in_progress.plane_res, 0);
    // The copper was stopped by the reset and restarted from the first list; the restored
    // DMACON has copper DMA on, so it runs.
    EXPECT_EQ(cop_state.state, COP_ready);
    EXPECT_EQ(cop_state.pending_jump, 1);
    EXPECT_EQ(cop_state.copper_active, 1u);
    EXPECT_NE(m68k.special_flags & SPCFLAG_COPPER, 0u);
    // The CIAs keep their restored registers.
    EXPECT_EQ(cias.cia[CIA_A].ta, 0x1234u);
    EXPECT_EQ(cias.cia[CIA_B].icr, 0x83u);
    // Every colour register keeps its value and gets its host pixel again.
    EXPECT_EQ(lr.chip_colors.ecs_colors[5], 0x0ABC);
    EXPECT_EQ(lr.chip_colors.host_colors[5], colour_tables.colour12_pixels[0xABC]);
    m68k.imask = 0;
    const uint32_t at = cycle_clock;
    cycle_clock = at + 2047;
    EXPECT_EQ(interrupt_level(), -1);
    cycle_clock = at + 2048;
    EXPECT_EQ(interrupt_level(), 3);
    state_mode = 0;
}

TEST_F(Review, FrameEndPreferences)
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
    apply_chipset_prefs();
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
    current_prefs.chipset = pending_prefs.chipset = 7;
    build_fetch_patterns();
}

TEST_F(Review, TimeOfDayTrap)
{
    m68k.regs[0] = 0;
    EXPECT_EQ(time_of_day_trap(&m68k), 0u);
    m68k.regs[0] = 1;
    m68k.regs[8] = 0x2000;
    struct timeval before;
    gettimeofday(&before, nullptr);
    EXPECT_EQ(time_of_day_trap(&m68k), 0u);
    const uint32_t secs = get_word(0x2000) << 16 | get_word(0x2002);
    const uint32_t usecs = get_word(0x2004) << 16 | get_word(0x2006);
    EXPECT_GE(secs, static_cast<uint32_t>(before.tv_sec - 252460800));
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

// ---- Second round: catch-ups, long writes, bus-read indexing, frame details -------------

TEST_F(Review, EveryAccessCatchesTheCopperUpFirst)
{
    // Each copper cycle first makes the display's fetch decision, which brings the sprite DMA
    // up to it (reported once per position). The probe notes the copper's pending jump at
    // that moment: the copper decides before it takes the jump, so the first run after
    // start_copper sees 2. The long accesses are to COPJMP1/COPJMP2: the first half restarts
    // the copper at the current position (a read writes the bus value back), so the second
    // half's catch-up runs that cycle again and takes the first list.
    const struct {
        const char *what;
        uint32_t address;
        int runs;   // copper catch-ups the access performs
    } cases[] = {{"wget", 0xDFF01C, 1}, {"bget", 0xDFF01C, 1}, {"lget", 0xDFF088, 2},
                 {"wput", 0xDFF034, 1}, {"bput", 0xDFF034, 1}, {"lput", 0xDFF088, 2}};
    load_list(0x2000, {0xFFFF, 0xFFFE});
    load_list(0x3000, {0xFFFF, 0xFFFE});
    set_list(0, 0x2000);
    set_list(1, 0x3000);
    at_hpos(0x30);
    for (const auto &c : cases) {
        start_copper();   // restarted at colour clock 0x30, not yet run
        event_table[EV_COPPER].active = 1;
        m68k.special_flags &= ~SPCFLAG_COPPER;
        bpl.decision_pos = bpl.sprite_decision_pos = -1;   // the decisions start again
        calls.clear();
        const std::string w = c.what;
        if (w == "wget")
            custom_reg_bank.wget(c.address);
        else if (w == "bget")
            custom_reg_bank.bget(c.address);
        else if (w == "lget")
            custom_reg_bank.lget(c.address);
        else if (w == "wput")
            custom_reg_bank.wput(c.address, 1);
        else if (w == "bput") {
            set_pc(&m68k, 0xF80000);   // from the ROM: leaves the byte-put messages alone
            custom_reg_bank.bput(c.address, 1);
            set_pc(&m68k, 0x1000);
        }
        else
            custom_reg_bank.lput(c.address, 0x00010002);
        EXPECT_EQ(event_table[EV_COPPER].active, 0u) << w;
        EXPECT_NE(m68k.special_flags & SPCFLAG_COPPER, 0u) << w;
        // The copper's cycle made the display's fetch decision, which brought the sprite DMA
        // decision up to the copper's position.
        EXPECT_EQ(bpl.sprite_decision_pos, 0x30) << w;
        // A second run, after the first half's restart, took the first list.
        const int runs = 1 + (cop_state.ip == 0x2002u);
        EXPECT_EQ(runs, c.runs) << w << ": " << joined(false);
        // The copper took its jump and fetched the first word of a list in that cycle.
        EXPECT_EQ(cop_state.fetched_first, 0xFFFF) << w;
        EXPECT_EQ(cop_state.hpos, c.runs == 2 ? 0x30 : 0x32) << w;
        if (c.runs == 2) {
            EXPECT_EQ(cop_state.ip, 0x2002u) << w;
            EXPECT_EQ(cop_state.pending_jump, 2) << w;
        } else {
            EXPECT_EQ(cop_state.ip, 0x3002u) << w;
            EXPECT_EQ(cop_state.pending_jump, 0) << w;
        }
    }
    copper_reset();
    // A long write is the high half to the address, then the low half to the next register.
    custom_reg_bank.lput(0xDFF180, 0x01230456);
    EXPECT_EQ(lr.chip_colors.aga_colors[0], 0x112233u);
    EXPECT_EQ(lr.chip_colors.aga_colors[1], 0x445566u);
}

TEST_F(Review, TheBusReadWritesBackToTheRegisterOfTheOffset)
{
    // 0xDFFE96 is DMACON in the last block; the write-back reaches DMACON, not 0xE96.
    reg_space.last_bus_value = 0x8200;
    EXPECT_EQ(custom_reg_bank.wget(0xDFFE96), 0x8200u);
    EXPECT_EQ(irq_dma.dmacon, DMAF_DMAEN);
    EXPECT_EQ(custom_shadow_word(0x096), 0x8200);
    // DMACONR shows the blitter's busy and zero flags (the step before it does nothing without
    // cycle-exact blits); CLXDAT reads the collision bits. The blit waits for blitter DMA.
    custom_reg_bank.wput(0xDFF058, 0x0041);
    ASSERT_EQ(blt.blitter_state, 1);
    EXPECT_EQ(custom_reg_bank.wget(0xDFFE02), DMAF_DMAEN | DMAF_BBUSY | DMAF_BZERO);
    blitter_reset();
    EXPECT_EQ(custom_reg_bank.wget(0xDFFE02), DMAF_DMAEN | DMAF_BZERO);
    spr.clxdat = 0x0204;
    custom_reg_bank.wget(0xDFF002);
    EXPECT_EQ(spr.clxdat, 0x0204);
    EXPECT_EQ(custom_reg_bank.wget(0xDFF00E), 0x8204u);
    EXPECT_EQ(custom_reg_bank.wget(0xDFF00E), 0x8000u) << "the read cleared the bits";
}

TEST_F(Review, BeamReadsUseTheLatches)
{
    current_prefs.chipset = 1;
    current_prefs.ntsc = 0;
    beam.vpos = 0x123;
    at_hpos(0x45);
    beam.long_frame = 0x8000;
    bpl.bplcon0 = 0;
    beam.beam_latch_vpos = -1;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF004), 0xA001u);
    EXPECT_EQ(custom_reg_bank.wget(0xDFF006), 0x2345u);
    beam.beam_latch_vpos = 0x101;
    beam.beam_latch_hpos = 0xE3;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF006), 0x01E3u);
    beam.beam_latch_vpos = -1;
    bpl.bplcon0 = BPLCON0_ERSY;
    beam.ersy_latch_vpos = 0x20;
    beam.ersy_latch_hpos = 0x10;
    EXPECT_EQ(custom_reg_bank.wget(0xDFF006), 0x2010u);
    EXPECT_EQ(custom_reg_bank.wget(0xDFF004), 0xA000u);
    bpl.bplcon0 = 0;
    beam.long_frame = 0;
}

TEST_F(Review, FloppyFrameWorkEveryFifthFrame)
{
    beam.disk_frame_divider = 0;
    std::vector<uint32_t> seen;
    for (int frame = 0; frame < 6; frame++) {
        do
            run_to_line_end();
        while (beam.vpos != 0);
        seen.push_back(beam.disk_frame_divider);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{4, 3, 2, 1, 0, 4}));
}

// The frame end passes the card's changed palette entries to the host while the card is shown.
static int passed_first = -1, passed_count = -1;
static void record_palette(int first, int count)
{
    passed_first = first;
    passed_count = count;
}

TEST_F(Review, TheCardDisplayGetsItsFrameCall)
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

TEST_F(Review, BlitterSlowdownOnBusyDisplayLines)
{
    // The bitplanes fetch from DDFSTRT 0x38 to 0xD8 (DDFSTOP 0xD0) in units of 8 colour
    // clocks. Less 16 at the end, that is 18 units; an A-to-D blit is busy in both of its 2
    // cycles, so it needs 144 of them and has 18 x the free colour clocks per unit: four
    // lores planes leave 4 free of 8, one plane 7; in hires a unit holds the 4-clock pattern
    // twice, so two hires planes leave 2 x 2 free, four none.
    const struct {
        uint16_t bplcon0;
        int free_per_unit;
        uint32_t delay;
    } cases[] = {{0x4200, 4, 72}, {0x1200, 7, 18}, {0xA200, 4, 72}, {0xC200, 0, 144}};
    current_prefs.blitter_cycle_exact = 0;
    drawing.frame_skip_count = 0;
    bpl.fmode = 0;
    const uint64_t line = static_cast<uint64_t>(beam.cck_per_line) * 512;
    // At a line's start: the display's registers, then 3 rows of 50 words from 0x3000 to
    // 0x4000: 300 colour clocks, past the line's end.
    auto start_blit = [](uint16_t con0) {
        run_to_line_end();
        lores_display(0);
        custom_reg_bank.wput(0xDFF100, con0);
        blt.bltapt = 0x3000;
        blt.bltdpt = 0x4000;
        custom_reg_bank.wput(0xDFF040, 0x09F0);
        custom_reg_bank.wput(0xDFF058, (3 << 6) | 50);
        ASSERT_EQ(blt.blitter_state, 3);
        ASSERT_EQ(blitter_time_to_finish(), 300u * 512);
    };
    irq_dma.dmacon = DMAF_DMAEN | DMAF_BPLEN | DMAF_BLTEN;
    for (const auto &c : cases) {
        for (int open = 1; open >= 0; open--) {
            start_blit(c.bplcon0);
            bpl.display_window_open = open;
            irq_dma.intreq = 0;
            run_to_line_end();
            if (open) {
                int first, last, unit, free_per_unit;
                bitplane_line_fetch_info(&first, &last, &unit, &free_per_unit);
                EXPECT_EQ(first, 0x38) << std::hex << c.bplcon0;
                EXPECT_EQ(last, 0xD8) << std::hex << c.bplcon0;
                EXPECT_EQ(unit, 8) << std::hex << c.bplcon0;
                EXPECT_EQ(free_per_unit, c.free_per_unit) << std::hex << c.bplcon0;
            }
            // The line's end keeps the due time; the delay is added when it comes.
            ASSERT_EQ(blitter_time_to_finish(), 300u * 512 - line) << open;
            advance_event_clock(static_cast<uint32_t>(300u * 512 - line));
            if (open) {
                EXPECT_NE(blt.blitter_state, 0) << std::hex << c.bplcon0;
                EXPECT_EQ(blitter_time_to_finish(), c.delay * 512) << std::hex << c.bplcon0;
                EXPECT_EQ(irq_dma.intreq & INTF_BLIT, 0);
                advance_event_clock(c.delay * 512);
            }
            EXPECT_EQ(blt.blitter_state, 0) << std::hex << c.bplcon0 << " " << open;
            EXPECT_EQ(irq_dma.intreq & INTF_BLIT, INTF_BLIT) << open;
            EXPECT_EQ(blitter_time_to_finish(), 0u) << open;
        }
    }
    // The line without bitplane DMA adds no delay either.
    irq_dma.dmacon = DMAF_DMAEN | DMAF_BLTEN;
    start_blit(0x4200);
    bpl.display_window_open = 1;
    irq_dma.intreq = 0;
    run_to_line_end();
    advance_event_clock(static_cast<uint32_t>(300u * 512 - line));
    EXPECT_EQ(blt.blitter_state, 0);
    EXPECT_EQ(irq_dma.intreq & INTF_BLIT, INTF_BLIT);
    bpl.display_window_open = 0;
}

TEST_F(Review, LastLineOfALongFrame)
{
    current_prefs.cpu_speed = pending_prefs.cpu_speed = -1;
    pacing.deadline_rebase_pending = 0;
    beam.long_frame = 0x8000;
    while (beam.vpos + 1 < beam.lines_per_frame)
        run_to_line_end();
    EXPECT_EQ(pacing.frame_last_line_flag, 0u) << "a long frame has one line more";
    run_to_line_end();
    EXPECT_EQ(beam.vpos, beam.lines_per_frame);
    EXPECT_EQ(pacing.frame_last_line_flag, 1u);
    run_to_line_end();
    EXPECT_EQ(beam.vpos, 0u);
    EXPECT_EQ(pacing.frame_last_line_flag, 0u);
    current_prefs.cpu_speed = pending_prefs.cpu_speed = 0;
    beam.long_frame = 0;
}

TEST_F(Review, FrameStatisticsCountFromTheSecondFrameAfterAReset)
{
    reset_frame_stats();
    chipset_reset();   // stats_skip 1
    EXPECT_EQ(pacing.frame_stats.skip, 1);
    auto frame = [] {
        do
            run_to_line_end();
        while (beam.vpos != 0);
    };
    frame();
    EXPECT_EQ(pacing.frame_stats.frame_count, 0u);
    EXPECT_EQ(pacing.frame_stats.skip, 0);
    frame();
    EXPECT_EQ(pacing.frame_stats.frame_count, 1u);
    ui_status.frame_rate = -1;
    for (int i = 0; i < 31; i++)
        frame();
    EXPECT_EQ(pacing.frame_stats.frame_count, 32u);
    EXPECT_NE(ui_status.frame_rate, -1) << "the figures go out on the 32nd counted frame";
    EXPECT_EQ(pacing.frame_stats.frame_time_sum, 0u);
    EXPECT_EQ(host_timer.idle_time, 0u);
}

TEST_F(Review, InterruptsWithoutMasterEnableAreNotMarked)
{
    irq_dma.intena = 0x0020;
    m68k.special_flags = 0;
    intreq_write(0x8020);
    EXPECT_NE(m68k.special_flags & SPCFLAG_INT, 0u);
    EXPECT_EQ(irq_dma.irq_pending[5].set, 0u);
    EXPECT_EQ(interrupt_level(), -1);
    EXPECT_EQ(m68k.special_flags & SPCFLAG_INT, 0u);
}

TEST_F(Review, ARewindResetDoesOnlyTheCommonSteps)
{
    irq_dma.intena = 0x4020;
    irq_dma.dmacon = 0x0200;
    irq_dma.adkcon = 0x0100;
    start_copper();
    irq_dma.dmacon = 0x0200;
    stir_cias();
    lr.chip_colors.aga_colors[7] = 0x123456;   // a colour the capture's chunks restored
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
    EXPECT_EQ(lr.chip_colors.aga_colors[7], 0x123456u);
    state_mode = 0;
}

TEST_F(Review, ResetDetails)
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

TEST_F(Review, VsyncChangesRebuildToo)
{
    pending_prefs = current_prefs;
    pending_prefs.gfx_vsync = !current_prefs.gfx_vsync;
    fetch_tables().fetch_pattern[0][0][4][7] = 99;
    calls.clear();
    beam.beamcon0 = 0x20;
    apply_chipset_prefs();
    EXPECT_EQ(current_prefs.gfx_vsync, pending_prefs.gfx_vsync);
    EXPECT_EQ(beam.beamcon0, 0x20u);
    // The fetch tables are rebuilt (a spoiled entry is mended) and the drawing set up again.
    EXPECT_EQ(fetch_tables().fetch_pattern[0][0][4][7], 1);
    EXPECT_NE(index_of(names(), "clear_display"), -1);
}

TEST_F(Review, RegisterDumpLines)
{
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

TEST_F(Review, AResetStartsTheLineRecordsAtLineZero)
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

TEST_F(Review, ResetStepsForTheOtherComponentsInEveryCase)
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
        lr.sprite_pixel_buffers.sprite_pixels[100] = 3;
        lr.sprite_pixel_buffers.sprite_attach_marks[SPRITE_BUFFER_HALF + 5] = 1;
        lr.sprite_entry_next = 4;
        lr.sprite_entries[1][0].first_pixel = 77;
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
        EXPECT_EQ(lr.sprite_pixel_buffers.sprite_pixels[100], 0) << mode;
        EXPECT_EQ(lr.sprite_pixel_buffers.sprite_attach_marks[SPRITE_BUFFER_HALF + 5], 0) << mode;
        EXPECT_EQ(lr.sprite_entry_next, 0) << mode;
        EXPECT_EQ(lr.sprite_entries[0][0].first_pixel, 0) << mode;
        EXPECT_EQ(lr.sprite_entries[1][0].first_pixel, SPRITE_BUFFER_HALF) << mode;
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

TEST_F(Review, CompletingARestoreRebuildsColoursCollisionsAndArmedSprites)
{
    state_mode = STATE_MODE_RESTORING;
    bpl.bplcon0 = 0x1200;
    bpl.fmode = 1;
    // What BPLCON0 and FMODE give the fetch, away from what the restored registers give.
    bpl.fetchmode = 0;
    bpl.current_pattern = nullptr;
    // Restored colours without their host pixels, CLXCON and CLXCON2 without their enable and
    // match bits, two sprites armed but not counted.
    lr.chip_colors.aga_colors[9] = 0x123456;
    lr.chip_colors.host_colors[9] = 0;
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
    EXPECT_EQ(lr.chip_colors.aga_colors[9], 0x123456u);
    EXPECT_EQ(lr.chip_colors.host_colors[9], colour_tables.aga_red_pixels[0x12] | colour_tables.aga_green_pixels[0x34] | colour_tables.aga_blue_pixels[0x56]);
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
    EXPECT_EQ(lr.chip_colors.aga_colors[9], 0u);
    EXPECT_EQ(spr.clx_enable, 0u);
    EXPECT_EQ(spr.armed_sprites, 0u);
}

TEST_F(Review, AmigaSecondsCountFrom1978)
{
    const struct {
        int64_t unix_seconds;
        uint32_t amiga;
    } cases[] = {{252460800, 0}, {252460801, 1}, {252460800 + 86400, 86400}, {1700000000, 1447539200}};
    for (const auto &c : cases)
        EXPECT_EQ(amiga_seconds_from_unix(c.unix_seconds), c.amiga) << c.unix_seconds;
}

TEST_F(Review, FrameEndDrawsEveryNthFrameAndHonoursInhibit)
{
    auto frame = [] {
        do
            run_to_line_end();
        while (beam.vpos != 0);
    };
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
        finished_lines += count_finished_lines(frame);
    EXPECT_EQ(draws(), 3);
    // Skipped frames leave the line records alone.
    EXPECT_EQ(finished_lines, 3 * static_cast<int>(beam.lines_per_frame));
    current_prefs.gfx_framerate = pending_prefs.gfx_framerate = 1;
    drawing.inhibit_frame = 1;
    frame();
    calls.clear();
    for (int i = 0; i < 3; i++)
        frame();
    EXPECT_EQ(draws(), 0);
    drawing.inhibit_frame = 0;
    frame();
    calls.clear();
    frame();
    EXPECT_EQ(draws(), 1);
}

TEST_F(Review, AStateRestoreRequestBecomesAResetAtTheFrameEnd)
{
    state_mode = STATE_MODE_RESTORE_REQUESTED;
    emulator.quit_state = 0;
    gameports.joydat_first_read = 0;
    calls.clear();
    do
        run_to_line_end();
    while (beam.vpos != 0);
    EXPECT_EQ(state_mode, STATE_MODE_RESTORING);
    EXPECT_EQ(emulator.quit_state, 2);
    EXPECT_NE(m68k.special_flags & SPCFLAG_BRK, 0u);
    EXPECT_NE(index_of(names(), "clear_display"), -1);
    EXPECT_EQ(gameports.joydat_first_read, 0) << "the input's frame work did not run";
    state_mode = STATE_MODE_REWIND_REQUESTED;
    emulator.quit_state = 0;
    do
        run_to_line_end();
    while (beam.vpos != 0);
    EXPECT_EQ(state_mode, STATE_MODE_REWINDING);
    state_mode = 0;
    emulator.quit_state = 0;
    drawing.inhibit_frame = 0;
}

TEST_F(Review, AfterAResetRequestFramesAreDrawnAgain)
{
    auto frame = [] {
        do
            run_to_line_end();
        while (beam.vpos != 0);
    };
    request_reset(0);
    frame();
    EXPECT_EQ(emulator.quit_state, 2);
    EXPECT_NE(drawing.inhibit_frame & 2, 0u);
    // The main loop acts on it with a reset.
    emulator.quit_state = 0;
    chipset_reset();
    EXPECT_EQ(drawing.inhibit_frame, 0u);
    frame();
    calls.clear();
    const int finished_lines = count_finished_lines(frame);
    EXPECT_NE(index_of(names(), "lock_display"), -1);
    EXPECT_EQ(finished_lines, static_cast<int>(beam.lines_per_frame));
}

TEST_F(Review, ResetsKeepTheShadowAndTheBusValue)
{
    custom_reg_bank.wput(0xDFF180, 0x0F0F);
    custom_reg_bank.wput(0xDFF1FE, 0x1357);
    const uint16_t bus = reg_space.last_bus_value;
    chipset_reset();
    EXPECT_EQ(custom_shadow_word(0x180), 0x0F0F);
    EXPECT_EQ(custom_shadow_word(0x1FE), 0x1357);
    EXPECT_EQ(reg_space.last_bus_value, bus);
    // The peek shows the bus value for a write-only register and changes nothing.
    reg_space.last_bus_value = 0x8200;
    const uint16_t before = irq_dma.dmacon;
    const uint16_t shadow = custom_shadow_word(0x096);
    EXPECT_EQ(custom_register_peek(0xDFF096), 0x8200);
    EXPECT_EQ(irq_dma.dmacon, before);
    EXPECT_EQ(custom_shadow_word(0x096), shadow) << "a peek stores nothing";
}

TEST_F(Pacing, HostVsyncPacesAndTheLastLineHoldRebases)
{
    current_prefs.gfx_vsync = pending_prefs.gfx_vsync = 1;
    current_prefs.gfx_fullscreen_amiga = pending_prefs.gfx_fullscreen_amiga = 1;
    pacing.frame_deadline = host_clock_now() + 3 * host_timer.timebase_hz;
    const uint32_t deadline = pacing.frame_deadline;
    run_to_frame_end();
    EXPECT_EQ(pacing.frame_deadline, deadline) << "the display's vertical sync paces, the deadline stays";
    current_prefs.gfx_vsync = pending_prefs.gfx_vsync = 0;
    current_prefs.gfx_fullscreen_amiga = pending_prefs.gfx_fullscreen_amiga = 0;
    // The run loops' hold: a deadline more than a second away is re-based to now.
    pacing.frame_deadline = host_clock_now() + 3 * host_timer.timebase_hz;
    last_line_hold();
    EXPECT_LE(static_cast<int32_t>(host_clock_now() - pacing.frame_deadline), static_cast<int32_t>(host_timer.timebase_hz / 10));
    EXPECT_GE(static_cast<int32_t>(host_clock_now() - pacing.frame_deadline), 0);
    // A deadline just ahead holds; one just behind lets time run.
    pacing.frame_deadline = host_clock_now() + host_timer.timebase_hz / 2;
    EXPECT_TRUE(last_line_hold());
    pacing.frame_deadline = host_clock_now() - 10;
    EXPECT_FALSE(last_line_hold());
}

}   // namespace
