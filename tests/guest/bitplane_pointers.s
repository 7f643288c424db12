| Kickstart-like ROM at 0xF80000: a one-plane lores display (window 0x2C81-0x2CC1, data fetch
| 0x38-0xD0, modulo 8) whose plane pointer the copper sets at the top of every frame. After
| the window's last line the copper waits for line 0x130 and MOVEs COPER to INTREQ; the level-3
| handler counts the interrupts (the long at 0x100). After the second one the program calls the
| report trap (0xF0FF00), while the beam is still below the window: the plane pointer then
| holds where the frame's fetch left it.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	move.w	#0x7fff,0x96(%a5)	| DMACON: every channel off
	words_to_chip	list, list_end, 0x1000	| the list goes to chip RAM at 0x1000
	clr.l	0x100
	move.l	#level3,0x6c		| autovector 3
	lores_window 0x1200		| one plane, colour
	move.w	#8,0x108(%a5)		| BPL1MOD
	move.l	#0x1000,0x80(%a5)	| COP1LC
	move.w	#0xc010,0x9a(%a5)	| INTEN and COPER
	move.w	#0x2000,%sr		| supervisor, mask 0
	move.w	%d0,0x88(%a5)		| COPJMP1
	move.w	#0x8380,0x96(%a5)	| DMAEN, BPLEN and COPEN
wait:
	cmp.l	#2,0x100
	blo.s	wait
	jsr	0xf0ff00
idle:
	bra.s	idle

level3:
	addq.l	#1,0x100
	move.w	#0x0010,0xdff09c	| clear COPER
	rte

list:
	dc.w	0x00e0,0x0002		| BPL1PTH
	dc.w	0x00e2,0x0000		| BPL1PTL: the plane at 0x20000
	dc.w	0xffdf,0xfffe		| WAIT line 0xFF, position 0xDE: past line 255
	dc.w	0x3001,0xfffe		| WAIT line 0x130
	dc.w	0x009c,0x8010		| INTREQ: COPER
	dc.w	0xffff,0xfffe		| end of list
list_end:
