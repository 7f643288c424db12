// The two 8520 CIAs. CIA-A raises level 2 (INTREQ PORTS), CIA-B level 6 (EXTER). Timers count
// E-clock ticks of 2,560 event-time units; they are not stepped per tick but brought up to
// date when the CIA slot falls due, on every register access and on a state save, and the
// slot is always due at the earliest underflow.
// Entry points: cia_regs_bank (the memory map's bank at 0xA00000-0xBFFFFF), the register
// accesses ciaa_register_read/write and ciab_register_read/write, cia_event_handler (event
// slot 3), cia_hsync, cia_tod_count_line and cia_tod_tick (the line steps and the time-of-day
// tick),
// cia_check_interrupts (after INTREQ writes), cia_flag_pulse (the FLG input), reset_cias,
// save_cia_state and restore_cia_state (the "CIAA" and "CIAB" chunks).
#include "cia.h"

#include <cstring>
#include <initializer_list>

#include "akiko.h"
#include "beam.h"
#include "cart.h"
#include "chipset.h"
#include "disk.h"
#include "events.h"
#include "host_timer.h"
#include "host_ui.h"
#include "inputdevice.h"
#include "irq_dma.h"
#include "keybuf.h"
#include "kickrep.h"
#include "log.h"
#include "memory.h"
#include "missing.h"
#include "newcpu.h"
#include "options.h"
#include "pacing.h"
#include "savestate.h"

cias_state cias;

constexpr uint32_t TOD_MASK = 0xFFFFFF;
constexpr uint32_t CIA_INTREQ[2] = {0x8008, 0xA000};   // PORTS, EXTER

// ---- Timers and interrupts ---------------------------------------------------------------

static inline bool counts_ticks_a(const cia_state &c) { return (c.cra & 0x21) == 0x01; }
static inline bool counts_ticks_b(const cia_state &c) { return (c.crb & 0x61) == 0x01; }
static inline bool counts_underflows_b(const cia_state &c) { return (c.crb & 0x41) == 0x41; }

static void cia_raise(int num, uint32_t bit)
{
    cia_state &c = cias.cia[num];
    c.icr |= bit;
    if (c.icr & c.imask) {
        c.icr |= 0x80;
        intreq_write_core(static_cast<uint16_t>(CIA_INTREQ[num]));
    } else {
        c.icr &= 0x7F;
    }
}

// E-clock ticks since the last timer update; with remainder set, the units of the started
// tick are stored back.
static uint32_t eclock_ticks(bool keep_remainder)
{
    uint64_t units = static_cast<uint64_t>(cycle_clock - event_table[EV_CIA].previous) + cias.eclock_remainder;
    if (keep_remainder)
        cias.eclock_remainder = static_cast<uint32_t>(units % ECLOCK_UNITS);
    return static_cast<uint32_t>(units / ECLOCK_UNITS);
}

// The ticks a timer counting ticks takes: the slot is due at its underflow, so it has at most
// counter + 1 pending. More means the slot missed the underflow (its time stamp or the clock
// was set anew under it); the timer then underflows now, once.
static inline uint32_t pending_ticks(uint32_t counter, uint32_t ticks)
{
    return ticks > counter + 1 ? counter + 1 : ticks;
}

void cia_advance_timers()
{
    uint32_t ticks = eclock_ticks(true);
    bool under_a[2] = {false, false}, under_b[2] = {false, false}, sp[2] = {false, false};
    for (int n = 0; n < 2; n++) {
        cia_state &c = cias.cia[n];
        if (counts_ticks_a(c)) {
            uint32_t t = pending_ticks(c.ta, ticks);
            if (t == c.ta + 1) {
                under_a[n] = true;
                if ((c.cra & 0x48) == 0x40 && c.sdr_shift_count != 0 && --c.sdr_shift_count == 0)
                    sp[n] = true;
                if (counts_underflows_b(c)) {
                    if (c.tb == 0)
                        under_b[n] = true;
                    c.tb--;
                }
            }
            c.ta -= t;
        }
        if (counts_ticks_b(c)) {
            uint32_t t = pending_ticks(c.tb, ticks);
            if (t == c.tb + 1)
                under_b[n] = true;
            c.tb -= t;
        }
    }
    for (int n = 0; n < 2; n++) {
        cia_state &c = cias.cia[n];
        if (under_a[n]) {
            cia_raise(n, CIA_ICR_TA);
            c.ta = c.latch_a;
            if (c.cra & 0x08)
                c.cra &= ~1u;
        }
        if (under_b[n]) {
            cia_raise(n, CIA_ICR_TB);
            c.tb = c.latch_b;
            if (c.crb & 0x08)
                c.crb &= ~1u;
        }
        if (sp[n])
            cia_raise(n, CIA_ICR_SP);
    }
}

// Arms the CIA slot for the earliest underflow of a timer counting ticks, measured from now.
static void cia_reschedule()
{
    bool any = false;
    uint32_t nearest = 0xFFFFFFFFu;
    for (const cia_state &c : cias.cia) {
        if (counts_ticks_a(c)) {
            uint32_t d = (c.ta + 1) * ECLOCK_UNITS - cias.eclock_remainder;
            nearest = d < nearest ? d : nearest;
            any = true;
        }
        if (counts_ticks_b(c)) {
            uint32_t d = (c.tb + 1) * ECLOCK_UNITS - cias.eclock_remainder;
            nearest = d < nearest ? d : nearest;
            any = true;
        }
    }
    event_start_interval(EV_CIA);
    if (any)
        event_arm(EV_CIA, cycle_clock + nearest);
    else
        event_disarm(EV_CIA);
    schedule_next_event();
}

void cia_event_handler()
{
    cia_advance_timers();
    cia_reschedule();
}

// Slot 3 is the CIAs'.
static const event_registration cia_event(EV_CIA, cia_event_handler);

void cia_elapsed_ticks()
{
    uint32_t ticks = eclock_ticks(false);
    for (int n = 0; n < 2; n++) {
        cia_state &c = cias.cia[n];
        c.elapsed_a = 0;
        c.elapsed_b = 0;
        if (counts_ticks_a(c))
            c.elapsed_a = pending_ticks(c.ta, ticks);
        if (counts_ticks_b(c))
            c.elapsed_b = pending_ticks(c.tb, ticks);
    }
}

void cia_check_interrupts()
{
    for (int n = 0; n < 2; n++) {
        cia_state &c = cias.cia[n];
        if (c.icr & c.imask) {
            c.icr |= 0x80;
            intreq_write_core(static_cast<uint16_t>(CIA_INTREQ[n]));
        } else {
            c.icr &= 0x7F;
        }
    }
}

void cia_flag_pulse()
{
    cia_raise(CIA_B, CIA_ICR_FLG);
}

// The access ends at phase 2304 of an E-clock period, at least 1,280 units from now.
void cia_wait_eclock()
{
    uint32_t phase = (cycle_clock - event_table[EV_CIA].previous) % ECLOCK_UNITS;
    advance_chipset_clock(phase > 1024 ? 4864 - phase : 2304 - phase);
}

// ---- Time of day -------------------------------------------------------------------------

static void tod_alarm_check(int num)
{
    if (((cias.cia[num].tod ^ cias.cia[num].alarm) & TOD_MASK) == 0)
        cia_raise(num, CIA_ICR_ALARM);
}

// Host time in time-of-day ticks, modulo 2^24.
static uint32_t tod_host_ticks()
{
    host_wallclock now = host_timer.host_wallclock_source();
    bool ntsc = current_prefs.ntsc != 0;
    uint64_t ticks = static_cast<uint64_t>(now.seconds) * (ntsc ? 60u : 50u) +
                     static_cast<uint64_t>(now.microseconds / (ntsc ? 16666 : 20000));
    return static_cast<uint32_t>(ticks) & TOD_MASK;
}

static void tod_hack_rearm()
{
    cias.tod_hack_countdown = 500;
    cias.tod_hack_offset = (tod_host_ticks() - cias.cia[CIA_A].tod) & TOD_MASK;
}

static void tod_count(int num)
{
    cias.cia[num].tod = (cias.cia[num].tod + 1) & TOD_MASK;
    tod_alarm_check(num);
}

void cia_tod_tick()
{
    cia_state &a = cias.cia[CIA_A];
    if (!a.tod_running)
        return;
    if (!current_prefs.synchronize_clock) {
        tod_count(CIA_A);
        return;
    }
    if (cias.tod_hack_countdown > 0 && --cias.tod_hack_countdown == 0) {
        cias.tod_hack_offset = (tod_host_ticks() - a.tod) & TOD_MASK;
        log_message("TOD_HACK re-initialized CIATOD=%.6X\n", a.tod);
    }
    if (cias.tod_hack_countdown != 0) {
        tod_count(CIA_A);
        return;
    }
    uint32_t t = (tod_host_ticks() - cias.tod_hack_offset) & TOD_MASK;
    // The counter never steps back by less than 10 ticks.
    if (((a.tod - t) & TOD_MASK) <= 9)
        return;
    a.tod = t;
    tod_alarm_check(CIA_A);
}

// ---- Keyboard delivery -------------------------------------------------------------------

static void keyboard_line()
{
    cia_state &a = cias.cia[CIA_A];
    if (!keybuf_has_keys() || (a.cra & 0x40))
        return;
    if ((++cias.kb_line_counter & 15) != 0)
        return;
    if (cias.kb_ack_state == 2) {
        cias.kb_ack_state = 0;
        return;
    }
    if (cias.kb_ack_state == 1) {
        if ((++cias.kb_wait_counter & 15) == 0)
            cias.kb_ack_state = 0;
        return;
    }
    if (cias.kb_power_up_stage == 0) {
        a.sdr = 0x04;   // power-up stream code 0xFD as it travels on the keyboard line
        cias.kb_power_up_stage = 1;
    } else if (cias.kb_power_up_stage == 1) {
        a.sdr = 0x02;   // end of the stream, 0xFE
        cias.kb_power_up_stage = 2;
    } else {
        a.sdr = ~keybuf_take() & 0xFF;
        cias.kb_ack_state = 1;
    }
    cia_raise(CIA_A, CIA_ICR_SP);
    cias.kb_wait_counter = 0;
}

void cia_tod_count_line()
{
    cias.tod_line_count++;
    if (cias.tod_line_count >= (59474u + (current_prefs.ntsc ? 0u : 11350u)) / beam_cck_per_line()) {
        cia_tod_tick();
        cias.tod_line_count = 0;
    }
}

void cia_hsync()
{
    if (cias.cia[CIA_B].tod_running)
        tod_count(CIA_B);
    keyboard_line();
}

// ---- Ports -------------------------------------------------------------------------------

// CIA-A port A after a PRA or DDRA write: power LED (bit 1, on when 0) and overlay (bit 0,
// chip RAM at 0 when 0). Input bits count as 1.
static void port_a_evaluate()
{
    const cia_state &a = cias.cia[CIA_A];
    int value = static_cast<int>((a.pra | ~a.ddra) & 0xFF);
    if ((value & 2) != cias.last_power_led) {
        cias.last_power_led = value & 2;
        int on = (value & 2) == 0;
        host_ui_led(0, on);
        ui_status.power_led = static_cast<uint8_t>(on);
        disk_power_led(on);
    }
    if ((value & 1) != cias.last_overlay) {
        cias.last_overlay = value & 1;
        if ((value & 1) == 0 || kickstart_replacement_active)
            set_overlay(1);
        else if (!(current_prefs.chipset & 4))
            set_overlay(0);
    }
}

// PB6/PB7 show timer A and B outputs when PBON is set (pulse mode reads 0).
static uint32_t port_b_timer_bits(const cia_state &c, uint32_t v)
{
    if (c.cra & 0x02)
        v = (v & ~0x40u) | ((c.cra & 0x04) ? (c.cra & 1) << 6 : 0);
    if (c.crb & 0x02)
        v = (v & ~0x80u) | ((c.crb & 0x04) ? (c.crb & 1) << 7 : 0);
    return v;
}

static uint8_t ciaa_port_a_read()
{
    const cia_state &a = cias.cia[CIA_A];
    cart_cia_hook();
    uint32_t v = disk_cia_status() & 0x3C;
    v |= input_cia_fire_read() & 0xC0;
    v |= ((a.pra & a.ddra) | ~a.ddra) & 0x03;
    v = (v & ~(a.ddra & 0xC0)) | (a.pra & a.ddra & 0xC0);
    return static_cast<uint8_t>(v);
}

// ---- Register reads and writes -----------------------------------------------------------

static uint8_t register_read(int num, int reg)
{
    cia_state &c = cias.cia[num];
    cia_elapsed_ticks();
    uint32_t v = 0;
    switch (reg & 15) {
    case 0:
        if (num == CIA_A)
            return ciaa_port_a_read();
        // CIA-B port A: the parallel port's control lines carry the parallel joysticks' fire
        // buttons (bits 0 and 2); without the adapter the port reads 0.
        return input_maps.parallel_joysticks_used ? input_parport_read_hook(1, static_cast<uint8_t>(c.pra), static_cast<uint8_t>(c.ddra)) : 0;
    case 1:
        v = num == CIA_A ? input_parport_read_hook(0, static_cast<uint8_t>(c.prb), static_cast<uint8_t>(c.ddrb))
                         : c.prb;
        return static_cast<uint8_t>(port_b_timer_bits(c, v));
    case 2:
        return static_cast<uint8_t>(c.ddra);
    case 3:
        return static_cast<uint8_t>(c.ddrb);
    case 4:
        return static_cast<uint8_t>(c.ta - c.elapsed_a);
    case 5:
        return static_cast<uint8_t>((c.ta - c.elapsed_a) >> 8);
    case 6:
        return static_cast<uint8_t>(c.tb - c.elapsed_b);
    case 7:
        return static_cast<uint8_t>((c.tb - c.elapsed_b) >> 8);
    case 8:
        if (c.tod_latched) {
            c.tod_latched = 0;
            return static_cast<uint8_t>(c.tod_latch);
        }
        return static_cast<uint8_t>(c.tod);
    case 9:
        return static_cast<uint8_t>((c.tod_latched ? c.tod_latch : c.tod) >> 8);
    case 10:
        c.tod_latch = c.tod;
        c.tod_latched = 1;
        return static_cast<uint8_t>(c.tod >> 16);
    case 11:
        return 0;
    case 12:
        if (num == CIA_A && cias.kb_ack_state == 1)
            cias.kb_ack_state = 2;   // the keyboard handshake
        return static_cast<uint8_t>(c.sdr);
    case 13:
        v = c.icr;
        c.icr = 0;
        return static_cast<uint8_t>(v);
    case 14:
        return static_cast<uint8_t>(c.cra);
    default:
        return static_cast<uint8_t>(c.crb);
    }
}

// A register as a read would show it, without the read's effects: no timer update (the
// counters as of their last one), no TOD latch, no ICR clear, no keyboard handshake, and the
// ports as their outputs drive them.
static uint8_t register_peek(int num, int reg)
{
    const cia_state &c = cias.cia[num];
    uint32_t v = 0;
    switch (reg & 15) {
    case 0: v = (c.pra & c.ddra) | ~c.ddra; break;
    case 1: v = (c.prb & c.ddrb) | ~c.ddrb; break;
    case 2: v = c.ddra; break;
    case 3: v = c.ddrb; break;
    case 4: v = c.ta; break;
    case 5: v = c.ta >> 8; break;
    case 6: v = c.tb; break;
    case 7: v = c.tb >> 8; break;
    case 8: v = c.tod_latched ? c.tod_latch : c.tod; break;
    case 9: v = (c.tod_latched ? c.tod_latch : c.tod) >> 8; break;
    case 10: v = (c.tod_latched ? c.tod_latch : c.tod) >> 16; break;
    case 11: v = 0; break;
    case 12: v = c.sdr; break;
    case 13: v = c.icr; break;
    case 14: v = c.cra; break;
    default: v = c.crb; break;
    }
    return static_cast<uint8_t>(v);
}

uint8_t ciaa_register_read(int reg) { return register_read(CIA_A, reg); }
uint8_t ciab_register_read(int reg) { return register_read(CIA_B, reg); }

static void write_tod(int num, int reg, uint32_t v)
{
    cia_state &c = cias.cia[num];
    int shift = (reg - 8) * 8;
    uint32_t *target = (c.crb & 0x80) ? &c.alarm : &c.tod;
    *target = (*target & ~(0xFFu << shift)) | (v << shift);
    if (target == &c.alarm)
        return;
    if (reg == 8) {
        c.tod_running = 1;
        tod_alarm_check(num);
        if (num == CIA_A && current_prefs.synchronize_clock)
            tod_hack_rearm();
    } else if (reg == 10) {
        c.tod_running = 0;
    }
}

static void register_write(int num, int reg, uint8_t byte)
{
    cia_state &c = cias.cia[num];
    uint32_t v = byte;
    switch (reg & 15) {
    case 0:
        if (num == CIA_A) {
            c.pra = (c.pra & 0x3C) | (v & 0xC3);
            port_a_evaluate();
            input_cia_fire_write(static_cast<uint8_t>(c.pra), static_cast<uint8_t>(c.ddra));
        } else {
            c.pra = v;
        }
        return;
    case 1:
        c.prb = v;
        if (num == CIA_B)
            disk_prb_write(byte);
        return;
    case 2:
        c.ddra = v;
        if (num == CIA_A) {
            port_a_evaluate();
            // The fire lines turn into outputs or inputs: the CD32 pad's clock sees it.
            input_cia_fire_write(static_cast<uint8_t>(c.pra), static_cast<uint8_t>(c.ddra));
        }
        return;
    case 3:
        c.ddrb = v;
        return;
    case 4:
    case 6:
        cia_advance_timers();
        if (reg == 4)
            c.latch_a = (c.latch_a & 0xFF00) | v;
        else
            c.latch_b = (c.latch_b & 0xFF00) | v;
        cia_reschedule();
        return;
    case 5:
    case 7: {
        cia_advance_timers();
        uint32_t &latch = reg == 5 ? c.latch_a : c.latch_b;
        uint32_t &counter = reg == 5 ? c.ta : c.tb;
        uint32_t &control = reg == 5 ? c.cra : c.crb;
        latch = (latch & 0xFF) | (v << 8);
        if (!(control & 1))
            counter = latch;
        if (control & 8) {   // one-shot: the high byte loads and starts the timer
            counter = latch;
            control |= 1;
        }
        cia_reschedule();
        return;
    }
    case 8:
    case 9:
    case 10:
        write_tod(num, reg, v);
        return;
    case 11:
        return;
    case 12:
        cia_advance_timers();
        c.sdr = v;
        if (!(c.cra & 0x40))
            c.sdr_shift_count = 0;
        if ((c.cra & 0x41) == 0x41 && c.sdr_shift_count == 0)
            c.sdr_shift_count = 16;
        cia_reschedule();
        return;
    case 13:
        if (v & 0x80)
            c.imask |= v & 0x1F;
        else
            c.imask &= ~v;
        return;
    case 14:
        cia_advance_timers();
        c.cra = v & 0x7F;
        if (v & 0x10) {
            c.cra &= ~0x10u;
            c.ta = c.latch_a;
        }
        cia_reschedule();
        return;
    default:
        cia_advance_timers();
        c.crb = v;
        if (v & 0x10) {
            c.crb &= ~0x10u;
            c.tb = c.latch_b;
        }
        cia_reschedule();
        return;
    }
}

void ciaa_register_write(int reg, uint8_t value) { register_write(CIA_A, reg, value); }
void ciab_register_write(int reg, uint8_t value) { register_write(CIA_B, reg, value); }

// ---- The bank ----------------------------------------------------------------------------
// reg = A8-A11; CIA-A is selected by A12 = 0 and answers on odd bytes, CIA-B by A13 = 0 on
// even bytes. While the CD32 chip is present, 0xB80000-0xB800FF are its registers.

static inline bool is_akiko(uint32_t addr) { return cd32_present && (addr & 0xFFFFFF00u) == 0xB80000u; }
static inline int reg_of(uint32_t addr) { return static_cast<int>((addr >> 8) & 0xF); }
static inline int sel_of(uint32_t addr) { return static_cast<int>((addr >> 12) & 3); }

// After the register access the bus cycle takes one more colour clock.
static inline void access_end() { advance_chipset_clock(COLOUR_CLOCK_UNITS); }

static uint32_t unknown_read(const char *who, uint32_t addr, uint32_t value)
{
    if (cias.cia_unknown_budget > 0) {
        cias.cia_unknown_budget--;
        log_message("%s: unknown CIA address %x PC=%x\n", who, addr, guest_pc(&m68k));
    }
    if (current_prefs.cpu_type == 0 && current_prefs.cpu_compatible)
        return m68k.prefetch_op;
    return value;
}

static void unknown_write(const char *who, uint32_t addr, uint32_t value)
{
    if (cias.cia_unknown_budget > 0) {
        cias.cia_unknown_budget--;
        log_message("%s: unknown CIA address %x %x\n", who, addr, value);
    }
}

static uint32_t cia_bget(uint32_t addr)
{
    if (is_akiko(addr))
        return akiko_bget(addr);
    cia_wait_eclock();
    int reg = reg_of(addr);
    uint32_t v = 0xFF;
    switch (sel_of(addr)) {
    case 0:
        v = (addr & 1) ? ciaa_register_read(reg) : ciab_register_read(reg);
        break;
    case 1:
        v = (addr & 1) ? 0xFF : ciab_register_read(reg);
        break;
    case 2:
        v = (addr & 1) ? ciaa_register_read(reg) : 0xFF;
        break;
    default: {
        uint32_t w = unknown_read("cia_bget", addr, 0xFFFF);
        v = (addr & 1) ? (w & 0xFF) : ((w >> 8) & 0xFF);
        break;
    }
    }
    access_end();
    return v;
}

static uint32_t cia_wget(uint32_t addr)
{
    if (is_akiko(addr))
        return akiko_wget(addr);
    cia_wait_eclock();
    int reg = reg_of(addr);
    uint32_t v = 0xFFFF;
    switch (sel_of(addr)) {
    case 0: {
        uint32_t high = ciab_register_read(reg);   // CIA-B first
        v = (high << 8) | ciaa_register_read(reg);
        break;
    }
    case 1:
        v = (static_cast<uint32_t>(ciab_register_read(reg)) << 8) | 0xFF;
        break;
    case 2:
        v = 0xFF00 | ciaa_register_read(reg);
        break;
    default:
        v = unknown_read("cia_wget", addr, 0xFFFF) & 0xFFFF;
        break;
    }
    access_end();
    return v;
}

// The bank's peek: the word cia_wget would answer, from register_peek, without the E-clock
// wait; the CD32 chip's registers and the unknown space show an open bus.
static uint32_t cia_wpeek(uint32_t addr)
{
    if (is_akiko(addr))
        return 0xFFFF;
    int reg = reg_of(addr);
    switch (sel_of(addr)) {
    case 0: return (static_cast<uint32_t>(register_peek(CIA_B, reg)) << 8) | register_peek(CIA_A, reg);
    case 1: return (static_cast<uint32_t>(register_peek(CIA_B, reg)) << 8) | 0xFF;
    case 2: return 0xFF00u | register_peek(CIA_A, reg);
    default: return 0xFFFF;
    }
}

static uint32_t cia_reg_lget(uint32_t addr)
{
    if (is_akiko(addr))
        return akiko_lget(addr);
    uint32_t high = cia_wget(addr);
    return (high << 16) | cia_wget(addr + 2);
}

static void cia_bput(uint32_t addr, uint32_t value)
{
    if (is_akiko(addr)) {
        akiko_bput(addr, value);
        return;
    }
    cia_wait_eclock();
    int reg = reg_of(addr);
    uint8_t byte = static_cast<uint8_t>(value);
    if ((addr & 0x3000) == 0x3000)
        unknown_write("cia_bput", addr, value & 0xFF);
    if ((addr & 0x2000) == 0)
        ciab_register_write(reg, byte);
    if ((addr & 0x1000) == 0)
        ciaa_register_write(reg, byte);
    access_end();
}

static void cia_wput(uint32_t addr, uint32_t value)
{
    if (is_akiko(addr)) {
        akiko_wput(addr, value);
        return;
    }
    cia_wait_eclock();
    int reg = reg_of(addr);
    if ((addr & 0x3000) == 0x3000)
        unknown_write("cia_wput", addr, value & 0xFFFF);
    if ((addr & 0x2000) == 0)
        ciab_register_write(reg, static_cast<uint8_t>(value >> 8));
    if ((addr & 0x1000) == 0)
        ciaa_register_write(reg, static_cast<uint8_t>(value));
    access_end();
}

static void cia_reg_lput(uint32_t addr, uint32_t value)
{
    if (is_akiko(addr)) {
        akiko_lput(addr, value);
        return;
    }
    cia_wput(addr, value >> 16);
    cia_wput(addr + 2, value & 0xFFFF);
}

mem_bank cia_regs_bank = {cia_reg_lget, cia_wget, cia_bget, cia_reg_lput, cia_wput, cia_bput,
                          bad_translation, check_none, nullptr, cia_wpeek};

void cia_register_banks()
{
    memory_map_register(map_step::cia_regs, &cia_regs_bank, 0xA0, 0x20, bus_route::cia);
}

// ---- Reset, dump and state chunks --------------------------------------------------------

void reset_cias()
{
    cias.tod_hack_offset = 0;
    if (current_prefs.synchronize_clock)
        tod_hack_rearm();
    cias.kb_power_up_stage = 0;
    cias.kb_ack_state = 0;
    cias.last_power_led = -1;
    cias.last_overlay = -1;
    if (state_mode == STATE_MODE_IDLE) {
        for (int n = 0; n < 2; n++) {
            cia_state &c = cias.cia[n];
            uint32_t prb = c.prb, ddrb = c.ddrb;
            std::memset(&c, 0, sizeof c);
            c.prb = prb;
            c.ddrb = ddrb;
            c.ta = c.tb = c.latch_a = c.latch_b = 0xFFFF;
            c.cra = c.crb = 4;
        }
        cias.cia[CIA_B].pra = 0x8C;
        cias.eclock_remainder = 0;
    }
    cia_reschedule();
    if (!kickstart_replacement_active)
        set_overlay(0);
    if (state_mode != STATE_MODE_IDLE) {
        port_a_evaluate();
        disk_prb_write(static_cast<uint8_t>(cias.cia[CIA_B].prb));
    }
    if (cd32_present) {
        akiko_stop();
        if (!akiko_start())
            cd32_present = 0;
    }
}

void print_cia_state()
{
    for (int n = 0; n < 2; n++) {
        const cia_state &c = cias.cia[n];
        log_message("%c: CRA %02x CRB %02x ICR %02x IM %02x TA %04x (%04x) TB %04x (%04x)\n",
                    n == CIA_A ? 'A' : 'B', c.cra, c.crb, c.icr, c.imask, c.ta, c.latch_a, c.tb,
                    c.latch_b);
        log_message("TOD %06x ALARM %06x %c%c\n", c.tod, c.alarm, c.tod_latched ? 'L' : ' ',
                    c.tod_running ? ' ' : 'S');
    }
}

// A value of up to 24 bits stored low byte first.
static void u8_run_low_first(state_io &io, uint32_t &field, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= io.value_u8(field >> (8 * i)) << (8 * i);
    if (io.restoring())
        field = v;
}

// The "CIAA" or "CIAB" body of chip num.
static void describe_cia_chunk(state_io &io, int num)
{
    cia_state &c = cias.cia[num & 1];
    if (io.saving())
        cia_elapsed_ticks();
    io.u8(c.pra);
    io.u8(c.prb);
    io.u8(c.ddra);
    io.u8(c.ddrb);
    // The counters as they stand now.
    const uint32_t ta = io.value_u16(c.ta - c.elapsed_a);
    const uint32_t tb = io.value_u16(c.tb - c.elapsed_b);
    if (io.restoring()) {
        c.ta = ta;
        c.tb = tb;
    }
    u8_run_low_first(io, c.tod, 3);
    io.zeros(1);
    io.u8(c.sdr);
    io.u8(c.icr);
    io.u8(c.cra, 0x6F);   // LOAD and CRA bit 7 are never stored
    io.u8(c.crb, 0xEF);
    io.u8(c.imask, 0x1F);
    u8_run_low_first(io, c.latch_a, 2);
    u8_run_low_first(io, c.latch_b, 2);
    u8_run_low_first(io, c.tod_latch, 3);
    u8_run_low_first(io, c.alarm, 3);
    const uint32_t flags = io.value_u8((c.tod_latched ? 1u : 0u) | (c.tod_running ? 2u : 0u));
    if (io.restoring()) {
        c.tod_latched = flags & 1;
        c.tod_running = (flags >> 1) & 1;
    }
    // Colour clocks into the E-clock tick under way now. Only CIA-B's copy counts on a
    // restore; a value past the tick is taken as 0.
    uint32_t units = 0;
    if (io.saving())
        units = static_cast<uint32_t>(
            (static_cast<uint64_t>(cycle_clock - event_table[EV_CIA].previous) + cias.eclock_remainder) % ECLOCK_UNITS);
    const uint32_t fraction = io.value_u8(units / COLOUR_CLOCK_UNITS);
    if (io.restoring() && num == CIA_B)
        cias.eclock_remainder = fraction < ECLOCK_UNITS / COLOUR_CLOCK_UNITS ? fraction * COLOUR_CLOCK_UNITS : 0;
    io.u8(c.sdr_shift_count);
    if (io.restoring())
        c.elapsed_a = c.elapsed_b = 0;
}

uint8_t *save_cia_state(int num, size_t *len, uint8_t *buffer)
{
    if (buffer == nullptr)
        buffer = static_cast<uint8_t *>(xmalloc(CIA_CHUNK_SIZE));
    return state_save_body(buffer, len, [num](state_io &io) { describe_cia_chunk(io, num); });
}

const uint8_t *restore_cia_state(int num, const uint8_t *body, size_t len)
{
    static const char *const names[2] = {"CIAA", "CIAB"};
    return state_restore_body(names[num & 1], body, len, CIA_CHUNK_SIZE,
                              [num](state_io &io) { describe_cia_chunk(io, num); });
}
