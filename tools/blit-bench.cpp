// Benchmark of the blit engine: a large area blit (2048 words x 256 rows, both directions)
// through the minterm's fast routine and through the generic loop, for a few common
// minterms; prints millions of words per host second for each and the ratio.
// "--seconds S" sets the time each measurement runs (default 0.5).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "blitter.h"
#include "log.h"
#include "memory.h"

namespace {

constexpr int WIDTH = 2048, HEIGHT = 256;

// Words per host second of repeated blits through routine.
double words_per_second(blit_routine routine, double seconds)
{
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    long blits = 0;
    double elapsed = 0;
    do {
        blit_info.hblitsize = WIDTH;
        blit_info.vblitsize = HEIGHT;
        // Areas apart by odd multiples of 2 bytes, as bitmaps usually are (not by whole pages).
        blt.bltapt = 0x000000;
        blt.bltbpt = 0x080346;
        blt.bltcpt = 0x100A1C;
        blt.bltdpt = 0x181132;
        if (blt.blit_desc) {
            blt.bltapt += 0x7E000;
            blt.bltbpt += 0x7E000;
            blt.bltcpt += 0x7E000;
            blt.bltdpt += 0x7E000;
        }
        blit_area(routine);
        blits++;
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < seconds);
    return static_cast<double>(blits) * WIDTH * HEIGHT / elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    double seconds = 0.5;
    if (argc == 3 && std::strcmp(argv[1], "--seconds") == 0)
        seconds = std::atof(argv[2]);
    std::vector<uint8_t> ram(0x200000);
    for (size_t i = 0; i < ram.size(); i++)
        ram[i] = static_cast<uint8_t>(i * 37 + (i >> 9));
    mem.chip_ram = ram.data();
    mem.chip_ram_mask = static_cast<uint32_t>(ram.size() - 1);
    log_set_file("/dev/null");
    build_blit_tables();

    const struct {
        uint16_t bltcon0;
        const char *what;
    } cases[] = {
        {0x09F0, "copy A-D (0xF0)"},
        {0x4FCA, "cookie cut ABCD, A shift 4 (0xCA)"},
        {0x0100, "clear D (0x00)"},
        {0x0DFC, "A or B (0xFC)"},
        {0x0B4A, "A, C and held B (0x4A)"},
    };
    std::printf("blit engine, %d words x %d rows per blit, million words per second\n", WIDTH, HEIGHT);
    for (int desc = 0; desc < 2; desc++) {
        for (const auto &c : cases) {
            blt.bltcon0 = c.bltcon0;
            blt.bltcon1 = static_cast<uint16_t>(0x2000 | (desc ? 2 : 0));
            blit_info = blit_params{};
            blit_info.afwm = 0x0FFF;
            blit_info.alwm = 0xFFF0;
            blt.blitter_state = 3;
            blit_setup(3);
            double fast = words_per_second(blit_area_routine(), seconds);
            double generic = words_per_second(blit_generic, seconds);
            std::printf("%-36s %-10s fast %8.1f  generic %8.1f  x%.2f\n", c.what, desc ? "descending" : "ascending",
                        fast / 1e6, generic / 1e6, fast / generic);
        }
    }
    blt.blitter_state = 0;
    log_set_file(nullptr);
    return 0;
}
