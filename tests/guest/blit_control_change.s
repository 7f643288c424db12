| Kickstart-like ROM at 0xF80000: blits whose BLTCON0 is rewritten while they run. Each case
| of the table (first BLTCON0, BLTCON0 written after BLTSIZE, and 1 when a BLTAFWM write
| follows two NOPs later) runs four times: with the new BLTCON0 written by the instruction
| right after BLTSIZE, and after a DBRA loop of 1, 2 and 3 passes. Each run starts at a
| vertical blank a blit of 20 words x 40 lines from 0x20000 (A), 0x22000 (B) and 0x24000 (C),
| which hold the words 0x8000 up, to 0x30000 (D), then waits for the blitter interrupt's
| request for at most FRAMES vertical blanks. It calls the report trap with D0 = the run's
| number (from 1), D1 = DMACONR, D2 = INTREQR, D3 = the vertical blanks waited, D4 = the DBRA
| passes, D6 and D7 the two BLTCON0 values; after the last run, with D0 = 0 over and over.
	.include "rom_start.i"

	.equ	FRAMES, 10
	.equ	BLIT_SIZE, (40<<6)+20

	rom_vectors
start:
	blit_sources_start
	moveq	#1,%d5			| the run's number
	moveq	#0,%d4			| DBRA passes before the new BLTCON0
next_delay:
	lea	cases(%pc),%a4
next_case:
	move.w	(%a4)+,%d6		| first BLTCON0
	beq.w	cases_done
	move.w	(%a4)+,%d7		| BLTCON0 during the blit
	move.w	(%a4)+,%d3		| BLTAFWM written later
	move.l	#-1,0x44(%a5)		| BLTAFWM and BLTALWM
	move.l	#0,0x60(%a5)		| BLTCMOD and BLTBMOD 0
	move.l	#0,0x64(%a5)		| BLTAMOD and BLTDMOD 0
	move.w	#0,0x42(%a5)		| BLTCON1
	move.l	#0x20000,0x50(%a5)	| BLTAPT
	move.l	#0x22000,0x4c(%a5)	| BLTBPT
	move.l	#0x24000,0x48(%a5)	| BLTCPT
	move.l	#0x30000,0x54(%a5)	| BLTDPT
	move.w	%d6,0x40(%a5)
	move.w	%d4,%d0
	subq.w	#1,%d0
	move.w	#0x0060,0x9c(%a5)	| clear VERTB and BLIT
1:	btst	#5,0x1f(%a5)		| INTREQR: VERTB
	beq.s	1b
	move.w	#0x0060,0x9c(%a5)
	tst.w	%d4
	bne.s	delayed
	move.w	#BLIT_SIZE,0x58(%a5)	| BLTSIZE
	move.w	%d7,0x40(%a5)		| BLTCON0 at once
	bra.s	written
delayed:
	move.w	#BLIT_SIZE,0x58(%a5)	| BLTSIZE
2:	dbra	%d0,2b
	move.w	%d7,0x40(%a5)		| BLTCON0
written:
	tst.w	%d3
	beq.s	3f
	nop
	nop
	move.w	#0xffff,0x44(%a5)	| BLTAFWM
3:	moveq	#0,%d3			| vertical blanks waited
wait:
	move.w	0x1e(%a5),%d0		| INTREQR
	btst	#6,%d0			| BLIT
	bne.s	ended
	btst	#5,%d0			| VERTB
	beq.s	wait
	move.w	#0x0020,0x9c(%a5)
	addq.w	#1,%d3
	cmp.w	#FRAMES,%d3
	bne.s	wait
ended:
	move.w	0x02(%a5),%d1		| DMACONR
	move.w	0x1e(%a5),%d2		| INTREQR
	move.l	%d5,%d0
	jsr	0xf0ff00
	addq.l	#1,%d5
	bra.w	next_case
cases_done:
	addq.w	#1,%d4
	cmp.w	#4,%d4
	bne.w	next_delay
done:
	moveq	#0,%d0
	jsr	0xf0ff00
	bra.s	done

| First BLTCON0, BLTCON0 during the blit, BLTAFWM written later; 0 ends the table.
cases:
	dc.w	0x01f0,0x0fca,0		| D, then A, B, C and D
	dc.w	0x0dfc,0x09f0,0		| A, B and D, then A and D
	dc.w	0x0800,0x09f0,0		| A, then A and D
	dc.w	0x09f0,0x0dfc,0		| A and D, then A, B and D
	dc.w	0x0fca,0x0bfa,1		| A, B, C and D, then A, C and D
	dc.w	0
