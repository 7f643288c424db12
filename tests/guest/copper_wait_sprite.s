| Kickstart-like ROM at 0xF80000: sprite 0 (lines 0x40-0x5F, 16 pixels of colour 17 on every
| line, at x 0x90) over a one-plane lores display of zeros, while the copper waits on line 0x50
| for colour clock 0xE0. Every frame the CPU polls VHPOSR until line 0x50 has passed sprite 0's
| two DMA slots (colour clocks 0x15 and 0x17), then clears the sprite's data words of that line
| in chip RAM: the sprite DMA has read them already, so line 0x50 still shows the sprite. Once
| line 0x70 is reached the words are set again and the report trap is called. The long at 0x104
| counts the frames whose write came in time (still on line 0x50, before colour clock 0x80).
	.include "rom_start.i"
	rom_vectors

	.set	SPRITE, 0x3000
	.set	LINE_50, SPRITE + 4 + 4 * 0x10	| the data words of line 0x50
	.set	PLANE, 0x20000

start:
	machine_start
	one_plane_display PLANE
	words_to_chip	sprite, sprite_end, SPRITE
	move.w	#0x0f00,0x1a2(%a5)	| COLOR17 red
	words_to_chip	list, list_end, 0x1000
	move.l	#0x1000,0x80(%a5)	| COP1LC
	move.w	%d0,0x88(%a5)		| COPJMP1
	clr.l	0x104
	move.w	#0x83a0,0x96(%a5)	| DMAEN, BPLEN, COPEN and SPREN
frame:
	move.w	6(%a5),%d0		| VHPOSR: line 0x50 past colour clock 0x19
	cmp.w	#0x501a,%d0
	blo.s	frame
	cmp.w	#0x5080,%d0
	bhs.s	late
	clr.l	LINE_50
	addq.l	#1,0x104
late:
	move.w	6(%a5),%d0		| line 0x70
	cmp.w	#0x7000,%d0
	blo.s	late
	move.l	#0xffff0000,LINE_50
	jsr	0xf0ff00
next:
	move.w	6(%a5),%d0		| the lines of the frame from 0x100 on read below 0x50
	cmp.w	#0x5000,%d0
	bhs.s	next
	bra.s	frame

list:
	dc.w	0x00e0,0x0002,0x00e2,0x0000	| BPL1PT 0x20000
	dc.w	0x0120,0x0000,0x0122,SPRITE	| SPR0PT
	dc.w	0x50e1,0xfffe		| WAIT line 0x50, colour clock 0xE0
	dc.w	0x0180,0x0000		| COLOR00 black
	dc.w	0xffff,0xfffe		| end of list
list_end:

sprite:
	dc.w	0x4048,0x6000		| x 0x90, lines 0x40 to 0x5F
	.rept	0x20
	dc.w	0xffff,0x0000		| colour 1 (COLOR17)
	.endr
	dc.w	0x0000,0x0000		| end
sprite_end:
