| Kickstart-like ROM at 0xF80000: the program counts in the long at 0x300 as fast as it can;
| at every vertical blank the level-3 handler reports the count in D0 through the trap at
| 0xF0FF00.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	clr.l	0x300
	vertical_blanks_to_level3
count:
	addq.l	#1,0x300
	bra.s	count

level3:
	move.l	0x300,%d0
	jsr	0xf0ff00
	move.w	#0x0020,0x9c(%a5)
	rte
