// 680x0 exception processing: stack frames of every model, the cycle-exact 68000 sequence,
// interrupts, trace, and the illegal-instruction path with the emulator's escape opcodes.
// Entry points: take_exception, address_error_fetch, address_error_data and address_error_write,
// set_address_error_info, illegal_instruction, take_interrupt, trace_step.
#include "exceptions.h"

#include <cstdio>

#include "cpu-handlers/cc.h"
#include "cpu_ea.h"
#include "debug.h"
#include "events.h"
#include "host_ui.h"
#include "kickrep.h"
#include "log.h"
#include "run_requests.h"
#include "memory.h"
#include "missing.h"
#include "newcpu.h"
#include "options.h"
#include "traps.h"

// Turns a fault, trap, interrupt or unknown opcode into a stack frame and a jump through the
// guest's vector table. take_exception packs the status register, switches to the supervisor
// stack, pushes a frame chosen by CPU model and exception number, and ends in enter_handler; a
// cycle-exact 68000 goes through take_exception_ce instead. For exceptions 2 and 3 the shared
// address_error_info must be filled first, because the frames are built from it.
// illegal_instruction tries the emulator's own opcodes before raising a guest exception, and
// trace_step only marks a trace as due.
exception_state exceptions;

void set_address_error_info(uint32_t instruction, uint32_t write, uint32_t address, uint32_t pc,
                            uint16_t opcode)
{
    exceptions.address_error_info.info_instruction = instruction;
    exceptions.address_error_info.info_write = write;
    exceptions.address_error_info.info_address = address;
    exceptions.address_error_info.info_pc = pc;
    exceptions.address_error_info.info_opcode = opcode;
}

static void push_word(cpu_regs *r, uint32_t v)
{
    // A7 drops before the write, so frames are pushed from their highest field down and the last
    // push lies at the lowest address.
    areg(r, 7) -= 2;
    put_word(areg(r, 7), v & 0xFFFF);
}

static void push_long(cpu_regs *r, uint32_t v)
{
    areg(r, 7) -= 4;
    put_long(areg(r, 7), v);
}

static void push_zero_words(cpu_regs *r, int count)
{
    for (int i = 0; i < count; i++)
        push_word(r, 0);
}

// The access-information word of the 68000 bus and address error frames.
static uint32_t access_info_word(uint32_t base, uint8_t old_s)
{
    const address_error_record &ai = exceptions.address_error_info;
    // A write drops the base. With base 0x10, a supervisor data read gives 0x10 + 4 + 1 = 0x15 and
    // a user data write gives 1. The caller passes the old S because r->s is already 1 here.
    uint32_t w = ai.info_write ? 0 : base;
    if (old_s)
        w += 4;
    w += ai.info_instruction ? 2 : 1;
    return w;
}

// Jumps to the handler whose vector was fetched and finishes the exception; an odd vector
// raises an address error. An odd vector while a bus or address error is taken is a double
// fault: the CPU halts where it is until the hard reset it requests.
static void enter_handler(int nr, cpu_regs *r, uint32_t pc, uint32_t newpc, uint8_t old_t1,
                          uint8_t old_t0)
{
    if (newpc & 1) {
        if (nr == 2 || nr == 3) {
            request_reset(1);
            r->special_flags |= CPU_HALTED;
        } else {
            // The vector fetch is recorded as a data read with the odd vector as its address. The
            // nested call stacks a second frame and does the flag work itself, hence the return.
            // It cannot nest further: exception 3 with an odd vector takes the halt branch.
            set_address_error_info(0, 0, newpc, pc, r->prefetch_op);
            take_exception(3, r, newpc);
            return;
        }
    } else {
        set_pc(r, newpc);
        load_prefetch_words(r);
    }
    r->special_flags &= ~(TRACE_PENDING | TRACE_EXCEPTION_DUE);
    // CHK, TRAPV, privilege violations' neighbours in this range and TRAP keep a trace on T1
    // alive, so it follows once the handler is entered; other exceptions drop it.
    if (old_t1 && !old_t0 && ((nr >= 5 && nr <= 7) || (nr >= 32 && nr <= 47)))
        r->special_flags |= TRACE_EXCEPTION_DUE;
    // M stays as it was: the handler runs on the stack the frame went on. Only an interrupt
    // taken with M set moves to the interrupt stack, and clears M as it does so.
    r->t1 = r->t0 = 0;
}

static void take_exception_ce(int nr, cpu_regs *r, uint32_t pc, uint8_t old_s)
{
    uint32_t internal = 0;
    if (nr == 2 || nr == 3 || nr == 4 || nr == 7 || nr == 8 || nr == 9 || (nr >= 32 && nr <= 47))
        internal = 0x600;
    else if (nr == 5)
        internal = 0xA00;
    else if (nr == 6 || (nr >= 25 && nr <= 31))
        internal = 0xC00;
    // Internal time is spent before the first bus access. A number outside the groups above, such
    // as 10 or 11, spends 0.
    ce_bus.spend(static_cast<int32_t>(internal));

    if (!old_s) {
        r->s = 1;
        // Only the 68000 comes this way, so there is no master stack to choose.
        r->usp = areg(r, 7);
        areg(r, 7) = r->isp;
    }
    uint32_t v = 4u * static_cast<uint32_t>(nr);
    if (nr == 2 || nr == 3) {
        const address_error_record &ai = exceptions.address_error_info;
        // A7 drops by the whole frame at once because the words are not written in address order.
        // The sequence of writes is the order of bus accesses; the finished layout matches the
        // 14-byte frame in take_exception.
        uint32_t sp = areg(r, 7) -= 14;
        ce_bus.write_word(sp + 12, ai.info_pc & 0xFFFF);
        ce_bus.write_word(sp + 8, r->sr);
        ce_bus.write_word(sp + 10, ai.info_pc >> 16);
        ce_bus.write_word(sp + 6, ai.info_opcode);
        ce_bus.write_word(sp + 4, ai.info_address & 0xFFFF);
        ce_bus.write_word(sp, access_info_word(0x10, old_s));
        ce_bus.write_word(sp + 2, ai.info_address >> 16);
    } else {
        // SR ends at offset 0 and the PC at 2, but the PC's low word goes out first.
        uint32_t sp = areg(r, 7) -= 6;
        ce_bus.write_word(sp + 4, pc & 0xFFFF);
        ce_bus.write_word(sp, r->sr);
        ce_bus.write_word(sp + 2, pc >> 16);
    }
    uint32_t newpc = ce_bus.read_word(v) << 16;
    newpc |= ce_bus.read_word(v + 2);
    if (nr == 2 || nr == 3)
        log_message("Exception %d at %08x -> %08x!\n", nr, pc, newpc);
    enter_handler(nr, r, pc, newpc, r->t1, r->t0);
}

void take_exception(int nr, cpu_regs *r, uint32_t third)
{
    uint8_t old_s = r->s;
    uint32_t pc = guest_pc(r);
    if (debugger.debugger_trace_exceptions)
        std::printf("Exception %d, PC=%08x\n", nr, pc);
    // This must come before S, M or the trace bits change, so that the frame holds the interrupted
    // program's status.
    pack_status_register(r);

    int32_t model = current_prefs.cpu_type;
    if (model == 0 && current_prefs.cpu_cycle_exact) {
        take_exception_ce(nr, r, pc, old_s);
        return;
    }

    if (!old_s) {
        r->usp = areg(r, 7);
        r->s = 1;
        // If the CPU was already in supervisor mode, A7 is the right stack and stays.
        areg(r, 7) = (model >= 2 && r->m) ? r->msp : r->isp;
    }

    // The vector's offset also goes into the format word: exception 5 gives 0x14, so its frame
    // word is 0x2014.
    uint32_t v = 4u * static_cast<uint32_t>(nr);
    uint32_t sr = r->sr;
    bool bus_or_address = nr == 2 || nr == 3;
    const address_error_record &ai = exceptions.address_error_info;
    if (model == 0) {
        if (bus_or_address) {
            uint32_t sp = areg(r, 7) -= 14;
            put_word(sp, access_info_word(0x10, old_s));
            put_long(sp + 2, ai.info_address);
            put_word(sp + 6, ai.info_opcode);
            put_word(sp + 8, sr);
            put_long(sp + 10, ai.info_pc);
        } else {
            push_long(r, pc);
            push_word(r, sr);
        }
    } else {
        if (bus_or_address && model >= 1 && model <= 3) {
            // With the PC and SR pushed at the end this frame is 92 bytes: 72 + 4 + 6 + 2 + 2 + 6.
            // Fields that are not modelled are zero.
            push_zero_words(r, 36);
            push_long(r, ai.info_address);
            push_zero_words(r, 3);
            push_word(r, access_info_word(0x40, old_s) + 0x20);
            push_word(r, 0xB000 + v);
        } else if (nr == 2 && (model == 4 || model == 6)) {
            // This frame comes to 60 bytes; its format word is constant because only exception 2,
            // offset 8, gets here.
            push_zero_words(r, 18);
            push_long(r, ai.info_address);
            push_zero_words(r, 3);
            push_word(r, old_s ? 0x146 : 0x142);
            push_long(r, ai.info_pc);
            push_word(r, 0x7008);
        } else if (nr == 3 && (model == 4 || model == 6)) {
            push_long(r, ai.info_address);
            push_word(r, 0x2000 + v);
        } else if (nr == 5 || nr == 6 || nr == 7 || nr == 9) {
            push_long(r, third);
            push_word(r, 0x2000 + v);
        } else if (nr >= 24 && nr <= 31 && r->m) {
            // Format 0 on the master stack, then a throwaway frame on the interrupt stack.
            push_word(r, v);
            push_long(r, pc);
            push_word(r, sr);
            // The master stack pointer is saved below the complete first frame, so a later return
            // can find it.
            r->msp = areg(r, 7);
            r->m = 0;
            areg(r, 7) = r->isp - 2;
            put_word(areg(r, 7), 0x1000 + v);
            // Only the second frame's SR gets S forced on; the first already holds the original.
            // The shared pushes below complete the second frame.
            sr |= 0x2000;
        } else {
            push_word(r, v);
        }
        push_long(r, pc);
        push_word(r, sr);
    }

    uint32_t newpc = get_long(r->vbr + v);
    if (bus_or_address)
        log_message("Exception %d (%08x) at %08x -> %08x!\n", nr, third, pc, newpc);
    // T1 and T0 still hold the interrupted program's values, since enter_handler is what clears
    // them.
    enter_handler(nr, r, pc, newpc, r->t1, r->t0);
}

static void address_error(uint32_t instruction, uint32_t write, uint16_t opcode, uint32_t pc, uint32_t addr)
{
    set_address_error_info(instruction, write, addr, pc, opcode);
    // For exception 3 the third argument reaches only the log; the frame takes its address from
    // the record.
    take_exception(3, &m68k, addr);
}

void address_error_fetch(uint16_t opcode, uint32_t pc, uint32_t addr)
{
    address_error(1, 0, opcode, pc, addr);
}

void address_error_data(uint16_t opcode, uint32_t pc, uint32_t addr)
{
    address_error(0, 0, opcode, pc, addr);
}

void address_error_write(uint16_t opcode, uint32_t pc, uint32_t addr)
{
    address_error(0, 1, opcode, pc, addr);
}

static bool in_kickstart_rom(uint32_t masked_pc)
{
    // The caller must apply the address mask first, or a PC with extra high bits would miss the
    // range.
    return masked_pc >= 0xF80000 && masked_pc <= 0xFFFFFF;
}

static bool in_emulated_rom_area(uint32_t masked_pc)
{
    return masked_pc >= 0xF00000 && masked_pc <= 0xF0FFFF;
}

uint32_t illegal_instruction(uint32_t opcode, cpu_regs *r)
{
    uint32_t pc = guest_pc(r);
    uint32_t masked = pc & r->address_mask;

    // These opcodes act as MOVEQ with bit 8 set: 0x7305 puts 5 in D1, and 0x73FF puts -1 there.
    if (mem.rom_was_encrypted && (opcode & 0xF100) == 0x7100) {
        dreg(r, (opcode >> 9) & 7) = sext8(opcode);
        r->pc_host += 2;
        load_prefetch_words(r);
        return 4;
    }
    // A zero long at 0x10 means that the guest has no illegal-instruction handler yet. After the
    // warning the opcode still goes on to exception 4 below.
    if (opcode == 0x4E7B && get_long(0x10) == 0 && in_kickstart_rom(masked) && !exceptions.kick_68020_warned) {
        host_ui_info("Your Kickstart requires a 68020 CPU");
        exceptions.kick_68020_warned = 1;
        request_restart(-1, nullptr);
    }
    if (opcode == 0xFF0D) {
        if (in_kickstart_rom(masked)) {
            // The word after the opcode is the argument, so the PC moves 4 bytes. Outside both ROM
            // ranges 0xFF0D is an ordinary line-F opcode.
            kickrep_perform(get_be16(r->pc_host + 2));
            r->pc_host += 4;
            load_prefetch_words(r);
            return 4;
        }
        if (in_emulated_rom_area(masked)) {
            // The PC stays on this opcode, so an interrupt stacks its address and returns to the
            // stop. A trace already due keeps CPU_STOPPED from being set.
            r->is_stopped = 1;
            if (!(r->special_flags & TRACE_EXCEPTION_DUE))
                r->special_flags |= CPU_STOPPED;
            return 4;
        }
    }
    if ((opcode & 0xF000) == 0xA000) {
        if (in_emulated_rom_area(masked)) {
            // The low 12 bits are the trap number, so 0xA005 calls trap 5. The handler runs with
            // the PC still on the opcode.
            trap_dispatch(static_cast<int>(opcode & 0xFFF), r);
            r->pc_host += 2;
            load_prefetch_words(r);
        } else {
            take_exception(10, r, 0);
        }
        return 4;
    }
    if ((opcode & 0xF000) == 0xF000) {
        // Line-F and illegal opcodes share one count, so together they log at most 20 messages.
        if (exceptions.illegal_message_count < ILLEGAL_MESSAGE_LIMIT) {
            log_message("B-Trap %04x at %08x (%p)\n", opcode, pc, static_cast<void *>(r->pc_host));
            exceptions.illegal_message_count++;
        }
        take_exception(11, r, 0);
        return 4;
    }
    if (exceptions.illegal_message_count < ILLEGAL_MESSAGE_LIMIT) {
        log_message("Illegal instruction: %04x at %08x -> %08x\n", opcode, pc,
                    get_long(r->vbr + 0x10));
        exceptions.illegal_message_count++;
    }
    take_exception(4, r, 0);
    return 4;
}

void take_interrupt(int nr)
{
    if (!(nr < 8 && nr >= 0)) {
        log_message("Assertion failed: nr < 8 && nr >= 0\n");
        internal_error(__FILE__, __LINE__);
    }
    m68k.is_stopped = 0;
    m68k.special_flags &= ~CPU_STOPPED;
    // Level 3 becomes exception 27, offset 0x6C.
    take_exception(24 + nr, &m68k, 0);
    // The mask is raised only after the frame is built, so the stacked SR keeps the old level. The
    // check is then requested because the mask has changed.
    m68k.imask = static_cast<uint32_t>(nr);
    m68k.special_flags |= INTERRUPT_CHECK;
}

// Whether the instruction at the PC changes the flow of control (trace on T0).
static bool changes_flow(cpu_regs *r, uint32_t op)
{
    if (op == 0x4E72 || op == 0x4E74 || op == 0x4E75 || op == 0x4E76 || op == 0x4E77)
        return true;
    if (op >= 0x4E80 && op <= 0x4EFF)
        return true;
    // BSR must be tested before the conditional branches: its condition field is 1, "false", which
    // cc_test would report as not taken.
    if ((op & 0xFF00) == 0x6100)
        return true;
    if ((op & 0xF000) == 0x6000)
        return cc_test(r->cc_flags, (op >> 8) & 0xF);
    // DBcc branches while its condition is false and the counter is not yet 0: a low word of 1
    // branches, 0 falls through.
    if ((op & 0xF0F8) == 0x50C8)
        return !cc_test(r->cc_flags, (op >> 8) & 0xF) && (dreg(r, op & 7) & 0xFFFF) != 0;
    return false;
}

void trace_step()
{
    cpu_regs *r = &m68k;
    if (r->t0 && current_prefs.cpu_type >= 2) {
        r->pc = guest_pc(r);
        r->pc_host_base = r->pc_host;
        load_prefetch_words(r);
        // With T0, an instruction that does not change the flow leaves the trace flags untouched.
        // T0 takes precedence here even if T1 is set too.
        if (!changes_flow(r, r->prefetch_op))
            return;
    } else if (!r->t1) {
        return;
    }
    // The trace moves from pending to due, with the PC noted; the exception itself is not taken
    // here.
    r->special_flags &= ~TRACE_PENDING;
    r->special_flags |= TRACE_EXCEPTION_DUE;
    exceptions.trace_pc = guest_pc(r);
}
