| Kickstart-like ROM at 0xF80000: the vertical-blank count and report loop of
| chipset_vblank, over a static six-plane lores display (window 0x2C81-0x2CC1, data fetch
| 0x38-0xD0) whose six plane pointers the copper sets at the top of every frame.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	words_to_chip	list, list_end, 0x1000	| the list goes to chip RAM at 0x1000
	lores_window 0x6200		| six planes, colour
	move.l	#0x1000,0x80(%a5)	| COP1LC
	move.w	%d0,0x88(%a5)		| COPJMP1
	move.w	#0x8380,0x96(%a5)	| DMAEN, BPLEN and COPEN
	count_vblanks_and_report

list:
	dc.w	0x00e0,0x0002,0x00e2,0x0000	| the planes 10 KB apart from 0x20000
	dc.w	0x00e4,0x0002,0x00e6,0x2800
	dc.w	0x00e8,0x0002,0x00ea,0x5000
	dc.w	0x00ec,0x0002,0x00ee,0x7800
	dc.w	0x00f0,0x0002,0x00f2,0xa000
	dc.w	0x00f4,0x0002,0x00f6,0xc800
	dc.w	0xffff,0xfffe		| end of list
list_end:
