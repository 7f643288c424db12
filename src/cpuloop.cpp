// The CPU main loop and the four run loops: dispatch through handler_table, advance the
// chipset clock, and handle the special flags after each instruction.
// Entry points: m68k_go (the main loop: resets, restores, the debugger, the run loop of the
// configured CPU), run_loop_fast, run_loop_prefetch_020, run_loop_prefetch_000 and
// run_loop_cycle_exact_000.
#include <atomic>
#include <cstring>

#include "cart.h"
#include "cpu_ea.h"
#include "blitter.h"
#include "copper.h"
#include "custom.h"
#include "beam.h"
#include "pacing.h"
#include "debug.h"
#include "events.h"
#include "exceptions.h"
#include "host_timer.h"
#include "log.h"
#include "main.h"
#include "memory.h"
#include "missing.h"
#include "newcpu.h"
#include "options.h"
#include "savestate.h"

// The clock advance of a CPU that waits (stopped, halted, held by the blitter): where the
// last-line hold drops the time, the host waits for the frame's deadline, so that the wait
// loop never spins on the hold.
static void advance_clock_waiting(uint32_t t)
{
    uint32_t before = cycle_clock;
    advance_chipset_clock(t);
    if (cycle_clock == before)
        wait_for_frame_deadline();
}

// Takes the pending interrupt when its level is above the mask.
static inline void check_interrupt()
{
    if (take_level7_request()) {
        take_interrupt(7);
        return;
    }
    int level = interrupt_level();
    if (level != -1 && level > static_cast<int>(m68k.imask))
        take_interrupt(level);
}

static void cartridge_hooks()
{
    uint32_t pc = guest_pc(&m68k);
    if (cart.hrtmon_state != ACTION_REPLAY_INACTIVE) {
        bool inside = pc - cart.hrtmon_rom_start < cart.hrtmon_rom_size;
        if (cart.hrtmon_state == ACTION_REPLAY_HIDE && !inside)
            cart_hrt_set_idle();
        if (cart.hrtmon_state == ACTION_REPLAY_IDLE && inside)
            cart_hrt_request_hide();
        if (cart.hrtmon_state == ACTION_REPLAY_ACTIVE && inside)
            cart_hrt_hide();
        if (cart.hrtmon_state == ACTION_REPLAY_ACTIVATE)
            cart_hrt_enter();
    }
}

static void action_replay_hooks()
{
    const int32_t state = cart.action_replay_state;
    if (!(m68k.special_flags & CARTRIDGE_ATTENTION) || state == ACTION_REPLAY_INACTIVE)
        return;
    if (state == ACTION_REPLAY_ACTIVATE || state == ACTION_REPLAY_DORESET) {
        cart_enter();
    } else if (state == ACTION_REPLAY_HIDE && !cart_pc_in_rom()) {
        cart_map_out();
        m68k.special_flags &= ~CARTRIDGE_ATTENTION;
    } else if (state == ACTION_REPLAY_WAIT_PC && guest_pc(&m68k) == cart.action_replay_wait_pc) {
        cart_wait_pc_reached();
    }
}

// Moves the bits asked for from outside the emulation thread into special_flags. The
// exchange hands each bit over once, whatever the thread does to special_flags meanwhile.
static inline void fold_special_flag_requests()
{
    if (cpu_loop.special_flag_requests.load(std::memory_order_relaxed) != 0)
        m68k.special_flags |= cpu_loop.special_flag_requests.exchange(0);
}

static inline void copper_pass()
{
    if (m68k.special_flags & COPPER_CATCH_UP_DUE)
        sync_copper();
}

// Takes a pending interrupt and answers true on a break, whose bit it clears.
static bool interrupt_and_break_pass()
{
    fold_special_flag_requests();
    if (m68k.special_flags & INTERRUPT_CHECK)
        check_interrupt();
    if (m68k.special_flags & RUN_LOOP_BREAK) {
        m68k.special_flags &= ~RUN_LOOP_BREAK;
        return true;
    }
    return false;
}

// The halted CPU: no instruction and no interrupt, the chipset running on, until a break (the
// reset that the double fault asked for, a quit, the break key). Always answers true.
static bool halted_wait()
{
    for (;;) {
        advance_clock_waiting(2048);
        copper_pass();
        fold_special_flag_requests();
        if (m68k.special_flags & RUN_LOOP_BREAK) {
            m68k.special_flags &= ~RUN_LOOP_BREAK;
            return true;
        }
    }
}

// The flag handling after an instruction of time c. Answers true when the run loop must
// return to m68k_go (break). blitter_wait is off for the cycle-exact loop.
static bool handle_special_flags(uint32_t c, bool blitter_wait)
{
    fold_special_flag_requests();
    if (m68k.special_flags & CPU_HALTED)
        return halted_wait();
    if (m68k.special_flags & CARTRIDGE_ATTENTION) {
        cartridge_hooks();
        if ((m68k.special_flags & ~CARTRIDGE_ATTENTION) == 0)
            return false;
        action_replay_hooks();
    }

    copper_pass();
    if (blitter_wait) {
        // A pending quit, reset or break ends the wait for the blitter.
        int64_t left = c;
        while ((m68k.special_flags & CPU_WAITS_FOR_BLITTER) && dma_channel_on(DMAF_BLTEN) &&
               left > 0 && !current_prefs.blitter_cycle_exact && !cpu_request_pending()) {
            int n = blitter_nasty_wait();
            if (n) {
                left -= static_cast<int64_t>(n) * 1024;
                if (left < COLOUR_CLOCK_UNITS)
                    left = 0;
                advance_clock_waiting(static_cast<uint32_t>(n) * COLOUR_CLOCK_UNITS);
            } else {
                advance_clock_waiting(2048);
            }
            copper_pass();
        }
    }

    if (m68k.special_flags & TRACE_EXCEPTION_DUE)
        take_exception(9, &m68k, exceptions.trace_pc);

    while (m68k.special_flags & CPU_STOPPED) {
        advance_clock_waiting(2048);
        copper_pass();
        if (interrupt_and_break_pass())
            return true;
        if (current_prefs.cpu_idle && current_prefs.cpu_speed && (m68k.special_flags & CPU_STOPPED) &&
            beam_line() != cpu_loop.stop_last_vpos) {
            cpu_loop.stop_last_vpos = beam_line();
            if (--cpu_loop.stop_sleep_count < 0) {
                cpu_loop.stop_sleep_count = current_prefs.cpu_idle;
                host_sleep_ms(1);
                cpu_loop.idle_sleep_count++;
            }
        }
    }

    if (m68k.special_flags & TRACE_PENDING)
        trace_step();
    return interrupt_and_break_pass();
}

enum run_loop_kind { LOOP_FAST, LOOP_PREFETCH_020, LOOP_PREFETCH_000, LOOP_CYCLE_EXACT_000 };

// One loop body for all four models; the fetch and the timing differ by kind.
template <run_loop_kind kind>
static void run_loop()
{
    uint32_t prefetch = 0, prefetch_addr = 0;
    if constexpr (kind == LOOP_PREFETCH_020) {
        prefetch_addr = guest_pc(&m68k);
        prefetch = get_long(prefetch_addr);
    }
    for (;;) {
        if (!follow_pc_block(&m68k))
            return;
        uint32_t opcode;
        if constexpr (kind == LOOP_FAST) {
            opcode = get_be16(m68k.pc_host);
        } else if constexpr (kind == LOOP_PREFETCH_020) {
            uint32_t pc = guest_pc(&m68k);
            if (pc == prefetch_addr)
                opcode = prefetch >> 16;
            else if (pc == prefetch_addr + 2)
                opcode = prefetch & 0xFFFF;
            else
                opcode = get_word(pc) & 0xFFFF;
            prefetch_addr = pc + 2;
            prefetch = get_long(prefetch_addr);
        } else {
            opcode = m68k.prefetch_op;
        }

        uint32_t result = handler_table[opcode](opcode, &m68k);
        uint32_t t = 0;
        if constexpr (kind != LOOP_CYCLE_EXACT_000) {
            t = (result & cpu_core.cycle_count_mask) | cpu_core.cycle_count_fixed;
            // The clock advance of almost every instruction in one comparison: no event falls
            // due within its time. Anything else takes the whole advance. The last line's hold
            // needs no test here: it applies only to an advance that reaches the horizontal
            // sync's due time, and the sync is always armed, so next_event_time is never later.
            if (next_event_time - cycle_clock > t) [[likely]]
                event_clock_pass(t);
            else
                advance_chipset_clock(t);
        } else {
            (void)result;
        }
        if ((m68k.special_flags | cpu_loop.special_flag_requests.load(std::memory_order_relaxed)) != 0) [[unlikely]] {
            if (handle_special_flags(t, kind != LOOP_CYCLE_EXACT_000))
                return;
        }
        if constexpr (kind == LOOP_CYCLE_EXACT_000) {
            if (!current_prefs.cpu_cycle_exact || current_prefs.cpu_type != 0)
                return;
        }
    }
}

void run_loop_fast() { run_loop<LOOP_FAST>(); }
void run_loop_prefetch_020() { run_loop<LOOP_PREFETCH_020>(); }
void run_loop_prefetch_000() { run_loop<LOOP_PREFETCH_000>(); }
void run_loop_cycle_exact_000() { run_loop<LOOP_CYCLE_EXACT_000>(); }

// The reset step of the main loop: restore, reset, and the first pass over the flags.
static void reset_step(int32_t kind)
{
    // What was left behind the clock belongs to the machine before the restore or reset.
    run_deferred_work();
    if (state_mode == STATE_MODE_RESTORING)
        savestate_restore_file(state_file_path);
    else if (state_mode == STATE_MODE_REWINDING)
        savestate_restore_capture();
    reset_all_subsystems();
    chipset_reset();
    cpu_reset();
    if (kind == HARD_RESET_NOW && mem.chip_ram != nullptr) {
        std::memset(mem.chip_ram, 0, mem.chip_ram_allocated);
        log_message("chipmem cleared\n");
    }
    if (state_mode == STATE_MODE_RESTORING || state_mode == STATE_MODE_REWINDING) {
        set_overlay(1);
        load_prefetch_words(&m68k);
    }
    savestate_close();
    load_prefetch_words(&m68k);
    if (current_prefs.sound_output == 0) {
        event_disarm(EV_AUDIO);
        schedule_next_event();
    }
    run_due_events();
    // A break here only ends this pass over the flags.
    if (m68k.special_flags)
        handle_special_flags(0, false);
    set_pc(&m68k, m68k.pc);
}

// A bus error left pending by a bad translation; an unusable stack forces a reboot.
static void pending_fault()
{
    m68k.fault_kind = 0;
    get_host_pointer(m68k.isp);
    if (m68k.isp & 1)
        m68k.fault_kind = 1;
    if (m68k.fault_kind == 0) {
        // The fault names no opcode for the frame, so it carries 0.
        set_address_error_info(0, 0, m68k.fault_address, m68k.fault_pc, 0);
        take_exception(2, &m68k, m68k.fault_pc);
    }
    if (m68k.fault_kind) {
        log_message("double bus error or corrupted stack, forcing reboot..\n");
        m68k.fault_kind = 0;
        request_reset(1);
    }
}

void m68k_go(int may_run)
{
    if (cpu_loop.cpu_loop_depth || may_run == 0) {
        log_message("Bug! m68k_go is not reentrant.\n");
        internal_error(__FILE__, __LINE__);
    }
    rebase_frame_deadline();
    set_cycle_scaling(current_prefs.cpu_speed);
    cpu_loop.cpu_loop_depth = 1;

    for (;;) {
        if (emulator.quit_state == QUIT_NOW)
            break;
        if (emulator.quit_state == RESET_NOW || emulator.quit_state == HARD_RESET_NOW) {
            int32_t kind = emulator.quit_state;
            quit_state_done();
            reset_step(kind);
        }
        if (debugger.debugger_on) {
            debugger_check();
            // Without a debugger a break request ends the run here.
            if (emulator.quit_state == QUIT_NOW)
                break;
        }
        if (m68k.fault_kind)
            pending_fault();
        // A halted CPU runs nothing until the reset.
        if (m68k.special_flags & CPU_HALTED) {
            halted_wait();
            continue;
        }

        const prefs_record &p = current_prefs;
        if (p.cpu_type == 0 && p.cpu_cycle_exact)
            run_loop_cycle_exact_000();
        else if (p.cpu_type == 0 && p.cpu_compatible)
            run_loop_prefetch_000();
        else if (p.cpu_type > 0 && p.cpu_compatible)
            run_loop_prefetch_020();
        else
            run_loop_fast();
    }
    cpu_loop.cpu_loop_depth = 0;
}
