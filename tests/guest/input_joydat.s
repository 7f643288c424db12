| Kickstart-like ROM at 0xF80000: at every vertical blank the level-3 handler copies JOY0DAT
| into COLOR00 and into chip RAM at 0x300, then reports it in D0 through the trap at 0xF0FF00.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	vertical_blanks_to_level3
idle:
	bra.s	idle

level3:
	move.w	0xa(%a5),%d0		| JOY0DAT
	move.w	%d0,0x180(%a5)		| COLOR00
	move.w	%d0,0x300
	jsr	0xf0ff00
	move.w	#0x0020,0x9c(%a5)
	rte
