// The CPU's records (registers, control state, the run loop's state), the status register,
// CPU reset and set-up, and the "CPU " chunk.
// Entry points: cpu_init and cpu_reset (start-up and reset), apply_cpu_prefs (the frame end),
// pack_status_register and unpack_status_register, set_cycle_scaling, cpu_state_save and
// cpu_state_restore (the "CPU " chunk).
#include "chipset.h"
#include "irq_dma.h"
#include "newcpu.h"

#include <cstdio>
#include <cstring>

#include "byteorder.h"
#include "cpu_ea.h"
#include "cpu_table.h"
#include "exceptions.h"
#include "fpu.h"
#include "log.h"
#include "memory.h"
#include "missing.h"
#include "options.h"
#include "pacing.h"
#include "savestate.h"

cpu_regs m68k;
ce_bus_ops ce_bus;

cpu_core_state cpu_core;
// The run loop's state is cpuloop.cpp's; it lives with the CPU's records so that the
// debugger's break can ask for a special flag without reaching the run loop.
cpu_loop_state cpu_loop;

int32_t movem_low_bit[256];
int32_t movem_low_bit_rev[256];
int32_t movem_next_mask[256];
int32_t movem_high_bit[256];
int32_t movem_high_bit_rev[256];
int32_t movem_next_mask_high[256];

void leave_pc_block(cpu_regs *r, uint32_t pc)
{
    set_pc(r, pc);
}

void set_cycle_scaling(int32_t cpu_speed)
{
    if (cpu_speed > 0) {
        cpu_core.cycle_count_mask = 0;
        cpu_core.cycle_count_fixed = static_cast<uint32_t>(cpu_speed);
    } else {
        cpu_core.cycle_count_mask = 0xFFFFFFFF;
        cpu_core.cycle_count_fixed = 0;
    }
}

static void build_movem_tables()
{
    for (int b = 0; b < 256; b++) {
        int low = 8, high = -1;
        for (int i = 0; i < 8; i++) {
            if (b & (1 << i)) {
                if (low == 8)
                    low = i;
                high = i;
            }
        }
        movem_low_bit[b] = low;
        movem_low_bit_rev[b] = 7 - low;
        movem_next_mask[b] = low == 8 ? 0 : b & ~(1 << low);
        movem_high_bit[b] = high;
        movem_high_bit_rev[b] = 7 - high;
        movem_next_mask_high[b] = high < 0 ? 0 : b & ~(1 << high);
    }
}

void pack_status_register(cpu_regs *r)
{
    uint32_t cc = r->cc_flags;
    r->sr = static_cast<uint16_t>((r->t1 << 15) | (r->t0 << 14) | (r->s << 13) | (r->m << 12) |
                                  ((r->imask & 7) << 8) | ((r->x_flag & FLAG_X) ? 0x10 : 0) |
                                  ((cc & FLAG_N) ? 8 : 0) | ((cc & FLAG_Z) ? 4 : 0) |
                                  ((cc & FLAG_V) ? 2 : 0) | ((cc & FLAG_C) ? 1 : 0));
}

void unpack_status_register(cpu_regs *r)
{
    uint32_t sr = r->sr;
    uint32_t cc = r->cc_flags & ~FLAG_NZVC;
    if (sr & 8)
        cc |= FLAG_N;
    if (sr & 4)
        cc |= FLAG_Z;
    if (sr & 2)
        cc |= FLAG_V;
    if (sr & 1)
        cc |= FLAG_C;
    r->cc_flags = cc;
    r->x_flag = (sr & 0x10) ? FLAG_X : 0;

    uint8_t t1 = (sr >> 15) & 1, t0 = (sr >> 14) & 1, s = (sr >> 13) & 1, m = (sr >> 12) & 1;
    uint32_t mask = (sr >> 8) & 7;
    if (t1 == r->t1 && t0 == r->t0 && s == r->s && m == r->m && mask == r->imask)
        return;

    uint8_t old_s = r->s, old_m = r->m;
    r->t1 = t1;
    r->t0 = t0;
    r->s = s;
    r->m = m;
    r->imask = mask;
    uint32_t &a7 = areg(r, 7);
    if (current_prefs.cpu_type < 2) {
        r->t0 = 0;
        r->m = 0;
        if (old_s != r->s) {
            if (r->s) {
                r->usp = a7;
                a7 = r->isp;
            } else {
                r->isp = a7;
                a7 = r->usp;
            }
        }
    } else if (old_s != r->s) {
        if (r->s) {
            r->usp = a7;
            a7 = r->m ? r->msp : r->isp;
        } else {
            if (old_m)
                r->msp = a7;
            else
                r->isp = a7;
            a7 = r->usp;
        }
    } else if (r->s && old_m != r->m) {
        if (r->m) {
            r->isp = a7;
            a7 = r->msp;
        } else {
            r->msp = a7;
            a7 = r->isp;
        }
    }

    r->special_flags |= INTERRUPT_CHECK;
    if (r->t1 || r->t0)
        r->special_flags |= TRACE_PENDING;
    else
        r->special_flags &= ~TRACE_PENDING;
}

void cpu_reset()
{
    m68k.special_flags = 0;
    // A fault left pending before the reset belongs to the program the reset ends.
    m68k.fault_kind = 0;
    if (state_mode == STATE_MODE_RESTORING || state_mode == STATE_MODE_REWINDING) {
        set_pc(&m68k, m68k.pc);
        m68k.s = (m68k.sr >> 13) & 1;
        unpack_status_register(&m68k);
        areg(&m68k, 7) = m68k.s ? m68k.isp : m68k.usp;
        return;
    }
    areg(&m68k, 7) = get_long(0xF80000);
    set_pc(&m68k, get_long(0xF80004));
    m68k.cc_flags &= CC_CLEAR_NZVC;
    m68k.x_flag = 0;
    m68k.s = 1;
    m68k.m = 0;
    m68k.t1 = m68k.t0 = 0;
    m68k.imask = 7;
    m68k.is_stopped = 0;
    m68k.vbr = m68k.sfc = m68k.dfc = 0;
    fpu_reset(&m68k);
    load_prefetch_words(&m68k);
    exceptions_cpu_reset();
}

void cpu_init()
{
    set_cycle_scaling(current_prefs.cpu_speed);
    build_movem_tables();

    char line[160];
    size_t n = 0;
    auto add = [&](const char *text) {
        size_t len = std::strlen(text);
        if (n + len < sizeof line) {
            std::memcpy(line + n, text, len);
            n += len;
        }
    };
    prefs_record &p = current_prefs;
    add("Building CPU table for configuration: 68");
    m68k.address_mask = 0xFFFFFFFF;
    if (p.cpu_compatible && p.cpu_24bit_addressing) {
        if (p.cpu_type > 3)
            p.cpu_24bit_addressing = 0;
        else if (p.cpu_type == 2 || p.cpu_type == 3)
            add("EC");
    }
    switch (p.cpu_type) {
    case 1: add("010"); break;
    case 2: add("020"); break;
    case 3: add("020/881"); break;
    case 4: add("040"); break;
    case 6: add("060"); break;
    default: add("000"); break;
    }
    if (p.cpu_cycle_exact)
        add(p.cpu_type == 0 ? " prefetch and cycle-exact" : " ~cycle-exact");
    else if (p.cpu_compatible)
        add(" prefetch");
    if (p.cpu_24bit_addressing) {
        m68k.address_mask = 0x00FFFFFF;
        add(" 24-bit addressing");
    }
    add("\n");
    line[n] = '\0';
    log_message("%s", line);

    build_instruction_table();
    build_handler_table();
}

bool apply_cpu_prefs()
{
    prefs_record &c = current_prefs;
    prefs_record &p = pending_prefs;
    if (c.cpu_type != p.cpu_type || c.cpu_compatible != p.cpu_compatible ||
        c.cpu_cycle_exact != p.cpu_cycle_exact) {
        // The prefetch words are loaded when the new model keeps them and the old one did not:
        // the prefetch model, and the cycle-exact 68000 with the compatible setting off.
        auto keeps_prefetch = [](const prefs_record &x) {
            return x.cpu_compatible || (x.cpu_type == 0 && x.cpu_cycle_exact);
        };
        if (!keeps_prefetch(c) && keeps_prefetch(p))
            load_prefetch_words(&m68k);
        c.cpu_type = p.cpu_type;
        c.cpu_compatible = p.cpu_compatible;
        c.cpu_cycle_exact = p.cpu_cycle_exact;
        c.blitter_cycle_exact = p.cpu_cycle_exact;
        build_handler_table();
    }
    bool speed_changed = c.cpu_speed != p.cpu_speed;
    if (speed_changed) {
        c.cpu_speed = p.cpu_speed;
        set_cycle_scaling(c.cpu_speed);
    }
    c.cpu_idle = p.cpu_idle;
    c.sleep_word = p.sleep_word;
    return speed_changed;
}

void cpu_shutdown_stub() {}

// The "CPU " chunk body.

static uint32_t chunk_model_number(int32_t cpu_type)
{
    switch (cpu_type) {
    case 1: return 68010;
    case 2:
    case 3: return 68020;
    case 4: return 68040;
    case 6: return 68060;
    default: return 68000;
    }
}

// Body length that a chunk of this model number carries.
static uint32_t chunk_length_for(uint32_t model)
{
    uint32_t len = 90;
    if (model > 68009)
        len += 12;
    if (model > 68019)
        len += 12;
    return len;
}

// The body, described once for its save and its restore. A restore takes the model's setting
// and the addressing flag into both preference sets, sets the stop state's flag, switches a
// 68020-and-up state at the "real" speed to "max", and builds the tables for the model.
static void describe_cpu_chunk(state_io &io)
{
    const uint32_t model = io.value_u32(chunk_model_number(current_prefs.cpu_type));
    if (io.restoring()) {
        switch (model) {
        case 68000: pending_prefs.cpu_type = 0; break;
        case 68010: pending_prefs.cpu_type = 1; break;
        case 68020: pending_prefs.cpu_type = 2; break;
        case 68040: pending_prefs.cpu_type = 4; break;
        case 68060: pending_prefs.cpu_type = 6; break;
        default: log_message("Unknown cpu type %d\n", static_cast<int>(model)); break;
        }
    }
    const uint32_t flags = io.value_u32(current_prefs.cpu_24bit_addressing ? 1 : 0);
    if (io.restoring()) {
        pending_prefs.cpu_24bit_addressing = flags & 1;
        if (model > 68000)
            pending_prefs.cpu_compatible = 0;
        current_prefs.cpu_type = pending_prefs.cpu_type;
        current_prefs.cpu_24bit_addressing = pending_prefs.cpu_24bit_addressing;
        current_prefs.cpu_compatible = pending_prefs.cpu_compatible;
        current_prefs.cpu_cycle_exact = pending_prefs.cpu_cycle_exact;
        current_prefs.blitter_cycle_exact = pending_prefs.blitter_cycle_exact;
    }

    for (int i = 0; i < 15; i++)
        io.u32(m68k.regs[i]);
    // The PC as the guest sees it; restored as the PC, whose block the reset after the
    // restore sets up.
    const uint32_t pc = io.value_u32(io.saving() ? guest_pc(&m68k) : 0);
    if (io.restoring())
        m68k.pc = pc;
    io.u16(m68k.prefetch_ext);
    io.u16(m68k.prefetch_op);
    // The two stack pointers, one of them A7 in the mode the CPU is in.
    const uint32_t usp = io.value_u32(m68k.s ? m68k.usp : areg(&m68k, 7));
    const uint32_t isp = io.value_u32(m68k.s ? areg(&m68k, 7) : m68k.isp);
    if (io.restoring()) {
        m68k.usp = usp;
        m68k.isp = isp;
    }
    if (io.saving())
        pack_status_register(&m68k);
    io.u16(m68k.sr);
    const uint32_t stopped = io.value_u32(m68k.is_stopped ? 1 : 0);
    if (io.restoring()) {
        m68k.is_stopped = stopped & 1;
        if (m68k.is_stopped)
            m68k.special_flags |= CPU_STOPPED;
    }
    if (model > 68009) {
        io.u32(m68k.dfc);
        io.u32(m68k.sfc);
        io.u32(m68k.vbr);
    }
    if (model > 68019) {
        io.u32(cpu_core.caar);
        io.u32(cpu_core.cacr);
        io.u32(m68k.msp);
        if (io.restoring() && pending_prefs.cpu_speed == 0) {
            pending_prefs.cpu_speed = -1;
            current_prefs.cpu_speed = -1;
        }
    }
    if (io.restoring()) {
        log_message("CPU %d%s%03d, PC=%08x\n", static_cast<int>(model / 1000), (flags & 1) ? "EC" : "",
                    static_cast<int>(model % 1000), m68k.pc);
        cpu_init();
    }
}

uint8_t *cpu_state_save(size_t *length, uint8_t *buffer)
{
    if (buffer == nullptr)
        buffer = static_cast<uint8_t *>(xmalloc(CPU_STATE_MAX_SIZE));
    return state_save_body(buffer, length, describe_cpu_chunk);
}

const uint8_t *cpu_state_restore(const uint8_t *body, size_t length)
{
    if (length < 4) {
        log_message("CPU state chunk too short (%zu bytes)\n", length);
        return nullptr;
    }
    // The body's own length follows from its model; the bytes after it are not its.
    const uint32_t need = chunk_length_for(get_be32(body));
    if (length < need) {
        log_message("CPU state chunk too short (%zu bytes, %u needed)\n", length, need);
        return nullptr;
    }
    return state_restore_leading(body, need, describe_cpu_chunk);
}
