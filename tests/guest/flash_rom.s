| The start of a Kickstart image of the tests' own, placed at the reset PC the made-up images
| carry, like busy_rom. With a 256 KB extended ROM it reads the battery memory (its first use,
| which takes the flash file), writes a byte there and reads it back. Only when the byte
| stayed does it read unmapped memory once, which the illegal-access log reports; then it
| loops until the emulator is stopped.
	.text
start:
	move.b	0xdc8000,%d0
	move.b	#0x5a,0xdc8001
	cmp.b	#0x5a,0xdc8001
	bne.s	idle
	move.w	0x400000,%d0
idle:
	bra.s	idle
