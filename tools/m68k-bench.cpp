// Benchmark of the run loops: runs the guest workload (checksum and sort passes) from the
// test RAM on the 68000 generic handlers (fast loop), on the 68000 prefetch model, on the
// 68000 cycle-exact model (its own loop, every access timed on the chipset clock) and on the
// 68020 table (fast loop), and prints millions of emulated instructions per host second for
// each, one line per table.
//
//   m68k-bench [--seconds S] [--model TEXT] [--slices N]
//
// --model runs only the tables whose name contains TEXT. --slices runs each table for exactly
// N slices of emulated time instead of for a host time, and prints the exact number of
// instructions they took (counted afterwards by stepping the same emulated time), so that an
// instruction-counting profiler can give host instructions per emulated instruction, e.g.
//   valgrind --tool=callgrind --toggle-collect='run_loop_prefetch_000*' m68k-bench
//       --model prefetch --slices 2
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpu_ea.h"
#include "cpu_table.h"
#include "events.h"
#include "newcpu.h"
#include "options.h"
#include "flat_ram.h"

namespace {

constexpr uint32_t LOAD_ADDRESS = 0x1000;
constexpr uint32_t STACK = 0x80000;
// Emulated time of one run of the loop, in 1/256 cycles (well below the clock's wrap).
constexpr uint32_t SLICE = 0x40000000;

bool load_workload()
{
    if (flat_ram_load_guest("bench_workload.bin", LOAD_ADDRESS, 0x10000) == 0) {
        std::fprintf(stderr, "m68k-bench: cannot read %s/bench_workload.bin\n", ORVO_GUEST_DIR);
        return false;
    }
    return true;
}

bool prefetch_model;

void reset_guest()
{
    flat_cpu_start(&m68k, 0x2700, STACK, LOAD_ADDRESS, prefetch_model);
}

// Runs one instruction; answers its figure.
uint32_t step()
{
    if (prefetch_model) {
        uint32_t op = m68k.prefetch_op;
        return handler_table[op](op, &m68k);
    }
    return flat_cpu_step(&m68k);
}

// One pass takes a few thousand instructions; a table that cannot run the workload (a
// handler that raises an exception sends the guest through the zero vectors) never ends it.
constexpr uint64_t PASS_LIMIT = 10'000'000;

// Instructions of one workload pass, counted by stepping the first pass; 0 when the pass
// does not end within PASS_LIMIT instructions.
uint64_t instructions_per_pass()
{
    reset_guest();
    uint64_t n = 0;
    while (dreg(&m68k, 6) == 0) {
        if (n == PASS_LIMIT)
            return 0;
        step();
        n++;
    }
    // The count runs from the start to the ADDQ that ends the first pass: less the two
    // set-up instructions, plus the BRA back that every pass ends with.
    return n - 2 + 1;
}

// Ends a run of the loop: the break flag makes run_loop_fast return.
void stop_slice()
{
    event_table[EV_DISK].active = 0;
    m68k.special_flags |= RUN_LOOP_BREAK;
}

// The tables measured, each with the run loop that serves it.
struct bench_model {
    const char *name;
    int cpu_type;
    bool prefetch;   // the model keeps the prefetch pair
    bool cycle_exact;
};
constexpr bench_model models[] = {
    {"68000 fast loop", 0, false, false},
    {"68000 prefetch model", 0, true, false},
    {"68000 cycle-exact model", 0, true, true},
    {"68020 fast loop", 2, false, false},
};

// Instructions that `slices` slices of the run loop take from the guest's start, counted by
// stepping: a slice ends with the instruction that reaches its end, as the loop's event does.
// The time of an instruction is its figure as the loop scales it, or, on the cycle-exact model
// that spends its own time, the advance of the clock (whose bus waits depend on the clock's
// phase at the start, so that its count may differ from the run's by a few instructions).
uint64_t instructions_in_slices(const bench_model &m, int slices)
{
    reset_guest();
    for (event_slot &e : event_table)
        e.active = 0;
    schedule_next_event();
    uint64_t n = 0;
    for (int k = 0; k < slices; k++) {
        uint32_t start = cycle_clock;
        uint64_t elapsed = 0;
        while (elapsed < SLICE) {
            uint32_t figure = step();
            n++;
            if (m.cycle_exact)
                elapsed = cycle_clock - start;
            else
                elapsed += (figure & cpu_core.cycle_count_mask) | cpu_core.cycle_count_fixed;
        }
        if (!m.cycle_exact)
            cycle_clock = start + static_cast<uint32_t>(elapsed);
    }
    return n;
}

// Runs one model (set up by the caller) for the given host time, or for exactly `slices`
// slices when that is not 0; answers 0 when the workload ran.
int measure(const bench_model &m, double seconds, int slices, uint64_t per_pass)
{
    reset_guest();
    for (event_slot &e : event_table)
        e.active = 0;
    event_table[EV_DISK].handler = stop_slice;
    auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    int ran = 0;
    do {
        event_table[EV_DISK].active = 1;
        event_table[EV_DISK].due = cycle_clock + SLICE;
        schedule_next_event();
        if (m.cycle_exact)
            run_loop_cycle_exact_000();
        else if (m.prefetch)
            run_loop_prefetch_000();
        else
            run_loop_fast();
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ran++;
    } while (slices != 0 ? ran < slices : elapsed < seconds);

    uint64_t passes = dreg(&m68k, 6);
    double mips = static_cast<double>(passes * per_pass) / elapsed / 1e6;
    std::printf("m68k-bench: %s: %llu passes of %llu instructions in %.3f s: %.1f million emulated "
                "instructions per second\n",
                m.name,
                static_cast<unsigned long long>(passes), static_cast<unsigned long long>(per_pass),
                elapsed, mips);
    if (slices != 0)
        std::printf("m68k-bench: %s: %d slices: %llu instructions exactly\n", m.name, slices,
                    static_cast<unsigned long long>(instructions_in_slices(m, slices)));
    return passes > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    double seconds = 1.0;
    int slices = 0;
    const char *only = "";
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--model") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--slices") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            slices = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: m68k-bench [--seconds S] [--model TEXT] [--slices N]\n");
            return 2;
        }
    }
    flat_ram_install();
    if (!load_workload())
        return 1;
    int failed = 0;
    for (const bench_model &m : models) {
        if (std::strstr(m.name, only) == nullptr)
            continue;
        flat_cpu_setup(m.cpu_type, m.prefetch);
        current_prefs.cpu_cycle_exact = m.cycle_exact;
        if (m.cycle_exact)
            build_handler_table();
        prefetch_model = m.prefetch;
        uint64_t per_pass = instructions_per_pass();
        if (per_pass == 0) {
            std::printf("m68k-bench: %s: the workload does not run on this table (no pass ended "
                        "within %llu instructions; pc %08x)\n",
                        m.name, static_cast<unsigned long long>(PASS_LIMIT), guest_pc(&m68k));
            failed = 1;
            continue;
        }
        failed |= measure(m, seconds, slices, per_pass);
    }
    return failed;
}
