| The ROM program whose CPU waits for the largest ECS blit under BLTPRI.

| Every channel off; with report=1 a call of the report trap at 0xF0FF00. Then the largest ECS
| blit, BLTSIZV 0x7FFF and BLTSIZH 0x7FF (32,767 rows of 2,047 words) with channels A, B, C
| and D, BLTPRI set while it runs (the chipset warns of that once), and a loop reading DMACONR
| and chip RAM: the blitter keeps the CPU off the bus until the blit is over, some 76 s later.
| Needs an ECS Agnus.
	.macro	bltpri_blit_program report=0
	rom_vectors
start:
	machine_start
	move.w	#0x7fff,0x96(%a5)	| DMACON: every channel off
	.if	\report
	jsr	0xf0ff00
	.endif
	move.w	#0x8240,0x96(%a5)	| DMAEN and BLTEN
	move.w	#0x0ff0,0x40(%a5)	| BLTCON0: A, B, C and D, D = A
	move.w	#0,0x42(%a5)		| BLTCON1
	move.l	#-1,0x44(%a5)		| both masks
	move.l	#0,0x60(%a5)		| BLTCMOD and BLTBMOD 0
	move.l	#0,0x64(%a5)		| BLTAMOD and BLTDMOD 0
	move.l	#0x10000,0x48(%a5)	| BLTCPT
	move.l	#0x20000,0x4c(%a5)	| BLTBPT
	move.l	#0x30000,0x50(%a5)	| BLTAPT
	move.l	#0x40000,0x54(%a5)	| BLTDPT
	move.w	#0x7fff,0x5c(%a5)	| BLTSIZV
	move.w	#0x07ff,0x5e(%a5)	| BLTSIZH: the blit starts
	move.w	#0x8400,0x96(%a5)	| BLTPRI
1:	move.w	2(%a5),%d0		| DMACONR
	move.w	0x1000,%d1
	bra.s	1b
	.endm
