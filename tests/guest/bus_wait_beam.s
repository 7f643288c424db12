| Kickstart-like ROM at 0xF80000 for a CPU on the chip bus that never finds a free slot: a
| programmed beam of HTOTAL 1 and VTOTAL 1 (BEAMCON0 VARBEAMEN, taken at the frame end: lines
| of two colour clocks, frames of two lines) with copper DMA on, where the copper's fetches
| and the memory refresh use every colour clock, then a loop reading chip RAM. Needs ECS.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	move.w	#0x7fff,0x96(%a5)	| DMACON: every channel off
	lea	0x1000,%a0		| the copper list: MOVEs to COLOR00
	move.w	#64-1,%d0
1:	move.l	#0x01800000,(%a0)+
	dbra	%d0,1b
	move.l	#0x1000,0x80(%a5)	| COP1LC
	move.w	%d0,0x88(%a5)		| COPJMP1
	move.w	#1,0x1c0(%a5)		| HTOTAL
	move.w	#1,0x1c8(%a5)		| VTOTAL
	move.w	#0x0080,0x1dc(%a5)	| BEAMCON0: VARBEAMEN
	move.w	#0x8280,0x96(%a5)	| DMAEN and COPEN
2:	move.w	0x1000,%d1
	bra.s	2b
