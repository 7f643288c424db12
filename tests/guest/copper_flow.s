| Kickstart-like ROM at 0xF80000: copper lists that jump, skip, end and stop. Each scenario
| sets COPCON, clears the ADKCON bits 0-7 that the lists set as markers, points COP1LC at its
| list and waits for the next frame, whose restart runs the list. It then polls until line
| 256, noting in D2 the line in which marker 0x10 first appeared, and calls the report trap
| (0xF0FF00) with D0 = the scenario number and D1 = the markers (ADKCONR bits 0-7).
| DSKSYNC is first set to 0x4489 by the CPU; scenarios 4-6 try to write 0x1234 there.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	move.w	#0x7fff,0x96(%a5)	| DMACON: every channel off
	move.w	#0x4489,0x7e(%a5)	| DSKSYNC
	words_to_chip	lists, lists_end, 0x1000	| the lists go to chip RAM at 0x1000
	move.w	#0x8280,0x96(%a5)	| DMAEN and COPEN

	moveq	#1,%d6			| 1: COPJMP2 from the list
	moveq	#0,%d5
	lea	0x1000,%a1
	bsr	scenario
	moveq	#2,%d6			| 2: SKIP
	lea	0x1200,%a1
	bsr	scenario
	moveq	#3,%d6			| 3: the end of the list
	lea	0x1300,%a1
	bsr	scenario
	moveq	#4,%d6			| 4: DSKSYNC with COPCON 0: the copper stops
	lea	0x1400,%a1
	bsr	scenario
	moveq	#5,%d6			| 5: DSKSYNC with COPCON 2: written
	moveq	#2,%d5
	lea	0x1400,%a1
	bsr	scenario
	moveq	#6,%d6			| 6: STRLONG (0x03E) with COPCON 2: the copper stops
	lea	0x1500,%a1
	bsr	scenario
	moveq	#0,%d0
	jsr	0xf0ff00		| D0 = 0: all done
idle:
	bra.s	idle

| One scenario: COPCON = D5, list at A1, number D6.
scenario:
	move.w	%d5,0x2e(%a5)		| COPCON
	move.w	#0x00ff,0x9e(%a5)	| ADKCON: markers cleared
	move.l	%a1,0x80(%a5)		| COP1LC
next_frame:
	move.w	4(%a5),%d0		| wait for line 256 or later ...
	btst	#0,%d0
	beq.s	next_frame
top:
	move.w	4(%a5),%d0		| ... and then for the top of the next frame
	btst	#0,%d0
	bne.s	top
	moveq	#0,%d2
poll:
	tst.w	%d2
	bne.s	polled
	move.w	0x10(%a5),%d1		| ADKCONR: marker 0x10 seen for the first time?
	btst	#4,%d1
	beq.s	polled
	move.w	6(%a5),%d2		| VHPOSR: its line
	lsr.w	#8,%d2
polled:
	move.w	4(%a5),%d0		| until line 256
	btst	#0,%d0
	beq.s	poll
	moveq	#0,%d1
	move.w	0x10(%a5),%d1
	and.w	#0x00ff,%d1
	move.l	%d6,%d0
	jsr	0xf0ff00
	rts

lists:
| 0x1000: markers 0x01, then a jump to 0x1100 through COP2LC
	dc.w	0x009e,0x8001
	dc.w	0x0084,0x0000		| COP2LCH
	dc.w	0x0086,0x1100		| COP2LCL
	dc.w	0x008a,0x0000		| COPJMP2
	dc.w	0x009e,0x8080		| never reached
	dc.w	0xffff,0xfffe
	.org	lists+0x100
| 0x1100: marker 0x02
	dc.w	0x009e,0x8002
	dc.w	0xffff,0xfffe
	.org	lists+0x200
| 0x1200: SKIP on a passed position (the MOVE after it is skipped), SKIP on line 0xFF (not
| skipped), a satisfied SKIP before a WAIT for line 0x40 (the WAIT is not skipped)
	dc.w	0x0001,0xffff
	dc.w	0x009e,0x8004		| skipped
	dc.w	0xff01,0xffff
	dc.w	0x009e,0x8008		| executed
	dc.w	0x0001,0xffff
	dc.w	0x4001,0xfffe		| WAIT line 0x40
	dc.w	0x009e,0x8010		| executed on line 0x40
	dc.w	0xffff,0xfffe
	.org	lists+0x300
| 0x1300: marker 0x20, the end of the list, a MOVE never reached
	dc.w	0x009e,0x8020
	dc.w	0xffff,0xfffe
	dc.w	0x009e,0x8040
	dc.w	0xffff,0xfffe
	.org	lists+0x400
| 0x1400: marker 0x01, DSKSYNC (0x07E), marker 0x02
	dc.w	0x009e,0x8001
	dc.w	0x007e,0x1234
	dc.w	0x009e,0x8002
	dc.w	0xffff,0xfffe
	.org	lists+0x500
| 0x1500: marker 0x01, STRLONG (0x03E), marker 0x02
	dc.w	0x009e,0x8001
	dc.w	0x003e,0x0000
	dc.w	0x009e,0x8002
	dc.w	0xffff,0xfffe
lists_end:
