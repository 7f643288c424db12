| Kickstart-like ROM at 0xF80000: at every vertical blank the level-3 handler looks at the
| left mouse button of port 0 (CIA-A PRA bit 6, /FIR0, low while the button is down) and
| counts the frames it found it down, up to 255; COLOR00 shows 0xF00 plus the count, so the
| window's colour tells how many frames the Amiga saw the button down.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	moveq	#0,%d7			| frames seen with the button down
	move.w	#0x0f00,0x180(%a5)	| COLOR00
	vertical_blanks_to_level3
idle:
	bra.s	idle

level3:
	btst	#6,0xbfe001
	bne.s	shown
	cmp.w	#0xff,%d7
	beq.s	shown
	addq.w	#1,%d7
shown:
	move.w	%d7,%d0
	or.w	#0x0f00,%d0
	move.w	%d0,0x180(%a5)
	move.w	#0x0020,0x9c(%a5)	| clear VERTB
	rte
