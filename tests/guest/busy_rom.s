| The start of a Kickstart image of the tests' own, placed at the reset PC the made-up images
| carry (0xF800D2; the linker pads to the long boundary at 0xF800D4 with a NOP). It reads
| unmapped memory once, which the illegal-access log reports, so that the log shows the guest
| running; then it loops until the emulator is stopped.
	.text
start:
	move.w	0x400000,%d0
idle:
	bra.s	idle
