| Kickstart-like ROM at 0xF80000: BPL1DAT written by the copper on lines that fetch no plane.
| A lores display window 0x2C81-0x2CC1 with data fetch 0x38-0x80, bitplane DMA on and BPLCON0
| with no planes: the fetch runs and reads nothing, and the playfield starts where the copper
| writes BPL1DAT (0xF0F0). The writes fall at eight colour clocks two apart, on lines
| 0x60-0x67, so that the fetch ends at every phase of the shifter's 16-pixel groups. COLOR00
| red, COLOR01 green. The CPU calls the report trap at line 0x130 of every frame.
	.include "rom_start.i"
	rom_vectors

start:
	machine_start
	move.w	#0x7fff,0x96(%a5)	| DMACON: every channel off
	move.w	#0x0f00,0x180(%a5)	| COLOR00 red
	move.w	#0x00f0,0x182(%a5)	| COLOR01 green
	lores_window 0x0200		| no planes, colour
	move.w	#0x0080,0x94(%a5)	| DDFSTOP 0x80: the playfield ends inside the window
	words_to_chip	list, list_end, 0x1000
	move.l	#0x1000,0x80(%a5)	| COP1LC
	move.w	%d0,0x88(%a5)		| COPJMP1
	move.w	#0x8380,0x96(%a5)	| DMAEN, BPLEN and COPEN
frame:
	wait_line 0x130
	jsr	0xf0ff00
	bra.s	frame

list:
	dc.w	0x6041,0xfffe,0x0110,0xf0f0	| WAIT line 0x60, colour clock 0x40; BPL1DAT
	dc.w	0x6143,0xfffe,0x0110,0xf0f0
	dc.w	0x6245,0xfffe,0x0110,0xf0f0
	dc.w	0x6347,0xfffe,0x0110,0xf0f0
	dc.w	0x6449,0xfffe,0x0110,0xf0f0
	dc.w	0x654b,0xfffe,0x0110,0xf0f0
	dc.w	0x664d,0xfffe,0x0110,0xf0f0
	dc.w	0x674f,0xfffe,0x0110,0xf0f0
	dc.w	0xffff,0xfffe			| end of list
list_end:
