| Kickstart-like ROM at 0xF80000: a RESET instruction while a blit runs. An A-D copy of 40
| words x 200 lines from 0x20000 (the words 0x8000 up) to 0x30000 starts after a vertical
| blank; two NOPs later the CPU runs RESET, which stops the blit (DMACON is cleared). The
| program then calls the report trap over and over; the words the blit wrote before the reset
| are at 0x30000.
	.include "rom_start.i"

	rom_vectors
start:
	machine_start
	move.w	#0x8240,0x96(%a5)	| DMACON: DMAEN and BLTEN
	count_up_words 0x20000, 40*200
	move.l	#-1,0x44(%a5)		| BLTAFWM and BLTALWM
	move.l	#0,0x64(%a5)		| BLTAMOD and BLTDMOD 0
	move.w	#0x09f0,0x40(%a5)	| BLTCON0: A and D, D = A
	move.w	#0,0x42(%a5)		| BLTCON1
	move.l	#0x20000,0x50(%a5)	| BLTAPT
	move.l	#0x30000,0x54(%a5)	| BLTDPT
	move.w	#0x0020,0x9c(%a5)	| clear VERTB
2:	btst	#5,0x1f(%a5)		| INTREQR: VERTB
	beq.s	2b
	move.w	#(200<<6)+40,0x58(%a5)	| BLTSIZE
	nop
	nop
	reset
	| RESET put the ROM back at 0 through the CIAs; the stack needs chip RAM.
	overlay_off
report:
	jsr	0xf0ff00
	bra.s	report
