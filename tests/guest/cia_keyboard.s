| Kickstart-like ROM at 0xF80000: keyboard bytes through the CIA-A serial register. The
| level-2 handler reads the ICR; when the serial flag is set it reports VHPOSR in D1 through
| the trap at 0xF0FF00, and reads the SDR (the keyboard handshake) only when the trap
| answers D2 non-zero.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	lea	0xbfe001,%a4
	move.l	#level2,0x68
	move.b	#0x88,0xd00(%a4)	| serial-register interrupt enabled
	move.w	#0xc008,0x9a(%a5)	| INTEN, PORTS
	move.w	#0x2000,%sr
idle:
	bra.s	idle

level2:
	move.b	0xd00(%a4),%d2
	btst	#3,%d2
	beq.s	done
	move.w	0x6(%a5),%d1
	jsr	0xf0ff00
	tst.l	%d2
	beq.s	done
	move.b	0xc00(%a4),%d0		| SDR: the handshake
done:
	move.w	#0x0008,0x9c(%a5)
	rte
