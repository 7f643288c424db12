| Kickstart-like ROM at 0xF80000: runs with the interrupt mask at 7; the level-7 autovector's
| handler reports D0 = 7 and the status register in D1 through the trap at 0xF0FF00.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	move.l	#level7,0x7c		| autovector 7
	move.w	#0x2700,%sr
idle:
	addq.l	#1,%d2
	bra.s	idle

level7:
	moveq	#7,%d0
	move.w	(%sp),%d1		| the status register before the interrupt
	jsr	0xf0ff00
	rte
