| Kickstart-like ROM at 0xF80000: the six-plane lores display of display_static and one long
| blit a frame: an A to D copy of 10,000 words (40 words x 250 lines, from the planes at
| 0x20000 to 0x40000) that the copper starts at the beginning of line 0x30, so that it starts
| at the same colour clock in every frame on every machine. The program calls the report trap
| once before the first blit, when the caller may write the mode long at 0x104, and once after
| each blit. From line 0x2F on, with mode bit 0 the CPU polls DMACONR until the blit has
| started and ended; otherwise it spends its time in the ROM (multiplications, a division, a
| ROM read) and learns of the end from the blitter interrupt, touching neither chip RAM nor a
| register before it. Mode bit 1: bitplane DMA off.
	.include "rom_start.i"

	.equ	BUFFER, 0x40000
	.equ	MODE, 0x104
	.equ	BLIT_SIZE, (250<<6)+40

	rom_vectors
start:
	machine_start
	words_to_chip list, list_end, 0x1000
	lores_window 0x6200		| six planes, colour
	move.w	#2,0x2e(%a5)		| COPCON: the copper may write the blitter
	move.l	#-1,0x44(%a5)		| BLTAFWM and BLTALWM
	move.l	#0,0x64(%a5)		| BLTAMOD and BLTDMOD 0
	move.w	#0x09f0,0x40(%a5)	| BLTCON0: A and D, D = A
	move.w	#0,0x42(%a5)		| BLTCON1
	move.l	#level3,0x6c		| autovector 3
	clr.l	MODE
	jsr	0xf0ff00		| the caller sets the mode
	move.l	MODE,%d5
	move.w	#0x83c0,%d0		| DMAEN, BPLEN, COPEN and BLTEN
	btst	#1,%d5
	beq.s	1f
	move.w	#0x82c0,%d0		| the same without BPLEN
1:	lea	start(%pc),%a3
	move.w	#0xc040,0x9a(%a5)	| INTEN and BLIT
	move.w	#0x2000,%sr		| supervisor, mask 0
	move.l	#0x1000,0x80(%a5)	| COP1LC
	bsr.s	next_frame
	move.w	%d0,0x88(%a5)		| COPJMP1 at the top of a frame
	move.w	%d0,0x96(%a5)		| DMACON
	bra.s	line
frame:
	bsr.s	next_frame
line:
	cmp.b	#0x2f,6(%a5)		| VHPOSR: the line
	bne.s	line
	moveq	#0,%d6			| set by the blitter interrupt
	btst	#0,%d5
	beq.s	spin
started:
	btst	#6,2(%a5)		| DMACONR: BBUSY
	beq.s	started
poll:
	btst	#6,2(%a5)
	bne.s	poll
	bra.s	done
spin:
	move.w	#0x1234,%d0
	mulu.w	#0xfff7,%d0		| internal time
	move.w	(%a3),%d1		| a ROM word
	divu.w	#7,%d1
	tst.w	%d6
	beq.s	spin
done:
	jsr	0xf0ff00
	bra.s	frame

| Waits for the next vertical blank.
next_frame:
	move.w	#0x0020,0x9c(%a5)	| clear VERTB
1:	btst	#5,0x1f(%a5)		| INTREQR: VERTB
	beq.s	1b
	rts

level3:
	move.w	0x1e(%a5),%d0		| INTREQR
	btst	#6,%d0
	beq.s	1f
	move.w	#0x0040,0x9c(%a5)	| clear BLIT
	moveq	#1,%d6
1:	rte

| The planes 10 KB apart from 0x20000, then the blit at line 0x30.
list:
	dc.w	0x00e0,0x0002,0x00e2,0x0000
	dc.w	0x00e4,0x0002,0x00e6,0x2800
	dc.w	0x00e8,0x0002,0x00ea,0x5000
	dc.w	0x00ec,0x0002,0x00ee,0x7800
	dc.w	0x00f0,0x0002,0x00f2,0xa000
	dc.w	0x00f4,0x0002,0x00f6,0xc800
	dc.w	0x3001,0xfffe		| wait for line 0x30
	dc.w	0x0050,0x0002,0x0052,0x0000	| BLTAPT: plane 1
	dc.w	0x0054,0x0004,0x0056,0x0000	| BLTDPT: the buffer
	dc.w	0x0058,BLIT_SIZE
	dc.w	0xffff,0xfffe		| end of list
list_end:
