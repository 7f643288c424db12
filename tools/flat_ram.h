// A flat 16 MB RAM mapped into every slot of bank_table, and the few steps that run guest
// code on it through handler_table: shared by the reference runner, the handler case tables
// and the benchmark.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct cpu_regs;

constexpr uint32_t FLAT_RAM_SIZE = 1u << 24;
constexpr uint32_t FLAT_RAM_MASK = FLAT_RAM_SIZE - 1;

// Host block of the RAM (with the guard that host blocks carry after their end).
extern uint8_t *flat_ram;

// While on, every written byte address is appended to flat_ram_writes (the writes then go
// through the bank's functions instead of plain stores).
void flat_ram_track_writes(bool on);
extern std::vector<uint32_t> flat_ram_writes;

// Allocates the RAM on first use and maps it into all of bank_table; the RAM is cleared.
void flat_ram_install();
// Routes the cycle-exact 68000's accesses as the Amiga's map does (flat_ram_install calls
// it): chip RAM's 2 MB and 0xC00000-0xDFFFFF over the chip bus, 0xA00000-0xBFFFFF to the
// bank alone, the rest (the 24-bit mirrors too) as other memory.
void flat_ram_routes();
void flat_ram_put_word(uint32_t addr, uint32_t v);
uint32_t flat_ram_get_word(uint32_t addr);

// Reads the guest image `name` (a file of the build's guest folder) into the RAM at `at`, at
// most max bytes; answers the bytes read, 0 when the file cannot be opened.
size_t flat_ram_load_guest(const char *name, uint32_t at, size_t max);

// Chooses the CPU model (0 68000, 1 68010) and builds handler_table: the generic handlers of
// the fast run loop, or with compatible set the 68000 prefetch model.
void flat_cpu_setup(int cpu_type, bool compatible = false);

// Sets the status register and both stack pointers the way the 68000 holds them.
void flat_cpu_set_state(cpu_regs *r, uint32_t sr, uint32_t usp, uint32_t ssp);
// Points the CPU at guest address pc.
void flat_cpu_set_pc(cpu_regs *r, uint32_t pc);
// A guest program's start: D0-D7, A0-A6 and the flags cleared, the status register and both
// stack pointers set, the CPU at pc, and with queue_model the prefetch pair loaded there.
void flat_cpu_start(cpu_regs *r, uint32_t sr, uint32_t ssp, uint32_t pc, bool queue_model);
// The user and supervisor stack pointers as the 68000 would show them.
uint32_t flat_cpu_usp(const cpu_regs *r);
uint32_t flat_cpu_ssp(const cpu_regs *r);
// Runs the instruction at the PC through handler_table; answers its figure.
uint32_t flat_cpu_step(cpu_regs *r);
// Runs instructions until one leaves the PC where it was (a branch to itself) or limit
// instructions have run: through the prefetch pair with queue_model (the prefetch and the
// cycle-exact model, whose pair must be loaded), else through flat_cpu_step.
void flat_cpu_run_to_self_branch(cpu_regs *r, bool queue_model, int limit);
