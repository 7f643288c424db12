// Real-time pacing of the whole machine: boots a looping guest ROM of our own (it counts its
// vertical-blank interrupts and calls a report trap in a loop) and prints, per configuration,
// the emulated frames per host second, the share of one host core the run used, and the
// guest loop's passes per second. The last five runs show a static six-plane lores display in
// warp mode (frames as fast as the host runs them): with the bitplane fetch's bulk shortcut and
// without it, with the cycle-exact blitter, and with the 68020 on the cycle-exact chip bus
// (every chip RAM access waits for its slot) beside the cycle-exact blitter, and the whole
// cycle-exact machine: the cycle-exact 68000 on the chip bus with the cycle-exact blitter.
//   pacing-bench [--seconds S]   (default 10 s per configuration)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "bitplanes.h"
#include "byteorder.h"
#include "custom_beam.h"
#include "guest_machine.h"
#include "host_drivers.h"
#include "log.h"
#include "main.h"
#include "memory.h"
#include "options.h"

namespace {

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

struct figures {
    double seconds;
    double frames;
    double cpu;
    double passes;
};

bool measure(const char *what, const char *rom_name, double seconds, int cpu_speed, int cycle_exact, figures *out)
{
    prefs_record defaults;
    prefs_set_defaults(&defaults, 0);
    bool started = false, done = false;
    double start = 0, cpu_start = 0;
    uint32_t first_count = 0;
    uint64_t passes = 0;
    guest_report = [&](cpu_regs *) {
        if (done)
            return;
        uint32_t count = get_be32(mem.chip_ram + 0x100);
        if (!started) {
            started = true;
            start = now_seconds();
            cpu_start = cpu_seconds();
            first_count = count;
            return;
        }
        passes++;
        // The clock is read every 256 passes, so the check costs the loop nothing.
        if ((passes & 255) != 0)
            return;
        double t = now_seconds();
        if (t - start >= seconds) {
            *out = {t - start, static_cast<double>(count - first_count), cpu_seconds() - cpu_start,
                    static_cast<double>(passes)};
            done = true;
            request_quit();
        }
    };
    char rom[] = "/tmp/orvo-pacing-XXXXXX";
    int fd = mkstemp(rom);
    if (fd < 0)
        return false;
    close(fd);
    bool ran = run_guest_machine(rom_name, rom, defaults,
                                 [&](prefs_record &p) {
                                     p.cpu_speed = cpu_speed;
                                     // 1: the cycle-exact blitter; 2: also the 68020 with the
                                     // cycle-exact chip bus; 3: the cycle-exact 68000 instead.
                                     p.blitter_cycle_exact = cycle_exact >= 1;
                                     if (cycle_exact >= 2) {
                                         p.cpu_type = cycle_exact == 2 ? 2 : 0;
                                         p.cpu_cycle_exact = 1;
                                     }
                                 });
    unlink(rom);
    if (!ran || !done) {
        std::fprintf(stderr, "pacing-bench: %s: the guest ROM did not run\n", what);
        return false;
    }
    return true;
}

}   // namespace

int main(int argc, char **argv)
{
    // The machine runs with the host's drivers, as in the kyt program.
    host_install_drivers();
    double seconds = 10;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: pacing-bench [--seconds S]\n");
            return 2;
        }
    }
    if (!(seconds > 0)) {
        std::fprintf(stderr, "pacing-bench: --seconds wants a positive number\n");
        return 2;
    }
    // The machine's log (reset and mode lines) is not part of the figures.
    log_file = std::fopen("/dev/null", "w");

    const struct {
        const char *what;
        const char *rom;
        int cpu_speed;
        bool warp, shortcuts_off;
        int cycle_exact;
    } runs[] = {{"default configuration (cpu_speed=real)", "chipset_vblank", 0, false, false, 0},
                {"cpu_speed=max", "chipset_vblank", -1, false, false, 0},
                {"six-plane lores display, warp", "display_static", -1, true, false, 0},
                {"six-plane lores display without the bulk fetch, warp", "display_static", -1, true, true, 0},
                {"six-plane lores display, cycle-exact blitter, warp", "display_static", -1, true, false, 1},
                {"six-plane lores display, 68020 on the cycle-exact chip bus with the cycle-exact blitter, warp",
                 "display_static", -1, true, false, 2},
                {"six-plane lores display, cycle-exact 68000 on the chip bus with the cycle-exact blitter, warp",
                 "display_static", -1, true, false, 3}};
    for (const auto &r : runs) {
        figures f;
        set_bitplane_shortcuts_off(r.shortcuts_off);
        pacing.warp_mode = r.warp;
        if (!measure(r.what, r.rom, seconds, r.cpu_speed, r.cycle_exact, &f))
            return 1;
        std::printf("pacing-bench: %s: %.0f frames in %.2f s: %.2f frames per second (%+.2f%% from 50), "
                    "%.2f of one core, %.0f guest loop passes per second\n",
                    r.what, f.frames, f.seconds, f.frames / f.seconds, (f.frames / f.seconds / 50.0 - 1) * 100,
                    f.cpu / f.seconds, f.passes / f.seconds);
    }
    return 0;
}
