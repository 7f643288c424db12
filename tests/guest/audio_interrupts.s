| Kickstart-like ROM at 0xF80000: channel 0 plays four words by DMA at period 443, and the
| level-4 handler counts its interrupts in the long at 0x100 and answers them. The program
| calls the report trap over and over; the test reads the count from there.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	move.l	#level4,0x70		| autovector 4
	clr.l	0x100
	move.l	#0x1000,0xa0(%a5)	| AUD0LCH/LCL
	move.w	#4,0xa4(%a5)		| AUD0LEN
	move.w	#443,0xa6(%a5)		| AUD0PER
	move.w	#0,0xa8(%a5)		| AUD0VOL
	move.w	#0xc080,0x9a(%a5)	| INTEN and AUD0
	move.w	#0x2000,%sr		| supervisor, mask 0
	move.w	#0x8201,0x96(%a5)	| DMAEN and AUD0EN
report:
	jsr	0xf0ff00
	bra.s	report

level4:
	move.w	#0x0080,0xdff09c	| answer AUD0
	addq.l	#1,0x100
	rte
