// The copper: the display coprocessor that runs instruction lists from chip RAM in step with
// the beam. It is run lazily, brought up to the beam by whoever could observe it.
// Entry points: run_copper_to_hpos and sync_copper (the catch-ups of the register accesses,
// the CPU loops, the chip bus and the line end), write_coplc/write_copjmp/write_copcon (its
// registers), copper_line_start, copper_frame_restart, copper_dma_switched and
// copper_blitter_done (the beam, the DMA control and the blitter), copper_decide_passed_cycles
// (the fetch-start decision), describe_copper_pointers and describe_copcon (its words of the
// "CHIP" chunk).
#pragma once
#include <cstdint>

class state_io;

// The copper's state machine (the restart and re-arm tests compare these numbers).
enum copper_states : uint8_t {
    COP_stop = 0,             // stopped until the next restart
    COP_jump_delay = 1,       // a jump's second cycle of delay
    COP_read1_wr_in4 = 2,     // a MOVE with a delayed write fetched
    COP_write = 3,            // a MOVE's write is due
    COP_ready = 4,            // the next first word is to be fetched
    COP_read2_wr_in2 = 5,     // first word fetched, the delayed MOVE's write due
    COP_read2 = 6,            // first word fetched, the second is to be fetched
    COP_wait_blitter = 7,     // a satisfied WAIT waits for the blitter to finish
    COP_wait_in2 = 8,         // a WAIT fetched, two cycles of delay
    COP_wait_in1 = 9,
    COP_skip_in2 = 10,        // a SKIP fetched, two cycles of delay
    COP_skip_in1 = 11,
    COP_wait_start = 12,      // a WAIT to evaluate
    COP_wait = 13,            // waiting for the beam position
    COP_skip = 14,            // a SKIP to evaluate
    COP_jump_move = 15,       // a MOVE to COPJMP1/COPJMP2 was executed
};

struct copper_state {
    uint16_t fetched_first, fetched_second;   // the words last read by the two fetches
    uint16_t i1, i2;                          // the current instruction
    uint8_t state;
    uint8_t saved_state;    // the state when a jump was asked while none was pending
    uint32_t ip;            // chip RAM address of the next word to fetch
    uint32_t instr_end;     // ip after the current instruction's second word
    int hpos;               // the first colour clock of the line not yet processed (even)
    uint32_t vpos;          // the line of the last restart
    uint32_t skip_next;     // a satisfied SKIP makes the next MOVE a no-operation
    int vcmp, hcmp;         // the compare positions of the current WAIT or SKIP
    int pending_jump;       // 0 none, 1 or 2: the list to jump to in the next cycle
    // The cycles from passed_from up to passed_to (= hpos then) that a waiting copper passed
    // in one step before their fetch-start decisions were taken: the catch-ups take them
    // as they reach each. None while passed_from is not below passed_to.
    int passed_from, passed_to;
    // The copper runs on the current line; with COPPER_CATCH_UP_DUE the CPU loops catch it up.
    uint32_t copper_active;
    uint16_t copcon;        // COPCON (bit 1: the copper may write from 0x40 up, all on AGA)
    uint32_t cop1lc, cop2lc;   // the first and second list addresses
};
// Written only by this component's functions. Read on their hot paths by the register
// accesses, the chip bus's colour-clock step and the line end (copper_active: is there a
// catch-up to run), and by the tests.
extern copper_state cop_state;

// Handler of event slot 1 (never armed: the copper runs through catch-ups).
void copper_handler();
// Catches the copper up to the current beam position (run loops, COPPER_CATCH_UP_DUE).
void sync_copper();
// Runs the copper up to and including colour clock hpos of the current line.
void run_copper_to_hpos(int hpos);
// COP1LCH..COP2LCL (list 0 or 1, high or low word), COPJMP1/COPJMP2 (list 0 or 1), COPCON.
void write_coplc(int list, int high, uint16_t value);
void write_copjmp(int hpos, int list);
void write_copcon(uint16_t value);
// The jump of COPJMP1 (1), COPJMP2 (2) and the frame restart (1), from the current position.
void restart_copper(int jump);
// DMACON switched copper DMA (COPEN with DMAEN) on or off at hpos.
void copper_dma_switched(int hpos, bool on);
// Line start: position reset, copper_active cleared, the re-arm test when COPEN and DMAEN.
void copper_line_start();
// Frame restart from the first list.
void copper_frame_restart();
// Chipset reset: the copper stops.
void copper_reset();
// A blit ended: a copper that waits for the blitter goes on.
void copper_blitter_done();
// Takes the fetch-start decisions of the cycles up to hpos that a waiting copper passed in one
// step (cop_state.passed_from, passed_to), for a decision at hpos that must come after them.
void copper_decide_passed_cycles(int hpos);
// For the debugger: 1 COP1LC, 2 COP2LC, -1 the instruction pointer, otherwise 0.
uint32_t copper_list_address(int kind);
// "CHIP" chunk words: COP1LC and COP2LC (0x080-0x086; restored even), and COPCON (0x02E).
void describe_copper_pointers(state_io &io);
void describe_copcon(state_io &io);
