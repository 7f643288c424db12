| Kickstart-like ROM at 0xF80000: what a blit leaves in the data registers of the channels it
| has on but its minterm ignores. Each case of the table (BLTCON0 and BLTCON1 of the first blit)
| sets BLTADAT 0x1111, BLTBDAT 0x2222 and BLTCDAT 0x3333, then runs a blit of 5 words x 2 lines
| from A at 0x20000 (words 0xA000-0xA009), B at 0x20100 (0xB000-0xB009) and C at 0x20200
| (0xC000-0xC009) to D at 0x20300, from the last words when descending; then three blits of one
| word with D alone, shifts 0, write the A data (minterm 0xF0), B's hold (0xCC) and the C data
| (0xAA) to 0x30000, 0x30002 and 0x30004. It calls the report trap with D0 = the case's number
| (from 1); after the last case, with D0 = 0 over and over.
	.include "rom_start.i"

	.macro	wait_blitter
1:	btst	#6,2(%a5)		| DMACONR: BBUSY
	bne.s	1b
	.endm

	.macro	one_word con0, dest
	wait_blitter
	move.w	#\con0,0x40(%a5)
	move.l	#\dest,0x54(%a5)	| BLTDPT
	move.w	#(1<<6)+1,0x58(%a5)	| BLTSIZE
	.endm

	rom_vectors
start:
	machine_start
	move.w	#0x8240,0x96(%a5)	| DMACON: DMAEN and BLTEN
	lea	0x20000,%a0
	move.w	#0xa000,%d0
	bsr.w	ten_words
	lea	0x20100,%a0
	move.w	#0xb000,%d0
	bsr.w	ten_words
	lea	0x20200,%a0
	move.w	#0xc000,%d0
	bsr.w	ten_words
	move.l	#-1,0x44(%a5)		| BLTAFWM and BLTALWM
	move.l	#0,0x60(%a5)		| BLTCMOD and BLTBMOD 0
	move.l	#0,0x64(%a5)		| BLTAMOD and BLTDMOD 0
	moveq	#1,%d5			| the case's number
	lea	cases(%pc),%a4
next_case:
	move.w	(%a4)+,%d6		| BLTCON0
	beq.w	cases_done
	move.w	(%a4)+,%d7		| BLTCON1
	wait_blitter
	move.w	%d7,0x42(%a5)
	move.w	#0x1111,0x74(%a5)	| BLTADAT
	move.w	#0x2222,0x72(%a5)	| BLTBDAT
	move.w	#0x3333,0x70(%a5)	| BLTCDAT
	moveq	#0,%d0			| ascending: from the first words
	btst	#1,%d7
	beq.s	1f
	moveq	#18,%d0			| descending: from the last words
1:	move.l	#0x20000,%d1
	add.l	%d0,%d1
	move.l	%d1,0x50(%a5)		| BLTAPT
	add.l	#0x100,%d1
	move.l	%d1,0x4c(%a5)		| BLTBPT
	add.l	#0x100,%d1
	move.l	%d1,0x48(%a5)		| BLTCPT
	add.l	#0x100,%d1
	move.l	%d1,0x54(%a5)		| BLTDPT
	move.w	%d6,0x40(%a5)
	move.w	#(2<<6)+5,0x58(%a5)	| BLTSIZE
	wait_blitter
	move.w	#0,0x42(%a5)		| BLTCON1
	one_word 0x01f0, 0x30000
	one_word 0x01cc, 0x30002
	one_word 0x01aa, 0x30004
	wait_blitter
	move.l	%d5,%d0
	jsr	0xf0ff00
	addq.l	#1,%d5
	bra.w	next_case
cases_done:
	report_end_forever

| Ten words from D0 up at A0 (uses D0, D1, A0).
ten_words:
	moveq	#9,%d1
1:	move.w	%d0,(%a0)+
	addq.w	#1,%d0
	dbra	%d1,1b
	rts

| BLTCON0, BLTCON1 of the first blit; 0 ends the table.
cases:
	dc.w	0x0f00,0x0000		| A, B, C and D, D = 0
	dc.w	0x0ff0,0x0000		| D = A: B and C ignored
	dc.w	0x0faa,0x4000		| D = C: A and B ignored, B shifted by 4
	dc.w	0x0fca,0x4000		| D = AB + /AC: every source used, B shifted by 4
	dc.w	0x0f00,0x4002		| D = 0, descending, B shifted by 4
	dc.w	0x0dcc,0x0000		| A, B and D, D = B: A ignored, C off
	dc.w	0
