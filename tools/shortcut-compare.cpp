// The long comparison of the speed shortcuts: runs seeded random guest programs of our own
// (script_compare.h) on each of the eight machines with the shortcuts on and off and compares
// them at every report (the drawn frame, chip RAM, the blitter's registers and state, the
// beam, the CPU's registers, the collision bits). The wide generator's programs choose their
// chipset (OCS, ECS, AGA), video standard and chip RAM by seed; --classic runs the first
// generator's (ECS Agnus, PAL, 512 KB) instead. Prints a line for each seed it ran, the first difference it finds (seed, machine,
// report, what differs, and where chip RAM and the frame differ), every stuck blit, hang or
// guest fault, then a summary with the counts and the time.
//
//   shortcut-compare [--seeds FIRST-LAST | --seed N] [--machines LIST] [--jobs N] [--steps N]
//                    [--frames LIMIT] [--all] [--same] [--classic]
// --machines takes numbers or names (0 default, 1 ceblit, 2 020-ce, 3 ce, 4 ce-timedblit,
// 5 fast, 6 020, 7 040), comma-separated; default all eight. --jobs runs seeds in that many processes (the machine
// is global state, so each seed runs in a process of its own). --steps sets the program
// length (default 100), --frames the frame limit of a run (default 400: a run that reaches it
// is reported as a hang). --all goes on after the first difference and reports every one.
// --same compares two runs with the shortcuts on instead (that the runs repeat). --picture
// FILE writes the frame drawn by the middle report of the first seed on the first machine as a
// PPM picture. --list prints the first seed's script (the step numbers are the reports').
// --classic: the first generator's programs. --minimise MACHINE makes as many of the first
// seed's steps nothing as keep the difference on that machine, and prints the steps left.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "guest_machine.h"
#include "log.h"
#include "script_compare.h"

namespace {

struct options {
    uint32_t first = 1, last = 1;
    std::vector<int> machines;
    int jobs = 1;
    int steps = 100;
    uint32_t frames = 400;
    bool all = false, same = false;
    const char *picture = nullptr;
    bool list = false;
    script_kind kind = SCRIPT_WIDE;
    int minimise = -1;
};

// Writes the frame of the run's last report as a PPM picture.
void write_picture(const char *path, const script_run &run)
{
    FILE *f = std::fopen(path, "wb");
    if (f == nullptr)
        return;
    std::fprintf(f, "P6\n%d %d\n255\n", SCRIPT_FRAME_WIDTH, SCRIPT_FRAME_HEIGHT);
    for (uint32_t p : run.frame_at_capture) {
        uint8_t rgb[3] = {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

// A child's host time limit for one seed: far beyond any run that advances its frames.
constexpr unsigned SEED_SECONDS = 300;

// Runs one seed on every machine asked for; writes lines to out:
//   ok M on-seconds off-seconds frames reports
//   diff M text        the first report at which the runs differ
//   detail M text      where chip RAM and the frame differ at that report
//   note M text        a stuck blit, a hang or a guest fault (in either run)
void run_seed(const options &o, uint32_t seed, FILE *out)
{
    script_program program = make_script_program(seed, o.steps, o.kind);
    if (program.rom.empty()) {
        std::fprintf(out, "note - the script_runner image is missing\n");
        return;
    }
    std::fprintf(out, "setup %s\n", describe_script_machine(program).c_str());
    if (o.picture != nullptr) {
        script_run probe = run_script(program, o.machines[0], false, o.frames);
        script_run r = run_script(program, o.machines[0], false, o.frames,
                                  static_cast<int>(probe.reports.size()) / 2);
        write_picture(o.picture, r);
        std::fprintf(out, "ok %s %.3f 0 %u %zu\n", guest_machine_name(o.machines[0]), r.seconds, r.frames,
                     r.reports.size());
        return;
    }
    for (int m : o.machines) {
        const char *name = guest_machine_name(m);
        script_run on = run_script(program, m, false, o.frames);
        script_run off = run_script(program, m, !o.same, o.frames);
        for (const script_run *r : {&on, &off}) {
            const char *which = r == &on ? "on" : o.same ? "on (again)" : "off";
            if (r->stuck_report >= 0)
                std::fprintf(out, "note %s shortcuts %s: a blit still busy after the long wait for its end, "
                                  "at report %d\n", name, which, r->stuck_report);
            if (r->hang) {
                std::fprintf(out, "note %s shortcuts %s: hang (no end after %u frames, %zu reports", name, which,
                             r->frames, r->reports.size());
                if (!r->reports.empty()) {
                    const script_report &l = r->reports.back();
                    std::fprintf(out, "; the last at frame %u line 0x%x hpos 0x%x, blitter state %u BLTCON0 0x%04x "
                                      "BLTCON1 0x%04x",
                                 l.frame, l.line, l.hpos, l.blit_state, l.bltcon0, l.bltcon1);
                }
                std::fprintf(out, ")\n");
            }
            if (r->fault)
                std::fprintf(out, "note %s shortcuts %s: the guest took an exception at report %zu\n", name, which,
                             r->reports.size());
            if (!r->ended && !r->hang && !r->fault)
                std::fprintf(out, "note %s shortcuts %s: the machine did not run\n", name, which);
        }
        int at = -1;
        std::string d = compare_script_runs(on, off, &at);
        if (!d.empty()) {
            std::fprintf(out, "diff %s %s\n", name, d.c_str());
            if (at >= 0) {
                script_run con = run_script(program, m, false, o.frames, at);
                script_run coff = run_script(program, m, !o.same, o.frames, at);
                std::string where = describe_capture_difference(con, coff);
                if (!where.empty())
                    std::fprintf(out, "detail %s %s\n", name, where.c_str());
            }
        } else {
            std::fprintf(out, "ok %s %.3f %.3f %u %zu\n", name, on.seconds, off.seconds, on.frames, on.reports.size());
        }
        std::fflush(out);
    }
}

struct child {
    pid_t pid;
    int fd;
    uint32_t seed;
    std::string text;
};

struct totals {
    uint32_t seeds = 0, runs = 0, differences = 0, notes = 0;
    double on_seconds = 0, off_seconds = 0;
    uint64_t frames = 0;
    uint32_t most_frames = 0;
    bool stop = false;
};

// Prints what a seed's process wrote.
void report_seed(const options &o, const child &c, int status, totals &t)
{
    t.seeds++;
    size_t ok = 0;
    std::string lines;
    size_t pos = 0;
    bool differs = false;
    std::string setup;
    while (pos < c.text.size()) {
        size_t end = c.text.find('\n', pos);
        if (end == std::string::npos)
            end = c.text.size();
        std::string line = c.text.substr(pos, end - pos);
        pos = end + 1;
        if (line.compare(0, 6, "setup ") == 0) {
            setup = " (" + line.substr(6) + ")";
        } else if (line.compare(0, 3, "ok ") == 0) {
            ok++;
            char m[32];
            double on = 0, off = 0;
            unsigned frames = 0;
            if (std::sscanf(line.c_str(), "ok %31s %lf %lf %u", m, &on, &off, &frames) == 4) {
                t.on_seconds += on;
                t.off_seconds += off;
                t.frames += frames;
                t.most_frames = std::max(t.most_frames, static_cast<uint32_t>(frames));
            }
            t.runs++;
        } else if (line.compare(0, 5, "diff ") == 0) {
            differs = true;
            t.runs++;
            t.differences++;
            lines += "  difference: seed " + std::to_string(c.seed) + " machine " + line.substr(5) + "\n";
        } else if (line.compare(0, 7, "detail ") == 0) {
            lines += "    " + line.substr(7) + "\n";
        } else if (line.compare(0, 5, "note ") == 0) {
            t.notes++;
            lines += "  finding: seed " + std::to_string(c.seed) + " machine " + line.substr(5) + "\n";
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        t.notes++;
        lines += "  finding: seed " + std::to_string(c.seed) + ": the process " +
                 (WIFSIGNALED(status) ? "was ended by signal " + std::to_string(WTERMSIG(status))
                                      : "exited with " + std::to_string(WEXITSTATUS(status))) +
                 " (a host hang is ended after " + std::to_string(SEED_SECONDS) + " s)\n";
    }
    std::printf("seed %u%s: %zu of %zu machines agree\n%s", c.seed, setup.c_str(), ok, o.machines.size(),
                lines.c_str());
    std::fflush(stdout);
    if (differs && !o.all)
        t.stop = true;
}

bool parse_machines(const char *s, std::vector<int> &out)
{
    out.clear();
    std::string list = s;
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t end = list.find(',', pos);
        if (end == std::string::npos)
            end = list.size();
        std::string item = list.substr(pos, end - pos);
        pos = end + 1;
        int found = -1;
        for (int m = 0; m < GUEST_COMPARE_MACHINES; m++) {
            if (item == guest_machine_name(m) || item == std::to_string(m))
                found = m;
        }
        if (found < 0)
            return false;
        out.push_back(found);
    }
    return !out.empty();
}

// The first seed's program on the machine, with as many of its steps as can be made nothing
// while the runs with the shortcuts on and off still differ (in chunks of 64 steps, then 16,
// 4 and 1); prints the steps left and the difference. The steps after the first difference's
// report are ended first.
int minimise(const options &o, int machine)
{
    script_program program = make_script_program(o.first, o.steps, o.kind);
    if (program.rom.empty())
        return 1;
    auto compare = [&](const script_program &p, int *at, uint32_t *step) {
        script_run on = run_script(p, machine, false, o.frames);
        script_run off = run_script(p, machine, true, o.frames);
        std::string d = compare_script_runs(on, off, at);
        if (step != nullptr && at != nullptr && *at >= 0 && static_cast<size_t>(*at) < on.reports.size())
            *step = on.reports[static_cast<size_t>(*at)].step;
        return d;
    };
    int at = -1;
    uint32_t last = 0;
    std::string d = compare(program, &at, &last);
    std::printf("seed %u (%s) on %s: %s\n", o.first, describe_script_machine(program).c_str(),
                guest_machine_name(machine), d.empty() ? "no difference" : d.c_str());
    if (d.empty())
        return 0;
    if (last == 0 || last >= 0x10000)
        last = static_cast<uint32_t>(o.steps) * 8;
    else
        script_end_at(program, last + 1);
    // Makes the items of a list nothing in chunks, keeping each chunk's change where the
    // difference stays.
    auto reduce = [&](size_t count, const std::function<bool(script_program &, size_t)> &to_nothing) {
        std::vector<bool> kept(count, true);
        for (size_t chunk : {64u, 16u, 4u, 1u, 1u}) {
            for (size_t s = 0; s < count; s += chunk) {
                script_program t = program;
                bool any = false;
                for (size_t k = s; k < s + chunk && k < count; k++)
                    any |= kept[k] && to_nothing(t, k);
                int a = -1;
                if (any && !compare(t, &a, nullptr).empty()) {
                    program = t;
                    for (size_t k = s; k < s + chunk && k < count; k++)
                        kept[k] = false;
                }
            }
        }
        return kept;
    };
    std::vector<bool> steps = reduce(last, [](script_program &t, size_t k) {
        std::string text = describe_script_step(t, static_cast<uint32_t>(k + 1));
        if (text.empty() || text.compare(0, 4, "end ") == 0)
            return false;
        script_step_to_nothing(t, static_cast<uint32_t>(k + 1));
        return true;
    });
    const std::vector<uint32_t> moves = script_copper_moves(program);
    std::vector<bool> copper = reduce(moves.size(), [&moves](script_program &t, size_t k) {
        script_copper_move_to_nothing(t, moves[k]);
        return true;
    });
    std::printf("the steps left (the others read DMACONR):\n");
    for (uint32_t k = 1; k <= last; k++) {
        if (steps[k - 1])
            std::printf("  step %u: %s\n", k, describe_script_step(program, k).c_str());
    }
    std::printf("the copper MOVEs left (the others to 0x1FE):\n");
    for (size_t k = 0; k < moves.size(); k++) {
        if (copper[k])
            std::printf("  0x%x: %s\n", moves[k], describe_copper_instruction(program, moves[k]).c_str());
    }
    std::printf("%s\n", compare(program, &at, nullptr).c_str());
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: shortcut-compare [--seeds FIRST-LAST | --seed N] [--machines LIST] [--jobs N] "
                         "[--steps N] [--frames LIMIT] [--all] [--same] [--classic] [--picture FILE] "
                         "[--list] [--minimise MACHINE]\nmachines:");
    for (int m = 0; m < GUEST_COMPARE_MACHINES; m++)
        std::fprintf(stderr, " %d %s", m, guest_machine_name(m));
    std::fprintf(stderr, "\n");
    return 2;
}

}   // namespace

int main(int argc, char **argv)
{
    options o;
    for (int m = 0; m < GUEST_COMPARE_MACHINES; m++)
        o.machines.push_back(m);
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--seeds" && more) {
            unsigned long f = 0, l = 0;
            if (std::sscanf(argv[++i], "%lu-%lu", &f, &l) != 2 || l < f)
                return usage();
            o.first = static_cast<uint32_t>(f);
            o.last = static_cast<uint32_t>(l);
        } else if (a == "--seed" && more) {
            o.first = o.last = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (a == "--machines" && more) {
            if (!parse_machines(argv[++i], o.machines))
                return usage();
        } else if (a == "--jobs" && more) {
            o.jobs = std::atoi(argv[++i]);
            if (o.jobs < 1 || o.jobs > 256)
                return usage();
        } else if (a == "--steps" && more) {
            o.steps = std::atoi(argv[++i]);
            if (o.steps < 1)
                return usage();
        } else if (a == "--frames" && more) {
            o.frames = static_cast<uint32_t>(std::atol(argv[++i]));
            if (o.frames < 1)
                return usage();
        } else if (a == "--all") {
            o.all = true;
        } else if (a == "--picture" && more) {
            o.picture = argv[++i];
        } else if (a == "--list") {
            o.list = true;
        } else if (a == "--same") {
            o.same = true;
        } else if (a == "--minimise" && more) {
            std::vector<int> m;
            if (!parse_machines(argv[++i], m) || m.size() != 1)
                return usage();
            o.minimise = m[0];
        } else if (a == "--classic") {
            o.kind = SCRIPT_CLASSIC;
        } else {
            return usage();
        }
    }
    if (o.list) {
        script_program program = make_script_program(o.first, o.steps, o.kind);
        std::fprintf(stdout, "machine: %s\n", describe_script_machine(program).c_str());
        for (uint32_t step = 1;; step++) {
            std::string text = describe_script_step(program, step);
            if (text.empty())
                break;
            std::fprintf(stdout, "step %u: %s\n", step, text.c_str());
            if (text.compare(0, 4, "end ") == 0)
                break;
        }
        return 0;
    }
    if (o.minimise >= 0) {
        log_file = std::fopen("/dev/null", "w");
        return minimise(o, o.minimise);
    }
    // The machine's log (reset and mode lines) is not part of the output.
    log_file = std::fopen("/dev/null", "w");
    std::printf("shortcut-compare: seeds %u-%u, %d steps, machines", o.first, o.last, o.steps);
    for (int m : o.machines)
        std::printf(" %s", guest_machine_name(m));
    std::printf(", %d jobs%s%s\n", o.jobs, o.same ? ", shortcuts on in both runs" : "",
                o.kind == SCRIPT_CLASSIC ? ", the first generator's programs" : "");
    std::fflush(stdout);

    auto t0 = std::chrono::steady_clock::now();
    totals t;
    std::vector<child> running;
    uint64_t next = o.first;
    while ((next <= o.last && !t.stop) || !running.empty()) {
        while (next <= o.last && !t.stop && static_cast<int>(running.size()) < o.jobs) {
            int fds[2];
            if (pipe(fds) != 0)
                return 1;
            uint32_t seed = static_cast<uint32_t>(next++);
            pid_t pid = fork();
            if (pid < 0)
                return 1;
            if (pid == 0) {
                close(fds[0]);
                alarm(SEED_SECONDS);
                FILE *out = fdopen(fds[1], "w");
                run_seed(o, seed, out);
                std::fclose(out);
                _exit(0);
            }
            close(fds[1]);
            running.push_back({pid, fds[0], seed, {}});
        }
        std::vector<pollfd> fds;
        for (const child &c : running)
            fds.push_back({c.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        for (size_t i = fds.size(); i-- > 0;) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char buf[4096];
            ssize_t n = read(running[i].fd, buf, sizeof buf);
            if (n > 0) {
                running[i].text.append(buf, static_cast<size_t>(n));
                continue;
            }
            close(running[i].fd);
            int status = 0;
            waitpid(running[i].pid, &status, 0);
            report_seed(o, running[i], status, t);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const uint32_t agreed = t.runs - t.differences;
    std::printf("shortcut-compare: %u seeds, %u machine runs compared (%u runs each way), %u differences, %u findings, "
                "%.1f s (a run with the shortcuts on %.3f s, off %.3f s host time; %.1f frames, at most %u)\n",
                t.seeds, t.runs, t.runs, t.differences, t.notes, seconds, agreed ? t.on_seconds / agreed : 0.0,
                agreed ? t.off_seconds / agreed : 0.0, agreed ? static_cast<double>(t.frames) / agreed : 0.0,
                t.most_frames);
    return t.differences != 0 || t.notes != 0 ? 1 : 0;
}
