// The whole chipset (mask 7) after a reset, with the host display's lock, clear and unlock
// recorded in order as calls, and the register writes and component states the tests of
// the register dispatch and reads, the line and frame ends, pacing, interrupts, DMA control,
// the reset, the blitter's slowdown and the chip bus's lines share.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "audio.h"
#include "blitter.h"
#include "chipset_fixture.h"
#include "copper.h"
#include "custom.h"
#include "drawing.h"
#include "events.h"
#include "linerec.h"
#include "serial.h"
#include "sprites.h"

class ChipsetCalls : public ChipsetMachine {
protected:
    int (*saved_lock)(host_display_record *) = nullptr;
    void (*saved_clear)(host_display_record *) = nullptr;
    void (*saved_unlock)(host_display_record *) = nullptr;
    void SetUp() override
    {
        ChipsetMachine::SetUp();
        current_prefs.chipset = pending_prefs.chipset = 7;
        // The blitter's registers and the once-only BLTPRI warning as a fresh program has
        // them: a reset keeps them, and other fixtures' tests run before may have set them.
        blt = {};
        blit_info = {};
        reg_space.blitpri_warned = 0;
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

    // The calls the host display callbacks report, as "name" or "name a" or "name a b".
    static inline std::vector<std::string> calls;
    // Called with each reported call's name before it is recorded, where a test looks at the
    // state of the real components at that moment.
    static inline void (*call_probe)(const std::string &name) = nullptr;
    static void record_call(const char *name, int a, int b)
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
    static inline const std::set<std::string> catch_ups = {"sprite_dma_to_hpos", "record_sprite_entries"};
    static std::string joined(bool without_catch_ups = true)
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
    static std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const auto &c : calls)
            out.push_back(c.substr(0, c.find(' ')));
        return out;
    }
    static int index_of(const std::vector<std::string> &v, const std::string &name, int from = 0)
    {
        for (size_t i = static_cast<size_t>(from); i < v.size(); i++)
            if (v[i] == name)
                return static_cast<int>(i);
        return -1;
    }
    // Expects the named calls among the recorded ones, in this order (others may come between).
    static void expect_in_order(std::initializer_list<const char *> order)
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
    // The copper restarted from the second list and running.
    static void start_copper()
    {
        irq_dma.dmacon = DMAF_COPEN | DMAF_DMAEN;
        custom_reg_bank.wput(0xDFF08A, 0);
        ASSERT_EQ(cop_state.state, COP_ready);
        ASSERT_EQ(cop_state.pending_jump, 2);
        ASSERT_EQ(cop_state.copper_active, 1u);
    }
    // The serial port sends a word per line and has sent every word it was given.
    static void serial_idle()
    {
        custom_reg_bank.wput(0xDFF032, 0);
        serial_hsync();
        serial_hsync();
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
    // The blitter idle with every register 0.
    static void clear_blitter()
    {
        blitter_reset();
        blt.bltcon0 = blt.bltcon1 = 0;
        blt.bltapt = blt.bltbpt = blt.bltcpt = blt.bltdpt = 0;
        blit_info = {};
    }
    // Sprites, collisions and colours away from 0x1234 and from their reset values.
    static void stir_sprites_and_colours()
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
            line_records.chip_colors.aga_colors[c] = 0x010101;
    }
    // The audio channels' registers and state as a write can change them, channel by channel:
    // location, length, period, volume, data latch, state, event time, sample, output mask.
    static std::vector<int64_t> audio_snapshot()
    {
        std::vector<int64_t> out;
        for (const paula_channel &c : paula.audio_channel)
            out.insert(out.end(), {c.location, c.length, c.period, c.volume, c.data_latch, c.state, c.event_time,
                                   c.sample, c.output_mask});
        return out;
    }
    static void at_hpos(int h) { event_table[EV_HSYNC].previous = cycle_clock - static_cast<uint32_t>(h) * 512; }
    // Runs event time up to the next line end (the handler runs) and nothing further.
    static void run_to_line_end()
    {
        advance_event_clock(event_table[EV_HSYNC].due - cycle_clock);
    }
    // Runs line by line to the start of the next frame.
    static void run_to_frame_end()
    {
        do
            run_to_line_end();
        while (beam.vpos != 0);
    }
};
