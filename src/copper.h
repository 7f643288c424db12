// The copper: the entries and state the register space, the DMA control and the line handler
// use.
#pragma once
#include <cstdint>

// The copper runs on the current line; with SPCFLAG_COPPER the CPU loops catch it up.
extern uint32_t copper_active;
extern uint16_t copcon;   // COPCON
// The first and second list addresses and the instruction pointer.
extern uint32_t cop1lc, cop2lc, copper_pc;

// Handler of event slot 1 (never armed: the copper runs through catch-ups).
void copper_handler();
// Catches the copper up to the current beam position (run loops, SPCFLAG_COPPER).
void sync_copper();
void run_copper_to_hpos(int hpos);
// COP1LCH..COP2LCL (list 0 or 1, high or low word) and COPJMP1/COPJMP2.
void write_coplc(int list, int high, uint16_t value);
void write_copjmp(int hpos, int list);
// The re-arm test after DMA was switched on: answers 1 when the copper is to run now
// (not stopped, not waiting for the blitter, not waiting for a line not yet reached).
int copper_rearm_test();
// Line start: position reset, copper_active cleared, the re-arm test when COPEN and DMAEN.
void copper_line_start();
// Frame restart from the first list.
void copper_frame_restart();
// Chipset reset: the copper stops.
void copper_reset();
