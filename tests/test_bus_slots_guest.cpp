// The chip bus's DMA slots and colour clocks against guest ROMs of our own, on the machines
// with the chip bus (the 68020 on it with the cycle-exact blitter, the cycle-exact 68000 with
// either blitter), the speed shortcuts on and off:
// - every slot has one user: over frames with bitplanes, eight sprites, the copper, audio, a
//   blit and the CPU no slot is marked twice, and on the 68000 a loop of chip RAM reads over
//   the sprite lines is slower with sprite DMA on, the CPU leaving the sprites their slots;
// - a copper write whose effect depends on the fetch's position (FMODE on AGA, BPL1DAT on ECS)
//   finds the fetch at its own position, however the bus's colour clocks passed before it: the
//   frame and the plane pointers are those of the run without the shortcuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "bitplanes.h"
#include "chipset.h"
#include "byteorder.h"
#include "chipbus.h"
#include "custom.h"
#include "guest_machine.h"
#include "linerec.h"
#include "main.h"
#include "memory.h"
#include "options.h"
#include "pacing.h"
#include "rom_maker.h"
#include "shortcuts.h"
#include "support.h"

namespace {

constexpr int FRAME_WIDTH = 720, FRAME_HEIGHT = 300;

constexpr int chip_bus_machines[] = {GUEST_020_CE, GUEST_CE, GUEST_CE_TIMED_BLIT};

constexpr struct {
    bool off;
    const char *what;
} shortcut_settings[] = {{false, "shortcuts on"}, {true, "shortcuts off"}};

// Runs the named guest on machine m (a guest_machine_kind) in warp, the speed shortcuts off
// when asked, every frame drawn into pixels (FRAME_WIDTH x FRAME_HEIGHT) when given, with
// guest_report as set (it asks for the quit); more changes the preferences further.
void run_guest(const char *name, int m, bool shortcuts_off, std::vector<uint32_t> *pixels,
               const std::function<void(prefs_record &)> &more = nullptr)
{
    TempDir dir;
    static prefs_record defaults;
    static std::vector<uint32_t> *target;
    target = pixels;
    if (pixels != nullptr)
        pixels->assign(static_cast<size_t>(FRAME_WIDTH) * FRAME_HEIGHT, 0xA5A5A5A5u);
    prefs_set_defaults(&defaults, 0);
    pacing.warp_mode = 1;
    set_speed_shortcuts_off(shortcuts_off);
    bool ran = run_guest_machine(
        name, dir.file("kick.rom"), defaults,
        [m, &more](prefs_record &p) {
            p.cpu_speed = -1;
            p.gfx_framerate = 1;
            guest_machine_prefs(p, m);
            if (more)
                more(p);
        },
        [](int) {
            if (target != nullptr)
                draw_into_test_frame(target->data(), FRAME_WIDTH, FRAME_HEIGHT);
        });
    set_speed_shortcuts_off(false);
    pacing.warp_mode = 0;
    if (pixels != nullptr)
        release_test_frame();
    guest_report = nullptr;
    EXPECT_TRUE(ran) << name;
    EXPECT_EQ(emulator.quit_state, 1);
}

uint16_t chip_word(uint32_t addr) { return get_be16(mem.chip_ram + addr); }

// Colour clocks from one VHPOSR value to a later one on a PAL line of 227.
int32_t distance(uint32_t from, uint32_t to)
{
    uint32_t lines = ((to >> 8) - (from >> 8)) & 0xFF;
    return static_cast<int32_t>(lines * 227 + (to & 0xFF)) - static_cast<int32_t>(from & 0xFF);
}

TEST(BusSlotsGuest, EveryDmaSlotHasOneUser)
{
    LogCapture log;
    for (int m : chip_bus_machines) {
        SCOPED_TRACE(guest_machine_name(m));
        for (const auto &s : shortcut_settings) {
            SCOPED_TRACE(s.what);
            // From the second report on (the display, the sprites and the audio running), over
            // six frames, three with sprite DMA and three without.
            static int reports;
            static uint32_t marks_from, marks_to;
            static std::array<uint16_t, 4> beam;
            reports = 0;
            marks_from = marks_to = 0;
            guest_report = [](cpu_regs *) {
                if (++reports == 2)
                    marks_from = chip_bus.double_marks;
                if (reports == 8) {
                    marks_to = chip_bus.double_marks;
                    for (int i = 0; i < 4; i++)
                        beam[i] = chip_word(0x110 + 2 * i);
                    request_quit();
                }
            };
            run_guest("slot_users", m, s.off, nullptr, [](prefs_record &p) { p.sound_output = 1; });
            ASSERT_EQ(reports, 8) << log.text();
            EXPECT_EQ(marks_to - marks_from, 0u) << "slots marked by two users";
            const int32_t on = distance(beam[0], beam[1]), off = distance(beam[2], beam[3]);
            EXPECT_EQ(beam[0] >> 8, 0x41) << std::hex << beam[0];
            EXPECT_EQ(beam[2] >> 8, 0x41) << std::hex << beam[2];
            // The 16 sprite slots of each line are the sprites', not the CPU's: the 68000's
            // reads wait for them. (The 68020's instruction times take in its bus waits.)
            if (m != GUEST_020_CE) {
                EXPECT_GT(on, off) << "the loop with sprite DMA on: " << std::hex << beam[0] << "-" << beam[1]
                                   << ", off: " << beam[2] << "-" << beam[3];
            }
        }
    }
}

// What a run of midline_fetch_writes shows at its fourth report: the frame drawn and the
// plane pointers after the display's last line.
struct fetch_outcome {
    std::vector<uint32_t> pixels;
    std::array<uint32_t, 5> pointers{};
};

fetch_outcome run_midline_writes(int m, bool shortcuts_off, uint32_t chipset)
{
    fetch_outcome out;
    static int reports;
    static std::array<uint32_t, 5> *pointers;
    reports = 0;
    pointers = &out.pointers;
    guest_report = [](cpu_regs *) {
        if (++reports < 4)
            return;
        for (int k = 0; k < 5; k++)
            (*pointers)[k] = bpl.bplpt[k];
        request_quit();
    };
    run_guest("midline_fetch_writes", m, shortcuts_off, &out.pixels,
              [chipset](prefs_record &p) { p.chipset = chipset; });
    EXPECT_EQ(reports, 4);
    return out;
}

// The copper's FMODE 1 -> 0 in the middle of a fetched line (AGA), its BPL1DAT write in the
// middle of another (ECS and AGA), while the CPU's internal time passes the bus's colour
// clocks in long quiet stretches: the fetch is at the write's own position, as it is when every
// colour clock is stepped.
TEST(BusSlotsGuest, CopperWritesMidLineFindTheFetchAtTheirPosition)
{
    LogCapture log;
    const struct {
        const char *what;
        uint32_t chipset;
    } chipsets[] = {
        {"ECS (BPL1DAT)", CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE},
        {"AGA (FMODE and BPL1DAT)", CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE | CHIPSET_AGA},
    };
    for (const auto &c : chipsets) {
        SCOPED_TRACE(c.what);
        for (int m : chip_bus_machines) {
            SCOPED_TRACE(guest_machine_name(m));
            const fetch_outcome on = run_midline_writes(m, false, c.chipset);
            const fetch_outcome off = run_midline_writes(m, true, c.chipset);
            for (int k = 0; k < 5; k++)
                EXPECT_EQ(on.pointers[k], off.pointers[k]) << "BPL" << k + 1 << "PT";
            size_t differ = 0;
            for (size_t i = 0; i < on.pixels.size(); i++)
                differ += on.pixels[i] != off.pixels[i];
            EXPECT_EQ(differ, 0u) << "pixels unlike those of the run with the shortcuts off";
        }
    }
}

// The copper's BPL1DAT on lines that fetch no plane starts the playfield at eight colour
// clocks two apart, so that the fetch ends at every phase of the shifter's 16-pixel groups:
// each line's playfield ends at the same colour clock and with the same words whoever brought
// the fetch up to its end, the pixels still pending there counted before the end, not among
// those the flush adds.
struct playfield_extent {
    int32_t plfleft, playfield_end, playfield_words;
    bool operator==(const playfield_extent &) const = default;
};

std::vector<playfield_extent> bpl1dat_playfields(int m, bool shortcuts_off)
{
    static int reports;
    static std::vector<playfield_extent> *out;
    std::vector<playfield_extent> extents;
    reports = 0;
    out = &extents;
    guest_report = [](cpu_regs *) {
        if (reports >= 3 || ++reports < 3)
            return;
        // The records of the frame's lines: those the copper gave a playfield.
        for (int i = 0; i < LINE_RECORD_LINES - 1; i++) {
            const line_playfield_record &r = line_records.line_playfield[i];
            if (r.plfleft != -1)
                out->push_back({r.plfleft, r.playfield_end, r.playfield_words});
        }
        request_quit();
    };
    run_guest("bpl1dat_playfield_end", m, shortcuts_off, nullptr);
    EXPECT_EQ(reports, 3);
    return extents;
}

TEST(BusSlotsGuest, APlayfieldStartedByBpl1datEndsAtItsFetchEndInEveryPixelPhase)
{
    LogCapture log;
    for (int m : chip_bus_machines) {
        SCOPED_TRACE(guest_machine_name(m));
        const std::vector<playfield_extent> on = bpl1dat_playfields(m, false);
        const std::vector<playfield_extent> off = bpl1dat_playfields(m, true);
        ASSERT_EQ(on.size(), 8u);
        ASSERT_EQ(off.size(), 8u);
        for (size_t i = 0; i < on.size(); i++) {
            SCOPED_TRACE(testing::Message() << "line 0x" << std::hex << 0x60 + i);
            EXPECT_EQ(on[i].plfleft, off[i].plfleft);
            EXPECT_EQ(on[i].playfield_end, off[i].playfield_end);
            EXPECT_EQ(on[i].playfield_words, off[i].playfield_words);
        }
    }
}

}   // namespace
