| Kickstart-like ROM at 0xF80000: a one-shot CIA-B timer A measured with VHPOSR. Waits for
| line 0x20 (mod 256) so the measurement stays inside a frame, loads latch 1000 in one-shot
| mode (the high-byte write starts it), reads VHPOSR, polls the ICR for the underflow, reads
| VHPOSR again and reports D0 (VHPOSR before), D1 (after), D2 (the ICR seen) and D3 (CRA
| after the underflow) through the trap at 0xF0FF00.
	.include "rom_start.i"
	rom_vectors
start:
	overlay_off			| the stack in chip RAM
	lea	0xdff000,%a5
	lea	0xbfd000,%a4		| CIA-B, even bytes
	move.b	#0x08,0xe00(%a4)	| CRA: one-shot, stopped
	move.b	#0x7f,0xd00(%a4)	| ICR: all masks off
	tst.b	0xd00(%a4)		| and the flags cleared
	move.b	#0xe8,0x400(%a4)	| latch low byte: 1000 = 0x03e8
wait_line:
	move.w	0x6(%a5),%d0
	lsr.w	#8,%d0
	cmp.b	#0x20,%d0
	bne.s	wait_line
	move.w	0x6(%a5),%d0
	move.b	#0x03,0x500(%a4)	| latch high byte: loads and starts
poll:
	move.b	0xd00(%a4),%d2
	btst	#0,%d2
	beq.s	poll
	move.w	0x6(%a5),%d1
	move.b	0xe00(%a4),%d3
	jsr	0xf0ff00
idle:
	bra.s	idle
