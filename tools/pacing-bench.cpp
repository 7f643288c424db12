// Real-time pacing and speed of the whole machine: boots a looping guest ROM of our own (it
// counts its vertical-blank interrupts and calls a report trap in a loop) and prints, per
// configuration, the emulated frames per host second, the share of one host core the run
// used, the guest loop's passes per second and the emulated colour clocks.
//   default, ntsc   the default configuration (cpu_speed=real), PAL and NTSC: paced runs
//   max             cpu_speed=max
//   display, display-nobulk
//                   a static six-plane lores display in warp mode (frames as fast as the
//                   host runs them), with the speed shortcuts and without them (the bulk
//                   fetch among them)
//   display-ceblit, display-020-ce, display-ce
//                   the same display with the blitter kept busy by a stream of copies and
//                   clears (the picture stays static), with the cycle-exact blitter; beside
//                   it the 68020 on the cycle-exact chip bus (every chip RAM access waits for
//                   its slot), and the whole cycle-exact machine: the cycle-exact 68000 on the
//                   chip bus
//   ce-nodma        the cycle-exact 68000 on the chip bus with every DMA channel off, running
//                   a block of ordinary instructions over chip RAM, in warp mode
//
//   pacing-bench [--seconds S | --frames N] [--only NAME] [--still]
// --seconds runs each configuration for S host seconds (default 10); --frames for N emulated
// frames. --only runs the named configuration alone. --still runs the blitting configurations
// on the static display without blits (the display's and the bus's cost alone). Under callgrind the statistics are
// zeroed when the measured frames begin and dumped when they end, so that the dump
// ("measured frames", the out file with the suffix .1) holds exactly those frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(what)
#endif

#include "bitplanes.h"
#include "shortcuts.h"
#include "byteorder.h"
#include "custom.h"
#include "line_handler.h"
#include "events.h"
#include "guest_machine.h"
#include "host_drivers.h"
#include "log.h"
#include "main.h"
#include "memory.h"
#include "options.h"

namespace {

// Clock units of one colour clock.

double now_seconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

double cpu_seconds()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// How long each configuration runs: host seconds, or emulated frames when frames is non-zero.
struct run_length {
    double seconds;
    uint32_t frames;
};

struct figures {
    double seconds;
    double frames;
    double cpu;
    double passes;
    double colour_clocks;
};

// What the bench changes in the machine's preferences.
struct machine_kind {
    int cpu_speed;
    bool ntsc;
    // A guest_machine_kind: 1 the cycle-exact blitter; 2 also the 68020 with the cycle-exact
    // chip bus; 3 the cycle-exact 68000 instead.
    int cycle_exact;
};

bool measure(const char *what, const char *rom_name, const run_length &length, const machine_kind &kind,
             figures *out)
{
    prefs_record defaults;
    prefs_set_defaults(&defaults, 0);
    bool seen = false, started = false, done = false;
    double start = 0, cpu_start = 0;
    uint32_t first_count = 0, last_count = 0, last_clock = 0;
    uint64_t passes = 0, units = 0;
    guest_report = [&](cpu_regs *) {
        if (done)
            return;
        uint32_t count = get_be32(mem.chip_ram + 0x100);
        if (!started) {
            // The measurement starts at the first pass after a vertical blank, as it ends, so
            // that it spans whole frames as nearly as the passes allow.
            if (!seen || count == first_count) {
                seen = true;
                first_count = count;
                return;
            }
            started = true;
            CALLGRIND_ZERO_STATS;
            start = now_seconds();
            cpu_start = cpu_seconds();
            first_count = last_count = count;
            last_clock = cycle_clock;
            return;
        }
        passes++;
        // The clock's wrapping distance since the last pass: passes come many times a frame.
        units += cycle_clock - last_clock;
        last_clock = cycle_clock;
        if (length.frames != 0) {
            if (count - first_count < length.frames)
                return;
        } else {
            // The host clock is read at the first pass of each frame, so the check costs the
            // loop nothing and the measurement ends, as it starts, just after a vertical blank.
            if (count == last_count)
                return;
            last_count = count;
            if (now_seconds() - start < length.seconds)
                return;
        }
        CALLGRIND_DUMP_STATS_AT("measured frames");
        double t = now_seconds();
        *out = {t - start, static_cast<double>(count - first_count), cpu_seconds() - cpu_start,
                static_cast<double>(passes), static_cast<double>(units) / COLOUR_CLOCK_UNITS};
        done = true;
        request_quit();
    };
    char rom[] = "/tmp/orvo-pacing-XXXXXX";
    int fd = mkstemp(rom);
    if (fd < 0)
        return false;
    close(fd);
    bool ran = run_guest_machine(rom_name, rom, defaults, [&](prefs_record &p) {
        p.cpu_speed = kind.cpu_speed;
        p.ntsc = kind.ntsc;
        guest_machine_prefs(p, kind.cycle_exact);
    });
    unlink(rom);
    if (!ran || !done) {
        std::fprintf(stderr, "pacing-bench: %s: the guest ROM did not run\n", what);
        return false;
    }
    return true;
}

struct configuration {
    const char *name;
    const char *what;
    const char *rom;
    machine_kind kind;
    bool warp, shortcuts_off;
};

const configuration configurations[] = {
    {"default", "default configuration (cpu_speed=real)", "chipset_vblank", {0, false, 0}, false, false},
    {"ntsc", "default configuration, NTSC", "chipset_vblank", {0, true, 0}, false, false},
    {"max", "cpu_speed=max", "chipset_vblank", {-1, false, 0}, false, false},
    {"display", "six-plane lores display, warp", "display_static", {-1, false, 0}, true, false},
    {"display-nobulk", "six-plane lores display without the speed shortcuts, warp", "display_static", {-1, false, 0},
     true, true},
    {"display-ceblit", "six-plane lores display, blits, cycle-exact blitter, warp", "display_blits",
     {-1, false, 1}, true, false},
    {"display-020-ce",
     "six-plane lores display, blits, 68020 on the cycle-exact chip bus with the cycle-exact blitter, warp",
     "display_blits", {-1, false, 2}, true, false},
    {"display-ce",
     "six-plane lores display, blits, cycle-exact 68000 on the chip bus with the cycle-exact blitter, warp",
     "display_blits", {-1, false, 3}, true, false},
    {"ce-nodma", "cycle-exact 68000 on the chip bus without DMA, warp", "cpu_no_dma", {-1, false, 3}, true,
     false},
};

int usage()
{
    std::fprintf(stderr, "usage: pacing-bench [--seconds S | --frames N] [--only NAME] [--still]\nconfigurations:");
    for (const auto &c : configurations)
        std::fprintf(stderr, " %s", c.name);
    std::fprintf(stderr, "\n");
    return 2;
}

}   // namespace

int main(int argc, char **argv)
{
    // The machine runs with the host's drivers, as in the kyt program.
    host_install_drivers();
    run_length length = {10, 0};
    const char *only = nullptr;
    bool still = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            length.seconds = std::atof(argv[++i]);
            if (!(length.seconds > 0)) {
                std::fprintf(stderr, "pacing-bench: --seconds wants a positive number\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            long n = std::atol(argv[++i]);
            if (n <= 0 || n > 100000000) {
                std::fprintf(stderr, "pacing-bench: --frames wants a number of frames from 1 to 100000000\n");
                return 2;
            }
            length.frames = static_cast<uint32_t>(n);
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--still") == 0) {
            still = true;
        } else {
            return usage();
        }
    }
    bool found = only == nullptr;
    for (const auto &c : configurations)
        found = found || std::strcmp(c.name, only) == 0;
    if (!found) {
        std::fprintf(stderr, "pacing-bench: no configuration %s\n", only);
        return usage();
    }
    // The machine's log (reset and mode lines) is not part of the figures.
    log_file = std::fopen("/dev/null", "w");

    for (const auto &c : configurations) {
        if (only != nullptr && std::strcmp(c.name, only) != 0)
            continue;
        figures f;
        set_speed_shortcuts_off(c.shortcuts_off);
        pacing.warp_mode = c.warp;
        const bool blits = std::strcmp(c.rom, "display_blits") == 0;
        std::string what = c.what;
        if (still && blits)
            what.replace(what.find(", blits"), 7, ", no blits");
        if (!measure(what.c_str(), still && blits ? "display_static" : c.rom, length, c.kind, &f))
            return 1;
        double rate = f.frames / f.seconds;
        double nominal = c.kind.ntsc ? 60.0 : 50.0;
        std::printf("pacing-bench: %s [%s]: %.0f frames in %.2f s: %.2f frames per second (%+.2f%% from %.0f), "
                    "%.2f of one core, %.0f guest loop passes per second, %.0f colour clocks (%.0f a frame)\n",
                    what.c_str(), c.name, f.frames, f.seconds, rate, (rate / nominal - 1) * 100, nominal,
                    f.cpu / f.seconds, f.passes / f.seconds, f.colour_clocks,
                    f.frames > 0 ? f.colour_clocks / f.frames : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
