// The CPU register record and the core's CPU entries.
#pragma once
#include <cstdint>

#include "byteorder.h"
#include "machdep/m68k.h"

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
};

// The one instance.
extern cpu_regs regs;

inline uint32_t &dreg(cpu_regs *r, int n) { return r->regs[n]; }
inline uint32_t &areg(cpu_regs *r, int n) { return r->regs[8 + n]; }
inline uint32_t guest_pc(const cpu_regs *r)
{
    return r->pc + static_cast<uint32_t>(r->pc_host - r->pc_host_base);
}

// special_flags bits.
constexpr uint32_t SPCFLAG_STOP = 0x2;
constexpr uint32_t SPCFLAG_COPPER = 0x4;
constexpr uint32_t SPCFLAG_INT = 0x8;
constexpr uint32_t SPCFLAG_BRK = 0x10;
constexpr uint32_t SPCFLAG_TRACE = 0x40;
constexpr uint32_t SPCFLAG_DOTRACE = 0x80;
constexpr uint32_t SPCFLAG_BLTNASTY = 0x200;
constexpr uint32_t SPCFLAG_ACTION_REPLAY = 0x800;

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

extern uint32_t cycle_count_mask;
extern uint32_t cycle_count_fixed;

void pack_status_register(cpu_regs *r);
void unpack_status_register(cpu_regs *r);
void cpu_reset();
void cpu_init();
void apply_cpu_prefs();
void cpu_shutdown_stub();
void m68k_go(int may_run);
