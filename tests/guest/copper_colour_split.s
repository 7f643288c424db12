| Kickstart-like ROM at 0xF80000: a border-only display whose copper sets COLOR00 to blue at
| the top of every frame and to red in the middle of line 0x40 (after waiting for colour clock
| 0x60), then counts vertical blanks and calls the report trap.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	move.w	#0x0200,0x100(%a5)	| BPLCON0: no planes, colour
	move.w	#0x7fff,0x96(%a5)	| DMACON: every channel off
	words_to_chip	list, list_end, 0x1000	| the list goes to chip RAM at 0x1000
	move.l	#0x1000,0x80(%a5)	| COP1LC
	move.w	%d0,0x88(%a5)		| COPJMP1
	move.w	#0x8280,0x96(%a5)	| DMAEN and COPEN
	count_vblanks_and_report

list:
	dc.w	0x0180,0x000f		| COLOR00 blue
	dc.w	0x4061,0xfffe		| WAIT line 0x40, colour clock 0x60
	dc.w	0x0180,0x0f00		| COLOR00 red
	dc.w	0xffff,0xfffe		| end of list
list_end:
