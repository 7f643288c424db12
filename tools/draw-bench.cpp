// Drawing speed: paints frames of recorded lines into a 720 x 568 host buffer of 32-bit
// pixels with line doubling, and prints frames per host second for a busy frame (every line a
// six-plane lores playfield with changed data, each line drawn) and for an unchanged frame
// (every line reported as unchanged).
//   draw-bench [--seconds S]   (default 2 s per case)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "drawing.h"
#include "gfxutil.h"
#include "host_drivers.h"
#include "line_handler.h"
#include "linerec.h"
#include "options.h"
#include "prefs.h"

namespace {

double now_seconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// One frame: every display line handed to drawing, then drawn.
void run_frame(bool changed)
{
    begin_drawing_frame();
    for (uint32_t vpos = beam.first_display_line; vpos < beam.lines_per_frame; vpos++)
        set_line_state(vpos * 2, LINE_KIND_DOUBLED, changed ? 1 : 0);
    draw_frame_lines();
}

double frames_per_second(bool changed, double seconds)
{
    int frames = 0;
    double start = now_seconds(), now = start;
    do {
        run_frame(changed);
        frames++;
        now = now_seconds();
    } while (now - start < seconds);
    return frames / (now - start);
}

}   // namespace

int main(int argc, char **argv)
{
    // The machine runs with the host's drivers, as in the kyt program.
    host_install_drivers();
    double seconds = 2.0;
    if (argc == 3 && std::strcmp(argv[1], "--seconds") == 0)
        seconds = std::atof(argv[2]);
    prefs_set_defaults(&current_prefs, 0);
    current_prefs.chipset = 0;
    pending_prefs = current_prefs;
    beam.first_display_line = 27;
    beam.lines_per_frame = 313;

    static std::vector<uint8_t> pixels(static_cast<size_t>(720) * 4 * 568);
    build_colour_tables(8, 8, 8, 16, 8, 0, 0, 0, 0, 0);
    host_display.pixels = pixels.data();
    host_display.row_bytes = 720 * 4;
    host_display.pixel_bytes = 4;
    host_display.width = 720;
    host_display.height = 568;
    host_display.block_lines = 568;
    drawing_setup();

    // Every line: a 320-pixel lores playfield of six planes (extra half-brite) with random
    // data, the window open over the whole line, 32 colours.
    std::mt19937 rng(6);
    // Both halves of the frame tables alike, as every frame start swaps them.
    for (int k = 0; k < 32; k++) {
        uint16_t c = static_cast<uint16_t>(rng() & 0xFFF);
        for (auto &half : line_records.color_snapshot) {
            half[0].ecs_colors[k] = c;
            half[0].host_colors[k] = colour_tables.colour12_pixels[c];
        }
    }
    for (int index = 0; index < SNAPSHOT_LINES; index++) {
        line_playfield_record &r = line_records.line_playfield[index];
        r = {};
        r.plfleft = 0x38;
        r.playfield_end = 0x38 + 160;
        r.playfield_words = 10;
        r.window_first = 0;
        r.window_last = LINE_LORES_PIXELS << 1;
        r.snapshot_index = 0;
        r.bplcon0 = 0x6000;
        r.plane_count = 6;
        line_records.line_draw_ranges[0][index] = line_records.line_draw_ranges[1][index] = {};
        for (int k = 0; k < 6; k++)
            for (int w = 0; w < 10; w++)
                line_records.line_plane_data[index][k][w] = static_cast<uint32_t>(rng());
    }
    line_records.color_changes[0][0].regno = line_records.color_changes[1][0].regno = -1;

    run_frame(true);
    double busy = frames_per_second(true, seconds);
    double unchanged = frames_per_second(false, seconds);
    std::printf("busy six-plane frame: %.1f frames per host second\n", busy);
    std::printf("unchanged frame: %.1f frames per host second\n", unchanged);
    return 0;
}
