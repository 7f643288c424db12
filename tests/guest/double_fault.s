| Kickstart-like ROM at 0xF80000 that double-faults: it calls the report trap at 0xF0FF00
| once at every start, makes the address-error vector odd and jumps to an odd address. The
| address error then meets the odd vector.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	jsr	0xf0ff00
	move.l	#1,0x0c			| vector 3, address error
	lea	0x1001,%a0
	jmp	(%a0)
