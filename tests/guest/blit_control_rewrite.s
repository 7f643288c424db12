| Kickstart-like ROM at 0xF80000: blits whose BLTCON0 or BLTCON1 is written again, with the
| value it already holds, while they run. For each case of the table (BLTCON0, BLTCON1) a blit
| of WIDTH words x HEIGHT rows from 0x20000 (A), 0x22000 (B) and 0x24000 (C), which hold the
| words 0x8000 up, to DEST, without modulos, runs first plainly, then with BLTCON0 written
| again after a delay of 0, 1, 2 ... steps, then likewise with BLTCON1; a sweep ends with the
| first write that finds the blit ended. A step adds a colour clock to the delay: even steps
| pass through NOPs (two colour clocks each), odd ones through as many NOPs and an EXG (three
| colour clocks). Descending blits (BLTCON1 DESC) start at the areas' last words. Before each
| run the destination and GUARD words on either side are filled with 0x5A5A. After each
| run it calls the report trap with D0 = the run's number (from 1), D1 = the case (from 0),
| D2 = DMACONR right after the write, D3 = the register written (0 none, 1 BLTCON0,
| 2 BLTCON1), D4 = the delay's steps; after the last run, with D0 = 0 over and over.
	.include "rom_start.i"

	.equ	WIDTH, 16
	.equ	HEIGHT, 8
	.equ	WORDS, WIDTH*HEIGHT
	.equ	BLIT_SIZE, (HEIGHT<<6)+WIDTH
	.equ	DEST, 0x30000
	.equ	GUARD, 8
	.equ	SCRATCH, 0x7f000	| where the plain runs' write goes instead
	.equ	STEPS, 4*WORDS+64	| the most steps of a sweep (past the longest blit)

	rom_vectors
start:
	blit_sources_start
	moveq	#1,%d5			| the run's number
	moveq	#0,%d7			| the case
	lea	cases(%pc),%a4
	moveq	#0,%d3			| the register written
	moveq	#0,%d4			| the delay's steps
run:
	lea	DEST-2*GUARD,%a0
	move.w	#(WORDS+2*GUARD)/2-1,%d0
1:	move.l	#0x5a5a5a5a,(%a0)+
	dbra	%d0,1b
	move.w	(%a4),0x40(%a5)		| BLTCON0
	move.w	2(%a4),0x42(%a5)	| BLTCON1
	move.l	#-1,0x44(%a5)		| BLTAFWM and BLTALWM
	move.l	#0,0x60(%a5)		| BLTCMOD and BLTBMOD 0
	move.l	#0,0x64(%a5)		| BLTAMOD and BLTDMOD 0
	moveq	#0,%d1			| the pointers' offset: 0 ascending,
	btst	#1,3(%a4)
	beq.s	1f
	move.l	#2*WORDS-2,%d1		| the last word descending
1:	move.l	#0x20000,%d0
	add.l	%d1,%d0
	move.l	%d0,0x50(%a5)		| BLTAPT
	add.l	#0x2000,%d0
	move.l	%d0,0x4c(%a5)		| BLTBPT
	add.l	#0x2000,%d0
	move.l	%d0,0x48(%a5)		| BLTCPT
	move.l	#DEST,%d0
	add.l	%d1,%d0
	move.l	%d0,0x54(%a5)		| BLTDPT
	| A1 = the register to write again and D6 its value; the plain run writes to chip RAM.
	lea	SCRATCH,%a1
	tst.w	%d3
	beq.s	1f
	move.w	%d3,%d0
	add.w	%d0,%d0
	lea	0x3e(%a5,%d0.w),%a1
	move.w	-2(%a4,%d0.w),%d6
	bra.s	2f
1:	move.w	(%a4),%d6
	| A0 = where the delay enters its NOPs: D4/2 NOPs before the end, the EXG after them
	| when D4 is odd.
2:	move.w	%d4,%d0
	lsr.w	#1,%d0
	add.w	%d0,%d0
	neg.w	%d0
	lea	even_end(%pc),%a0
	btst	#0,%d4
	beq.s	1f
	lea	odd_end(%pc),%a0
1:	lea	(%a0,%d0.w),%a0
	move.w	#BLIT_SIZE,0x58(%a5)	| BLTSIZE
	jmp	(%a0)
	.rept	STEPS/2
	nop
	.endr
even_end:
	bra.w	rewrite
	.rept	STEPS/2
	nop
	.endr
odd_end:
	exg	%d0,%d0
	bra.w	rewrite
rewrite:
	move.w	%d6,(%a1)
	move.w	0x02(%a5),%d2		| DMACONR
1:	btst	#6,0x02(%a5)		| BBUSY
	bne.s	1b
	move.l	%d5,%d0
	move.l	%d7,%d1
	jsr	0xf0ff00
	addq.l	#1,%d5
	| The next run: the next delay while the write still found the blit running, else the
	| next register, else the next case.
	tst.w	%d3
	beq.s	next_register
	btst	#14,%d2
	beq.s	next_register
	addq.w	#1,%d4
	cmp.w	#STEPS,%d4
	bne.w	run
next_register:
	moveq	#0,%d4
	addq.w	#1,%d3
	cmp.w	#3,%d3
	bne.w	run
	moveq	#0,%d3
	addq.l	#4,%a4
	addq.l	#1,%d7
	tst.w	(%a4)
	bne.w	run
done:
	moveq	#0,%d0
	jsr	0xf0ff00
	bra.s	done

| BLTCON0, BLTCON1; 0 ends the table.
cases:
	dc.w	0x09f0,0x0000		| A to D
	dc.w	0x0fca,0x0000		| A, B and C to D
	dc.w	0x0dc0,0x0000		| A and B to D
	dc.w	0x49f0,0x0000		| A shifted by 4 to D
	dc.w	0x05cc,0x0000		| B to D
	dc.w	0x0bfa,0x0000		| A and C to D
	dc.w	0x3d3c,0x5000		| A shifted by 3 and B by 5 to D
	dc.w	0x0f0f,0x0000		| all four channels, minterm 0x0F
	dc.w	0x09f0,0x000a		| A to D descending, inclusive fill
	dc.w	0x0fca,0x6002		| A, B and C to D descending, B shifted by 6
	dc.w	0
