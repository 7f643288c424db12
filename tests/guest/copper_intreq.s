| Kickstart-like ROM at 0xF80000: a copper list in chip RAM waits for lines 0x60 and 0x90 and
| after each wait MOVEs COPER to INTREQ. The level-3 handler's first instruction reads
| VPOSR/VHPOSR into a table of longs at 0x400 (one per interrupt, counted in the long at
| 0x100). The main loop touches no custom register, so nothing but the CPU loop's catch-up
| runs the copper during a line. After eight interrupts it calls the report trap (0xF0FF00).
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	move.w	#0x7fff,0x96(%a5)	| DMACON: every channel off
	move.l	#level3,0x6c		| autovector 3
	clr.l	0x100
	move.l	#0x400,0x104		| next table entry
	words_to_chip	list, list_end, 0x1000	| the list goes to chip RAM at 0x1000
	move.l	#0x1000,0x80(%a5)	| COP1LC
	move.w	#0xc010,0x9a(%a5)	| INTEN and COPER
	move.w	#0x2000,%sr		| supervisor, mask 0
	move.w	%d0,0x88(%a5)		| COPJMP1
	move.w	#0x8280,0x96(%a5)	| DMAEN and COPEN
wait:
	cmp.l	#8,0x100
	blo.s	wait
	move.w	#0x0080,0xdff096	| the copper off: the table stays as it is
	jsr	0xf0ff00
idle:
	bra.s	idle

level3:
	move.l	0xdff004,%d7		| VPOSR and VHPOSR as the handler starts
	move.l	%a0,-(%sp)
	move.l	0x104,%a0
	move.l	%d7,(%a0)+
	move.l	%a0,0x104
	addq.l	#1,0x100
	move.w	#0x0010,0xdff09c	| clear COPER
	move.l	(%sp)+,%a0
	rte

list:
	dc.w	0x6031,0xfffe		| WAIT line 0x60, position 0x30
	dc.w	0x009c,0x8010		| INTREQ: COPER
	dc.w	0x9031,0xfffe		| WAIT line 0x90, position 0x30
	dc.w	0x009c,0x8010
	dc.w	0xffff,0xfffe		| end of list
list_end:
