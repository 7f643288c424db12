| Kickstart-like ROM at 0xF80000: a lores display (the planes 10 KB apart from 0x20000, set by
| the copper at the top of every frame) and one blit a frame, whose time the CPU counts in
| DMACONR polls. The program calls the report trap once with D0 = -1, when the caller writes
| the frames to the words from 0x110: each the blit's BLTCON0 and the frame's BPLCON0, which
| the program writes at the vertical blank (a BLTCON0 of 0 ends them). Each blit,
| 20 words x 100 lines with modulos 0 from A at 0x20000, B at 0x22800 and C at 0x40000 to D at
| 0x40000, starts at line 0x30, well inside the window; the CPU then polls DMACONR until BBUSY
| clears and calls the report trap with D0 = the blit's number (from 1), D1 = its BLTCON0 and
| D2 = the polls. After the last blit it calls the trap with D0 = 0 over and over.
	.include "rom_start.i"

	.equ	BLITS, 0x110
	.equ	BLIT_SIZE, (100<<6)+20

	rom_vectors
start:
	machine_start
	words_to_chip list, list_end, 0x1000
	lores_window 0x0200		| no planes until the first frame
	move.l	#0x1000,0x80(%a5)	| COP1LC
	move.w	%d0,0x88(%a5)		| COPJMP1
	move.w	#0x83c0,0x96(%a5)	| DMACON: DMAEN, BPLEN, COPEN and BLTEN
	clr.w	BLITS
	moveq	#-1,%d0
	jsr	0xf0ff00		| the caller writes the blits
	move.l	#-1,0x44(%a5)		| BLTAFWM and BLTALWM
	move.l	#0,0x60(%a5)		| BLTCMOD and BLTBMOD 0
	move.l	#0,0x64(%a5)		| BLTAMOD and BLTDMOD 0
	move.w	#0,0x42(%a5)		| BLTCON1
	lea	BLITS,%a4
	moveq	#1,%d5			| the blit's number
next_blit:
	move.w	(%a4)+,%d6		| BLTCON0
	beq.s	blits_done
	move.w	(%a4)+,%d7		| BPLCON0
	move.l	#0x20000,0x50(%a5)	| BLTAPT: plane 1
	move.l	#0x22800,0x4c(%a5)	| BLTBPT: plane 2
	move.l	#0x40000,0x48(%a5)	| BLTCPT
	move.l	#0x40000,0x54(%a5)	| BLTDPT
	move.w	%d6,0x40(%a5)
	move.w	#0x0020,0x9c(%a5)	| clear VERTB
1:	btst	#5,0x1f(%a5)		| INTREQR: VERTB
	beq.s	1b
	move.w	%d7,0x100(%a5)		| BPLCON0
2:	cmp.b	#0x30,6(%a5)		| VHPOSR: the line
	bne.s	2b
	move.w	#BLIT_SIZE,0x58(%a5)	| BLTSIZE
	moveq	#0,%d2
poll:
	addq.l	#1,%d2
	btst	#6,2(%a5)		| DMACONR: BBUSY
	bne.s	poll
	move.l	%d5,%d0
	move.w	%d6,%d1
	jsr	0xf0ff00
	addq.l	#1,%d5
	bra.s	next_blit
blits_done:
	report_end_forever

| The four plane pointers, set at the top of every frame.
list:
	dc.w	0x00e0,0x0002,0x00e2,0x0000
	dc.w	0x00e4,0x0002,0x00e6,0x2800
	dc.w	0x00e8,0x0002,0x00ea,0x5000
	dc.w	0x00ec,0x0002,0x00ee,0x7800
	dc.w	0xffff,0xfffe		| end of list
list_end:
