// A guest ROM of our own booted in the whole machine draws into a host frame buffer the test
// owns: a copper change of COLOR00 in the middle of a line shows from the pixel of its colour
// clock on, at the same colour clock in every frame, on the default machine and on the 68020
// with the cycle-exact chip bus and blitter.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "byteorder.h"
#include "drawing.h"
#include "gfxutil.h"
#include "guest_boot.h"
#include "guest_machine.h"
#include "line_handler.h"
#include "linerec.h"
#include "main.h"
#include "memory.h"
#include "options.h"
#include "rom_maker.h"
#include "support.h"

namespace {

// cpu_type for the cycle-exact chip bus (0: the 68000, 2: the 68020), -1 for the default machine.
void copper_split_case(int cycle_exact_cpu);

TEST(DrawingGuest, ACopperColourChangeMidLineShowsAtItsPixel)
{
    for (int cpu : {-1, 2, 0}) {
        SCOPED_TRACE(cpu < 0 ? "default machine" : cpu == 2 ? "68020 on the cycle-exact chip bus"
                                                            : "cycle-exact 68000 on the chip bus");
        copper_split_case(cpu);
    }
}

void copper_split_case(int cycle_exact_cpu)
{
    constexpr int width = 720, height = 300;
    static std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
    std::fill(frame.begin(), frame.end(), 0xA5A5A5A5u);
    LogCapture log;
    TempDir dir;
    static prefs_record defaults;
    std::memset(static_cast<void *>(&defaults), 0, sizeof defaults);
    // The colour clock the chipset recorded for the red COLOR00 write.
    static int recorded_hpos;
    // Every colour clock recorded for it over the frames: one, as the picture is stable.
    static std::set<int> recorded;
    // The run's model as the machine had it.
    static int ran_cycle_exact_cpu;
    recorded_hpos = -1;
    recorded.clear();
    guest_report = [](cpu_regs *) {
        ran_cycle_exact_cpu = current_prefs.cpu_cycle_exact && current_prefs.blitter_cycle_exact
                                  ? current_prefs.cpu_type
                                  : -1;
        const color_change_entry *changes = line_records.color_changes[line_records.change_set_index];
        for (int i = 0; i < line_records.max_color_change && changes[i].regno != -1; i++) {
            const color_change_entry &e = changes[i];
            if (e.regno == 0 && e.value == 0xF00 && e.hpos > 3) {
                recorded_hpos = e.hpos;
                recorded.insert(e.hpos);
            }
        }
        if (get_be32(mem.chip_ram + 0x100) >= 4)
            request_quit();
    };
    bool ran = run_guest_machine(
        "copper_colour_split", dir.file("kick.rom"), defaults,
        [cycle_exact_cpu](prefs_record &p) {
            if (cycle_exact_cpu >= 0) {
                p.cpu_type = cycle_exact_cpu;
                p.cpu_cycle_exact = p.blitter_cycle_exact = 1;
            }
            p.chipset = 1;
            p.gfx_framerate = 1;
            p.cpu_24bit_addressing = 1;
            p.gfx_vsync = 1;
            p.gfx_fullscreen_amiga = 1;
            p.gfx_linemode = 0;
        },
        [](int) { draw_into_test_frame(frame.data(), width, height); });
    release_test_frame();
    ASSERT_TRUE(ran);
    const int row = 0x40 - static_cast<int>(beam.first_display_line);
    auto at = [&](int x, int y) { return frame[static_cast<size_t>(y) * width + x]; };
    ASSERT_NE(at(0, row), 0xA5A5A5A5u) << "the frames were drawn into the buffer";

    const uint32_t blue = colour_tables.colour12_pixels[0x00F], red = colour_tables.colour12_pixels[0xF00];
    for (int x = 0; x < width; x++) {
        EXPECT_EQ(at(x, row - 1), blue) << "the line above, x " << x;
        EXPECT_EQ(at(x, row + 1), red) << "the line below, x " << x;
    }
    int boundary = 0;
    while (boundary < width && at(boundary, row) == blue)
        boundary++;
    for (int x = boundary; x < width; x++)
        ASSERT_EQ(at(x, row), red) << x;
    // The copper's MOVE lands a few colour clocks after its WAIT for 0x60 ends; the picture
    // changes at that colour clock's line pixel (hpos * 2 - 64) * 2, shown from line pixel 104.
    EXPECT_GE(recorded_hpos, 0x60);
    EXPECT_LE(recorded_hpos, 0x66);
    EXPECT_EQ(boundary, (recorded_hpos * 2 - 64) * 2 - 104);
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_EQ(ran_cycle_exact_cpu, cycle_exact_cpu);
}

}   // namespace
