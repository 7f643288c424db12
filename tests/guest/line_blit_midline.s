| Kickstart-like ROM at 0xF80000: a one-plane lores display (window 0x2C81-0x2CC1, data fetch
| 0x38-0xD0, plane 1 at 0x20000, white on black) in which a line blit, started by the copper on
| line 0x7A, draws a solid horizontal line over the whole row of line 0x80 (row 0x54), 320
| pixels from the left. The blit ends while line 0x80 is fetched: the words fetched before
| its end show black, the later ones white. The level-3 handler clears the row at every
| vertical blank, counts the vertical blanks in the long at 0x100 and, at the blit's
| interrupt, notes VHPOSR in the word at 0x104; the program calls the report trap over and
| over. At line 0x80's start the copper writes DDFSTRT twice with the same value: a test may
| change the first of the two words (at 0x1000 + DDF_TOGGLE) to make line 0x80 a line whose
| fetch runs colour clock by colour clock.
	.include "rom_start.i"
	rom_vectors

	.set	PLANE, 0x20000
	.set	ROW, PLANE + 0x54 * 40
	.set	DDF_TOGGLE, toggle - list + 2

start:
	machine_start
	one_plane_display PLANE
	move.w	#0x0fff,0x182(%a5)	| COLOR01 white
	move.w	#0x0002,0x2e(%a5)	| COPCON: the copper may write the blitter
	words_to_chip	list, list_end, 0x1000
	move.l	#0x1000,0x80(%a5)	| COP1LC
	move.w	%d0,0x88(%a5)		| COPJMP1
	move.l	#level3,0x6c		| autovector 3
	clr.l	0x100
	clr.w	0x104
	move.w	#0xc060,0x9a(%a5)	| INTEN, BLIT and VERTB
	move.w	#0x83c0,0x96(%a5)	| DMAEN, BPLEN, COPEN and BLTEN
	move.w	#0x2000,%sr		| supervisor, mask 0
report:
	jsr	0xf0ff00
	bra.s	report

level3:
	movem.l	%d0/%a0,-(%sp)
	move.w	0xdff01e,%d0		| INTREQR
	btst	#6,%d0
	beq.s	not_blit
	move.w	0xdff006,0x104		| VHPOSR at the blit's interrupt
	move.w	#0x0040,0xdff09c	| clear BLIT
not_blit:
	btst	#5,%d0
	beq.s	done
	lea	ROW,%a0			| the row of line 0x80 black again
	moveq	#40/4-1,%d0
1:	clr.l	(%a0)+
	dbra	%d0,1b
	addq.l	#1,0x100
	move.w	#0x0020,0xdff09c	| clear VERTB
done:
	movem.l	(%sp)+,%d0/%a0
	rte

list:
	dc.w	0x00e0,0x0002,0x00e2,0x0000	| BPL1PT 0x20000
	dc.w	0x7a91,0xfffe		| WAIT line 0x7A, colour clock 0x90
	dc.w	0x0040,0x0bca		| BLTCON0: A, C and D, D = A ? B : C
	dc.w	0x0042,0x0051		| BLTCON1: line, SUD, SIGN (one pixel right a step)
	dc.w	0x0044,0xffff,0x0046,0xffff	| BLTAFWM, BLTALWM
	dc.w	0x0048,ROW>>16,0x004a,ROW&0xffff	| BLTCPT
	dc.w	0x0054,ROW>>16,0x0056,ROW&0xffff	| BLTDPT
	dc.w	0x0050,0x0000,0x0052,0xfd82	| BLTAPT: 4 dy - 2 dx (dx 319, dy 0)
	dc.w	0x0060,40,0x0066,40	| BLTCMOD, BLTDMOD: the row width
	dc.w	0x0062,0x0000		| BLTBMOD: 4 dy
	dc.w	0x0064,0xfb04		| BLTAMOD: 4 (dy - dx)
	dc.w	0x0072,0xffff		| BLTBDAT: a solid texture
	dc.w	0x0074,0x8000		| BLTADAT
	dc.w	0x0058,(320<<6)+2	| BLTSIZE: 320 pixels, two words wide
	dc.w	0x8001,0xfffe		| WAIT line 0x80
toggle:
	dc.w	0x0092,0x0038		| DDFSTRT
	dc.w	0x0092,0x0038		| DDFSTRT
	dc.w	0xffff,0xfffe		| end of list
list_end:
