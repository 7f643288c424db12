| Kickstart-like ROM at 0xF80000: the time-of-day trap stub at 0xF0FFA0. D0 = 1 asks for the
| host time at A0 (0x200: seconds since 1978, then microseconds); D0 = 0 then answers the
| alive count, 10. Reports through the trap at 0xF0FF00 with the second answer in D1.
	.include "rom_start.i"
	rom_vectors
start:
	overlay_off
	moveq	#1,%d0
	lea	0x200,%a0
	jsr	0xf0ffa0
	move.l	%d0,%d2
	moveq	#0,%d0
	jsr	0xf0ffa0
	move.l	%d0,%d1
	jsr	0xf0ff00
idle:
	bra.s	idle
