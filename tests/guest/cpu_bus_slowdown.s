| Kickstart-like ROM at 0xF80000 for the cycle-exact 68000 on the chip bus: a loop of 2,000
| passes, each reading one word of chip RAM (the code runs from the ROM, which never waits),
| timed by VHPOSR from line 0x40, first with bitplane DMA off and then with six lores planes
| fetching from 0x38 to 0xD8 on every line. Reports D2/D3 (off) and D4/D5 (on) through the
| report trap at 0xF0FF00, then loops.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	lores_window 0x6200
	lea	0x20000,%a0
	move.w	#0x8200,0x96(%a5)	| DMAEN only
	bsr.s	timed
	move.w	%d2,%d4
	move.w	%d3,%d5
	move.w	#0x8100,0x96(%a5)	| and BPLEN: six planes fetch
	bsr.s	timed
	exg	%d2,%d4
	exg	%d3,%d5
	jsr	0xf0ff00
idle:
	bra.s	idle

| Waits for line 0x40, then times the loop: D2 = VHPOSR before, D3 = after.
timed:
	move.w	0x4(%a5),%d0		| wait for the next frame's line 0x40
1:	move.w	0x6(%a5),%d0
	cmp.w	#0x3000,%d0
	bhs.s	1b
2:	move.w	0x6(%a5),%d0
	cmp.w	#0x4000,%d0
	blo.s	2b
	move.w	0x6(%a5),%d2
	move.w	#1999,%d1
3:	move.w	(%a0),%d0
	dbf	%d1,3b
	move.w	0x6(%a5),%d3
	rts
