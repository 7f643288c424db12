// The two 8520 CIAs: timers, interrupt control, ports, time of day, the keyboard byte
// delivery and the register bank at 0xA00000-0xBFFFFF.
#pragma once
#include <cstddef>
#include <cstdint>

struct mem_bank;
extern mem_bank cia_regs_bank;
// Adds the CIAs to the memory map (start-up): 0xA00000, 2 MB.
void cia_register_banks();

// One chip. Timer fields hold 16-bit values, time-of-day fields 24-bit values, register
// images 8-bit values.
struct cia_state {
    uint32_t pra, prb, ddra, ddrb;
    uint32_t sdr;
    uint32_t icr;     // bit 0 TA, 1 TB, 2 alarm, 3 SP, 4 FLG; bit 7 while an enabled flag is set
    uint32_t imask;   // bits 0-4
    uint32_t cra, crb;
    uint32_t ta, tb;             // counters
    uint32_t latch_a, latch_b;   // reload values
    uint32_t elapsed_a, elapsed_b;
    uint32_t sdr_shift_count;    // timer A underflows left before the SP flag
    uint32_t tod, tod_latch, alarm;
    uint32_t tod_latched, tod_running;
};

constexpr int CIA_A = 0;
constexpr int CIA_B = 1;

// Event-time units of one E-clock tick (5 colour clocks).
constexpr uint32_t ECLOCK_UNITS = 2560;

// ICR flag bits.
constexpr uint32_t CIA_ICR_TA = 0x01;
constexpr uint32_t CIA_ICR_TB = 0x02;
constexpr uint32_t CIA_ICR_ALARM = 0x04;
constexpr uint32_t CIA_ICR_SP = 0x08;
constexpr uint32_t CIA_ICR_FLG = 0x10;

// The two chips and what they share. Written and read by cia.cpp alone; tests inspect and
// set it.
struct cias_state {
    cia_state cia[2];
    // Units of a started E-clock tick, carried from one timer update to the next.
    uint32_t eclock_remainder;
    // The CIA-A keyboard model: power-up stage 0-2, handshake state (0 ready, 1 waiting for
    // the CPU's read of the SDR, 2 handshake seen) and its line counters.
    int kb_power_up_stage;
    int kb_ack_state;
    uint32_t kb_line_counter;
    uint32_t kb_wait_counter;
    // Messages left for unknown CIA addresses (10 per run).
    int cia_unknown_budget = 10;
    // Host-clock time of day (the "synchronize_clock" setting): ticks left before CIA-A's
    // counter follows the host again, and host ticks minus the counter, both modulo 2^24.
    int tod_hack_countdown;
    uint32_t tod_hack_offset;
    // Last acted-upon port A bits 1 (power LED) and 0 (overlay); -1 makes the next
    // evaluation act.
    int last_power_led = -1;
    int last_overlay = -1;
    // Lines since CIA-A's time of day last ticked (cia_tod_count_line).
    uint32_t tod_line_count;
};
extern cias_state cias;

// Timers and interrupts.
void cia_event_handler();
void cia_advance_timers();
void cia_elapsed_ticks();
void cia_check_interrupts();
void cia_flag_pulse();
// The E-clock synchronisation before every register access.
void cia_wait_eclock();

// Register access by number 0-15.
uint8_t ciaa_register_read(int reg);
uint8_t ciab_register_read(int reg);
void ciaa_register_write(int reg, uint8_t value);
void ciab_register_write(int reg, uint8_t value);

// Per-line step (CIA-B time of day, keyboard delivery) and the 50/60 Hz time-of-day tick.
void cia_hsync();
void cia_tod_tick();
// A line ended: CIA-A's time of day ticks once per 59,474 colour clocks (NTSC) or 70,824
// (PAL), counted in whole lines.
void cia_tod_count_line();
void reset_cias();
void print_cia_state();

// The "CIAA" (0) and "CIAB" (1) chunk bodies. Saving writes into buffer, or into a new
// (xmalloc'ed) one when it is null, and answers it with its length stored; restoring answers the position behind the body, or null (with a message and
// the chip unchanged, the restore under way cancelled) when the body is not its size.
constexpr size_t CIA_CHUNK_SIZE = 30;
uint8_t *save_cia_state(int num, size_t *len, uint8_t *buffer);
const uint8_t *restore_cia_state(int num, const uint8_t *body, size_t len);
