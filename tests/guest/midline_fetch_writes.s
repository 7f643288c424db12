| Kickstart-like ROM at 0xF80000: copper writes in the middle of a fetched line, while the CPU
| spends long stretches of internal time. A five-plane lores display (window 0x2C81-0x2CC1,
| data fetch 0x38-0xD0) of counting words, 10 KB a plane from 0x20000, each colour register
| its own colour. The copper list sets FMODE 1 at the top of the frame (on AGA the planes
| fetch 32 bits at a time; other chipsets keep FMODE 0), then FMODE 0 at colour clock 0x71 of
| line 0x80, and writes 0xF0F0 to BPL1DAT at colour clock 0x3E of line 0x90. Every frame the
| CPU runs divisions (internal time, with a chip RAM read now and then) from line 0x7E to
| about line 0x98, and calls the report trap at line 0x130, after the display's last line.
	.include "rom_start.i"
	rom_vectors

	.set	PLANES, 0x20000

start:
	machine_start
	move.w	#0x7fff,0x96(%a5)	| DMACON: every channel off
	count_up_words PLANES, 5*0x1400
	lea	0x180(%a5),%a0		| COLOR00-COLOR31: 0x000, 0x123, 0x246, ...
	moveq	#0,%d0
	moveq	#32-1,%d1
1:	move.w	%d0,(%a0)+
	add.w	#0x123,%d0
	dbra	%d1,1b
	lores_window 0x5200		| five planes, colour
	clr.w	0x108(%a5)		| BPL1MOD
	clr.w	0x10a(%a5)		| BPL2MOD
	words_to_chip	list, list_end, 0x1000
	move.l	#0x1000,0x80(%a5)	| COP1LC
	move.w	%d0,0x88(%a5)		| COPJMP1
	move.w	#0x8380,0x96(%a5)	| DMAEN, BPLEN and COPEN
	lea	0x10000,%a0
frame:
	wait_line 0x7e
	moveq	#60-1,%d2
2:	move.l	#0x1234,%d1
	divu.w	#7,%d1
	divu.w	#3,%d1
	move.w	(%a0),%d1
	dbra	%d2,2b
	wait_line 0x130
	jsr	0xf0ff00
	bra.s	frame

list:
	dc.w	0x00e0,0x0002,0x00e2,0x0000	| BPL1PT-BPL5PT
	dc.w	0x00e4,0x0002,0x00e6,0x2800
	dc.w	0x00e8,0x0002,0x00ea,0x5000
	dc.w	0x00ec,0x0002,0x00ee,0x7800
	dc.w	0x00f0,0x0002,0x00f2,0xa000
	dc.w	0x0100,0x5200			| BPLCON0: five planes
	dc.w	0x01fc,0x0001			| FMODE 1
	dc.w	0x8071,0xfffe			| WAIT line 0x80, colour clock 0x71
	dc.w	0x01fc,0x0000			| FMODE 0
	dc.w	0x8e01,0xfffe			| WAIT line 0x8E
	dc.w	0x0100,0x1200			| BPLCON0: one plane
	dc.w	0x903d,0xfffe			| WAIT line 0x90, colour clock 0x38
	dc.w	0x0110,0xf0f0			| BPL1DAT
	dc.w	0xffff,0xfffe			| end of list
list_end:
