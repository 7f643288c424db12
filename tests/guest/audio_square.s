| Kickstart-like ROM at 0xF80000: channel 0 plays a square wave by DMA from chip RAM (eight
| bytes, four at +100 and four at -100) at period 400 and full volume; the other channels are
| silent. The program then calls the report trap over and over.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	words_to_chip wave, wave_end, 0x1000
	move.l	#0x1000,0xa0(%a5)	| AUD0LCH/LCL
	move.w	#4,0xa4(%a5)		| AUD0LEN: four words
	move.w	#400,0xa6(%a5)		| AUD0PER
	move.w	#64,0xa8(%a5)		| AUD0VOL
	move.w	#0x8201,0x96(%a5)	| DMAEN and AUD0EN
report:
	jsr	0xf0ff00
	bra.s	report

	.even
wave:
	dc.b	100,100,100,100,-100,-100,-100,-100
wave_end:
