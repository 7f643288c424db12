| Kickstart-like ROM at 0xF80000: the vertical-blank count and report loop of chipset_vblank
| with every DMA channel off. Each pass of the loop first runs a block of 64 x 7 instructions
| over chip RAM at 0x30000: long reads, word writes, register arithmetic, a shift and a
| multiplication, so that the CPU's own work outweighs the report call.
	.include "rom_start.i"

	.macro	cpu_work
	lea	0x30000,%a0
	moveq	#64-1,%d7
1:	move.l	(%a0),%d1
	add.l	%d1,%d2
	eor.l	%d2,%d3
	rol.l	#3,%d3
	move.w	%d3,(%a0)+
	mulu.w	%d1,%d4
	dbra	%d7,1b
	.endm

	rom_vectors
start:
	machine_start
	move.w	#0x7fff,0x96(%a5)	| DMACON: every channel off
	count_vblanks_and_report cpu_work
