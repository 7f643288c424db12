// The CPU register record and the core's CPU entries.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "byteorder.h"
#include "machdep/m68k.h"
#include "run_requests.h"
#include "memory.h"

struct cpu_regs {
    uint32_t regs[16];   // D0-D7 then A0-A7; A7 is always the active stack pointer
    uint32_t cc_flags;   // N, Z, V, C at FLAG_N.. (machdep/m68k.h)
    uint32_t x_flag;     // X at FLAG_X
    uint32_t pc;         // guest address belonging to pc_host_base
    uint8_t *pc_host;    // host address of the instruction word being executed
    uint8_t *pc_host_base;
    uint32_t usp;
    uint32_t isp;
    uint32_t msp;
    uint16_t sr;
    uint8_t t1;
    uint8_t t0;
    uint8_t s;
    uint8_t m;
    uint8_t is_stopped;
    uint32_t imask;
    uint32_t vbr;
    uint32_t sfc;
    uint32_t dfc;
    double fp_regs[8];
    double fpu_last_result;
    uint32_t fpcr;
    uint32_t fpsr;
    uint32_t fpiar;
    uint32_t special_flags;
    uint32_t address_mask;
    uint16_t prefetch_ext;
    uint16_t prefetch_op;
    uint8_t fault_kind;
    uint32_t fault_pc;
    uint32_t fault_address;
    // Host bytes of the PC block that pc_host runs in (see PC_BLOCK_SIZE): set with the PC,
    // kept by straight-line execution and by branches inside the block.
    uint8_t *pc_block_start;
    uint8_t *pc_block_end;
    // The plain PC block: instruction words that the prefetch model reads from host memory
    // without the bank, those at guest a with a - pc_plain_base < pc_plain_limit, from
    // pc_plain_host + (a - pc_plain_base). A PC block is taken on (pc_plain_limit
    // PC_BLOCK_SIZE - 1) only where it is plain memory of its slot (see bank_slots), so that
    // its bytes are the bank's; it stays valid until the bank table changes, which clears the
    // limit. pc_plain_checked is the PC block last checked (so that a block that is not plain
    // is checked once), cleared with the limit.
    uint8_t *pc_plain_host;
    uint8_t *pc_plain_checked;
    uint32_t pc_plain_base;
    uint32_t pc_plain_limit;
};

// The one instance. Handlers get a pointer to it as their `regs` parameter; everything else
// names it m68k, so that no handler's parameter hides it.
extern cpu_regs m68k;

inline uint32_t &dreg(cpu_regs *r, int n) { return r->regs[n]; }
inline uint32_t &areg(cpu_regs *r, int n) { return r->regs[8 + n]; }
inline uint32_t guest_pc(const cpu_regs *r)
{
    return r->pc + static_cast<uint32_t>(r->pc_host - r->pc_host_base);
}
// Moves the PC to the guest address pc, whose host pointer (from the bank that maps it) is
// host: pc_host and pc_host_base become host, and the PC block is the one around pc.
[[gnu::always_inline]] inline void set_pc_host(cpu_regs *r, uint32_t pc, uint8_t *host)
{
    r->pc = pc;
    r->pc_host = r->pc_host_base = host;
    r->pc_block_start = host - (pc & (PC_BLOCK_SIZE - 1));
    r->pc_block_end = r->pc_block_start + PC_BLOCK_SIZE;
}

// Moves the PC to the guest address pc through the bank that maps it.
inline void set_pc(cpu_regs *r, uint32_t pc)
{
    set_pc_host(r, pc, get_host_pointer(pc));
}

// The slow path of the two below: the PC leaves its block for the guest address pc.
[[gnu::noinline]] void leave_pc_block(cpu_regs *r, uint32_t pc);

// Relative transfer by disp bytes from pc_host (two's complement, the extension word's 2
// included). A target inside the PC block is reached through pc_host alone; any other is
// translated anew, so that the instruction stream is never read outside the block.
[[gnu::always_inline]] inline void branch_by(cpu_regs *r, uint32_t disp)
{
    // In host address arithmetic, so that a target far outside the block is never formed
    // as a pointer.
    uintptr_t target = reinterpret_cast<uintptr_t>(r->pc_host) +
                       static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int32_t>(disp)));
    if (target - reinterpret_cast<uintptr_t>(r->pc_block_start) < PC_BLOCK_SIZE) [[likely]]
        r->pc_host = reinterpret_cast<uint8_t *>(target);
    else
        leave_pc_block(r, guest_pc(r) + disp);
}

// special_flags bits.
// The CPU is halted after a double fault: it runs no instruction and takes no interrupt until
// the reset the fault asked for; the chipset runs on meanwhile.
constexpr uint32_t CPU_HALTED = 0x1;
constexpr uint32_t CPU_STOPPED = 0x2;              // STOP: no instruction until an interrupt
constexpr uint32_t COPPER_CATCH_UP_DUE = 0x4;      // the run loops catch the copper up
constexpr uint32_t INTERRUPT_CHECK = 0x8;          // the run loops look for an interrupt
constexpr uint32_t RUN_LOOP_BREAK = 0x10;          // the run loop returns to m68k_go
constexpr uint32_t TRACE_PENDING = 0x40;           // trace after the instruction (T1 or T0)
constexpr uint32_t TRACE_EXCEPTION_DUE = 0x80;     // trace exception before the next instruction
constexpr uint32_t CPU_WAITS_FOR_BLITTER = 0x200;  // BLTPRI in a blit: the CPU waits for it
constexpr uint32_t CARTRIDGE_ATTENTION = 0x800;    // the cartridge hooks run after each instruction

// The CPU main loop's state (cpuloop.cpp writes it, newcpu.cpp holds it with the CPU's
// records; the debugger's break asks through special_flag_requests).
struct cpu_loop_state {
    uint32_t cpu_loop_depth = 0;
    uint32_t stop_last_vpos = 0;
    int32_t stop_sleep_count = 0;
    uint32_t idle_sleep_count = 0;   // host sleeps taken by the stopped CPU
    // special_flags bits asked for from outside the emulation thread's own read-modify-writes
    // (the break handler runs in signal context, maybe on another thread). The run loops fold
    // them into special_flags before they handle the flags, so no bit is lost to a concurrent
    // plain update of special_flags.
    std::atomic<uint32_t> special_flag_requests{0};
};
extern cpu_loop_state cpu_loop;

// A quit, reset or break waits to be acted on: quit_state is set, or the break bit is in
// special_flags or asked for. The CPU's waits (for a bus slot, for the blitter) give way to
// it, so that the instruction can end and the run loop act on the request.
inline bool cpu_request_pending()
{
    return emulator.quit_state != QUIT_STATE_RUNNING ||
           ((m68k.special_flags | cpu_loop.special_flag_requests.load(std::memory_order_relaxed)) & RUN_LOOP_BREAK) != 0;
}

// Before an instruction: a PC that ran straight on past the end of its block is translated
// anew (the next block, a mirror, another bank or a bad translation). Answers false when
// the translation asked for a break (a bad translation's fault), which the run loop takes
// before anything runs from the fallback.
[[gnu::always_inline]] inline bool follow_pc_block(cpu_regs *r)
{
    if (r->pc_host < r->pc_block_end) [[likely]]
        return true;
    leave_pc_block(r, guest_pc(r));
    if (!(r->special_flags & RUN_LOOP_BREAK))
        return true;
    r->special_flags &= ~RUN_LOOP_BREAK;
    return false;
}

// The cycle-exact 68000's bus as the core's own steps use it (exception processing, the
// prefetch loads): the word accesses of its handlers, routed as theirs are, and CPU time in
// units (256 a cycle, whole colour clocks spent). The chip bus fills it in at start-up
// (chipbus.cpp), so that the core reaches no chip for it.
struct ce_bus_ops {
    uint32_t (*read_word)(uint32_t addr);
    void (*write_word)(uint32_t addr, uint32_t value);
    void (*spend)(int32_t units);
};
extern ce_bus_ops ce_bus;

using cpuop_func = uint32_t (*)(uint32_t opcode, cpu_regs *r);

struct op_table_entry {
    cpuop_func handler;
    uint16_t opcode;
    uint16_t extra;
};

extern cpuop_func handler_table[65536];
extern const op_table_entry op_table_000[];
extern const op_table_entry op_table_010[];
extern const op_table_entry op_table_020[];
extern const op_table_entry op_table_020_fpu[];
extern const op_table_entry op_table_040[];
extern const op_table_entry op_table_000_pf[];
extern const op_table_entry op_table_000_ce[];

// The CPU core's state besides the register record: the control registers of the 68020 and up
// (written and read by MOVEC; the "CPU " chunk keeps caar and cacr), and the instruction time
// scaling that the run loops apply after every instruction (set by set_cycle_scaling).
struct cpu_core_state {
    uint32_t cacr, caar, tc, itt0, itt1, dtt0, dtt1, mmusr, urp, srp, buscr, pcr;
    uint32_t cycle_count_mask = 0xFFFFFFFF;
    uint32_t cycle_count_fixed;
};
extern cpu_core_state cpu_core;
// Sets cycle_count_mask and cycle_count_fixed from a "cpu_speed" value: a positive speed gives
// every instruction that fixed time, any other keeps the handlers' times.
void set_cycle_scaling(int32_t cpu_speed);


void pack_status_register(cpu_regs *r);
void unpack_status_register(cpu_regs *r);
void cpu_reset();
void cpu_init();
// Takes over the pending CPU settings; answers true when the CPU speed changed (the caller
// then starts the frame pacing afresh).
bool apply_cpu_prefs();
void cpu_shutdown_stub();
void m68k_go(int may_run);

// Register-list walking tables, indexed by a mask byte.
extern int32_t movem_low_bit[256];
extern int32_t movem_low_bit_rev[256];
extern int32_t movem_next_mask[256];
extern int32_t movem_high_bit[256];
extern int32_t movem_high_bit_rev[256];
extern int32_t movem_next_mask_high[256];

// Quick data of ADDQ/SUBQ and immediate shift counts: a field of 0 means 8.
inline constexpr int32_t quick_imm_table[8] = {8, 1, 2, 3, 4, 5, 6, 7};
// Step of a byte operand in (An)+ and -(An): A7 moves by 2 so the stack stays even.
inline constexpr int32_t byte_step_table[8] = {1, 1, 1, 1, 1, 1, 1, 2};

constexpr uint32_t CPU_STATE_MAX_SIZE = 114;

// Writes the "CPU " chunk body into buffer (a new buffer when buffer is null) and stores its
// length.
uint8_t *cpu_state_save(size_t *length, uint8_t *buffer);
// Reads a "CPU " chunk body of length bytes; answers the position after it, or null when the
// body is shorter than its model needs (nothing is changed then).
const uint8_t *cpu_state_restore(const uint8_t *body, size_t length);

void run_loop_fast();
void run_loop_prefetch_020();
void run_loop_prefetch_000();
void run_loop_cycle_exact_000();
