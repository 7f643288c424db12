| Kickstart-like ROM at 0xF80000 that uses the blitter. Four blits, each waited for:
|  1. an A-to-D copy of 16 x 8 words from 0x10000 to 0x3000: DMACONR right after the start
|     goes to 0x110, DMACONR after the wait to 0x112;
|  2. a D-only clear (minterm 0) of 8 words at 0x3800 (9 words preset to 0xFFFF): DMACONR to 0x114;
|  3. a 32 x 32 copy under BLTPRI: DMACONR right after the start to 0x116;
|  4. a 64 x 64 copy, and a copper list that waits for the blitter and then raises COPER: the
|     level-3 handler stores VPOSR/VHPOSR at the COPER interrupt at 0x134 (the value at the
|     blit's start is at 0x130) and DMACONR at 0x118.
| The handler counts BLIT interrupts in the long at 0x104 and COPER interrupts at 0x120.
| Then it calls the report trap (0xF0FF00).
	.include "rom_start.i"

	.macro	wait_blitter
1:	move.w	2(%a5),%d0
	btst	#14,%d0
	bne.s	1b
	.endm

	.macro	copy_blit dst,size
	move.w	#0x09f0,0x40(%a5)	| BLTCON0: A and D, D = A
	move.w	#0,0x42(%a5)
	move.l	#-1,0x44(%a5)		| both masks
	move.l	#0,0x64(%a5)		| BLTAMOD and BLTDMOD 0
	move.l	#0x10000,0x50(%a5)
	move.l	#\dst,0x54(%a5)
	move.w	#\size,0x58(%a5)
	.endm

	rom_vectors
start:
	machine_start
	move.w	#0x7fff,0x96(%a5)	| DMACON: every channel off
	move.l	#level3,0x6c
	clr.l	0x104
	clr.l	0x120
	lea	0x10000,%a0		| the source: 0x1234, then 0x0357 more each word
	move.w	#0x1234,%d1
	move.w	#4096-1,%d0
fill:
	move.w	%d1,(%a0)+
	add.w	#0x0357,%d1
	dbra	%d0,fill
	lea	0x3800,%a0
	moveq	#9-1,%d0
preset:
	move.w	#0xffff,(%a0)+
	dbra	%d0,preset
	lea	list(%pc),%a0		| the copper list goes to chip RAM at 0x1000
	lea	0x1000,%a1
	moveq	#(list_end-list)/2-1,%d0
copy:
	move.w	(%a0)+,(%a1)+
	dbra	%d0,copy
	move.w	#0xc050,0x9a(%a5)	| INTEN, BLIT and COPER
	move.w	#0x2000,%sr
	move.w	#0x8240,0x96(%a5)	| DMAEN and BLTEN

	copy_blit 0x3000,(8<<6)+16
	move.w	2(%a5),0x110
	wait_blitter
	move.w	2(%a5),0x112

	move.w	#0x0100,0x40(%a5)	| BLTCON0: D only, minterm 0
	move.l	#0x3800,0x54(%a5)
	move.w	#(1<<6)+8,0x58(%a5)
	wait_blitter
	move.w	2(%a5),0x114

	move.w	#0x8400,0x96(%a5)	| BLTPRI
	copy_blit 0x4000,(32<<6)+32
	move.w	2(%a5),0x116
	wait_blitter
	move.w	#0x0400,0x96(%a5)

	copy_blit 0x8000,(64<<6)
	move.l	4(%a5),0x130
	move.l	#0x1000,0x80(%a5)	| COP1LC
	move.w	%d0,0x88(%a5)		| COPJMP1
	move.w	#0x8280,0x96(%a5)	| DMAEN and COPEN
wait:
	tst.l	0x120
	beq.s	wait
	wait_blitter
	move.w	#0x0080,0x96(%a5)	| the copper off
	jsr	0xf0ff00
idle:
	bra.s	idle

level3:
	move.l	%d0,-(%sp)
	move.w	0xdff01e,%d0		| INTREQR
	btst	#6,%d0
	beq.s	1f
	addq.l	#1,0x104
	move.w	#0x0040,0xdff09c
1:	btst	#4,%d0
	beq.s	2f
	tst.l	0x120
	bne.s	3f
	move.l	0xdff004,0x134
	move.w	0xdff002,0x118
3:	addq.l	#1,0x120
	move.w	#0x0010,0xdff09c
2:	move.l	(%sp)+,%d0
	rte

list:
	dc.w	0x0001,0x0000		| WAIT for any position, then for the blitter
	dc.w	0x009c,0x8010		| INTREQ: COPER
	dc.w	0xffff,0xfffe		| end of list
list_end:
