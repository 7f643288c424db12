| Kickstart-like ROM at 0xF80000: the overlay switch through CIA-A port A. With the overlay
| on, address 0 shows the ROM (its first long, the stack pointer) and writes there go
| nowhere; after DDRA = 3 and PRA bit 0 = 0 chip RAM appears at 0. Reports D0 (long at 0
| before), D1 (long at 0x10 before, after a write of 0x11111111) and D2/D3 (the longs at 0 and
| 0x10 after the switch and a write of 0x12345678 at 0x10) through the trap at 0xF0FF00.
	.text
	dc.l	0x00007000
	dc.l	start
start:
	move.l	0,%d0
	move.l	#0x11111111,0x10
	move.l	0x10,%d1
	move.b	#3,0xbfe201		| DDRA: overlay and LED lines are outputs
	move.b	#2,0xbfe001		| overlay off, power LED on
	move.l	#0x12345678,0x10
	move.l	0,%d2
	move.l	0x10,%d3
	jsr	0xf0ff00
idle:
	bra.s	idle
