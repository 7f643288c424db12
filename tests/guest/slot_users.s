| Kickstart-like ROM at 0xF80000: every DMA user of the chip bus in one frame. A one-plane
| lores display, eight sprites on lines 0x40-0x5F (all from one sprite at 0x3000), the copper
| changing COLOR00 on the sprite lines, audio channel 0 playing, and the CPU. Every frame the
| CPU waits for line 0x41 and runs a loop of chip RAM reads, noting VHPOSR before and after it:
| at 0x110 and 0x112 in the frames with sprite DMA on, at 0x114 and 0x116 in those with it off
| (the two alternate). Then it starts a blit (D only, a buffer at 0x40000 cleared, 20 words x
| 100 rows) that runs over the rest of the sprite lines, waits for it, calls the report trap at
| line 0x70 and switches sprite DMA for the next frame.
	.include "rom_start.i"
	rom_vectors

	.set	SPRITE, 0x3000
	.set	PLANE, 0x20000
	.set	BUFFER, 0x40000

start:
	machine_start
	one_plane_display PLANE
	words_to_chip	sprite, sprite_end, SPRITE
	words_to_chip	wave, wave_end, 0x2000
	move.l	#0x2000,0xa0(%a5)	| AUD0LCH/LCL
	move.w	#4,0xa4(%a5)		| AUD0LEN: four words
	move.w	#200,0xa6(%a5)		| AUD0PER
	move.w	#64,0xa8(%a5)		| AUD0VOL
	move.w	#0x0f00,0x1a2(%a5)	| COLOR17 red
	words_to_chip	list, list_end, 0x1000
	move.l	#0x1000,0x80(%a5)	| COP1LC
	move.w	%d0,0x88(%a5)		| COPJMP1
	move.w	#0x83e1,0x96(%a5)	| DMAEN, BPLEN, COPEN, BLTEN, SPREN and AUD0EN
	moveq	#0,%d7			| 0: sprite DMA on this frame
	lea	0x110,%a1
	wait_line 0x30
frame:
	wait_line 0x41
	lea	0x10000,%a0
	move.w	6(%a5),(%a1)		| VHPOSR before the loop
	moveq	#40-1,%d2
1:	move.w	(%a0),%d1
	move.w	(%a0),%d1
	move.l	(%a0),%d1
	move.w	(%a0),%d1
	move.l	(%a0),%d1
	move.w	(%a0),%d1
	dbra	%d2,1b
	move.w	6(%a5),2(%a1)		| VHPOSR after it
	move.l	#-1,0x44(%a5)		| BLTAFWM and BLTALWM
	move.w	#0,0x66(%a5)		| BLTDMOD
	move.w	#0x0100,0x40(%a5)	| BLTCON0: D only, minterm 0
	move.w	#0,0x42(%a5)		| BLTCON1
	move.l	#BUFFER,0x54(%a5)	| BLTDPT
	move.w	#(100<<6)+20,0x58(%a5)	| BLTSIZE
2:	move.w	2(%a5),%d0		| DMACONR: BBUSY
	btst	#14,%d0
	bne.s	2b
	wait_line 0x70
	jsr	0xf0ff00
	eor.w	#1,%d7
	beq.s	3f
	move.w	#0x0020,0x96(%a5)	| sprite DMA off next frame
	lea	0x114,%a1
	bra.w	frame
3:	move.w	#0x8020,0x96(%a5)	| sprite DMA on next frame
	lea	0x110,%a1
	bra.w	frame

list:
	dc.w	0x00e0,0x0002,0x00e2,0x0000	| BPL1PT 0x20000
	dc.w	0x0120,0x0000,0x0122,SPRITE	| SPR0PT-SPR7PT
	dc.w	0x0124,0x0000,0x0126,SPRITE
	dc.w	0x0128,0x0000,0x012a,SPRITE
	dc.w	0x012c,0x0000,0x012e,SPRITE
	dc.w	0x0130,0x0000,0x0132,SPRITE
	dc.w	0x0134,0x0000,0x0136,SPRITE
	dc.w	0x0138,0x0000,0x013a,SPRITE
	dc.w	0x013c,0x0000,0x013e,SPRITE
	dc.w	0x4401,0xfffe		| WAIT line 0x44
	dc.w	0x0180,0x0004		| COLOR00 changes on the sprite lines
	dc.w	0x0180,0x0000
	dc.w	0x4c01,0xfffe		| WAIT line 0x4C
	dc.w	0x0180,0x0040
	dc.w	0x0180,0x0000
	dc.w	0x0180,0x0040
	dc.w	0x0180,0x0000
	dc.w	0x5401,0xfffe		| WAIT line 0x54
	dc.w	0x0180,0x0400
	dc.w	0x0180,0x0000
	dc.w	0xffff,0xfffe		| end of list
list_end:

sprite:
	dc.w	0x4048,0x6000		| x 0x90, lines 0x40 to 0x5F
	.rept	0x20
	dc.w	0xffff,0x0000		| colour 1 (COLOR17)
	.endr
	dc.w	0x0000,0x0000		| end
sprite_end:

	.even
wave:
	dc.b	100,100,100,100,-100,-100,-100,-100
wave_end:
