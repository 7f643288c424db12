| Kickstart-like ROM at 0xF80000: VHPOSR read before and after known runs of instructions.
| With a fixed time per instruction the beam moves by one step per instruction. Reports
| D0/D1 (around 20 NOPs) and D2/D3 (around a 1000-pass DBRA loop) through the report trap
| at 0xF0FF00, then loops.
	.include "rom_start.i"
	rom_vectors
start:
	overlay_off
	lea	0xdff000,%a5
	move.w	0x6(%a5),%d0
	.rept	20
	nop
	.endr
	move.w	0x6(%a5),%d1
	move.w	0x6(%a5),%d2
	move.w	#999,%d4
delay:
	dbra	%d4,delay
	move.w	0x6(%a5),%d3
	jsr	0xf0ff00
idle:
	bra.s	idle
