// Benchmark of the run loops: runs the guest workload (checksum and sort passes) from the
// test RAM on the 68000 generic handlers (fast loop), on the 68000 prefetch model, on the
// 68000 cycle-exact model (its own loop, every access timed on the chipset clock) and on the
// 68020 table (fast loop), and prints millions of emulated instructions per host second for
// each, one line per table.
//
//   m68k-bench [--seconds S]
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

void step()
{
    if (prefetch_model) {
        uint32_t op = m68k.prefetch_op;
        handler_table[op](op, &m68k);
    } else {
        flat_cpu_step(&m68k);
    }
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
    m68k.special_flags |= SPCFLAG_BRK;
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

// Runs one model (set up by the caller) for the given host time; answers 0 when the
// workload ran.
int measure(const bench_model &m, double seconds, uint64_t per_pass)
{
    reset_guest();
    for (event_slot &e : event_table)
        e.active = 0;
    event_table[EV_DISK].handler = stop_slice;
    auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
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
    } while (elapsed < seconds);

    uint64_t passes = dreg(&m68k, 6);
    double mips = static_cast<double>(passes * per_pass) / elapsed / 1e6;
    std::printf("m68k-bench: %s: %llu passes of %llu instructions in %.3f s: %.1f million emulated "
                "instructions per second\n",
                m.name,
                static_cast<unsigned long long>(passes), static_cast<unsigned long long>(per_pass),
                elapsed, mips);
    return passes > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    double seconds = 1.0;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: m68k-bench [--seconds S]\n");
            return 2;
        }
    }
    flat_ram_install();
    if (!load_workload())
        return 1;
    int failed = 0;
    for (const bench_model &m : models) {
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
        failed |= measure(m, seconds, per_pass);
    }
    return failed;
}
