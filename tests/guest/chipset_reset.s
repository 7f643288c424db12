| Kickstart-like ROM at 0xF80000: the RESET instruction and the chipset registers. Sets DMA,
| interrupt enables, requests and COPCON, runs RESET and reports DMACONR, INTENAR and INTREQR
| in D0-D2 through the report trap at 0xF0FF00. Then INTENA 0xC000 with INTREQ 0xC000 must give
| a level-6 interrupt before the next instruction: the handler reports D7 (still 0) and the
| interrupt mask the handler runs with in D6.
	.include	"chipset_rom_start.inc"
	move.w	#0x83f0,0x96(%a5)	| DMACON: DMAEN, BPLEN, COPEN, BLTEN, SPREN, DSKEN
	move.w	#0x8028,0x9a(%a5)	| INTENA: PORTS and VERTB, no master enable
	move.w	#0x8014,0x9c(%a5)	| INTREQ: COPER and SOFT
	move.w	#0x0002,0x2e(%a5)	| COPCON: copper danger bit
	reset
	move.w	0x02(%a5),%d0
	move.w	0x1c(%a5),%d1
	move.w	0x1e(%a5),%d2
	jsr	0xf0ff00

	move.l	#level6,0x78		| autovector 6
	move.w	#0x7fff,0x9c(%a5)
	moveq	#0,%d7
	move.w	#0x2000,%sr
	move.w	#0xc000,0x9a(%a5)
	move.w	#0xc000,0x9c(%a5)
	moveq	#1,%d7
idle:
	bra.s	idle

level6:
	move.w	#0x4000,0x9a(%a5)	| master enable off: no second interrupt
	move.w	%sr,%d6
	lsr.w	#8,%d6
	and.w	#7,%d6
	move.w	#2,%d0			| marks the second report
	jsr	0xf0ff00
	rte
