| Kickstart-like ROM at 0xF80000: the CIA-A time-of-day alarm. Sets the alarm to 3 and the
| counter to 0 (it counts 50 or 60 ticks per second), enables the alarm interrupt and PORTS,
| and waits. The level-2 handler reports D0 (the ICR it read), D1 (the counter, read high
| first) and D2 (frames counted by the vertical-blank handler) through the trap at 0xF0FF00.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	lea	0xbfe001,%a4		| CIA-A, odd bytes
	move.l	#level2,0x68
	move.l	#level3,0x6c
	clr.l	0x100
	move.b	#0x7f,0xd00(%a4)	| ICR masks off
	move.b	#0x80,0xf00(%a4)	| CRB ALARM: TOD writes set the alarm
	move.b	#0x00,0xa00(%a4)
	move.b	#0x00,0x900(%a4)
	move.b	#0x03,0x800(%a4)
	move.b	#0x00,0xf00(%a4)	| writes set the counter again
	move.b	#0x00,0xa00(%a4)	| high: stops it
	move.b	#0x00,0x900(%a4)
	move.b	#0x00,0x800(%a4)	| low: starts it
	move.b	#0x84,0xd00(%a4)	| alarm interrupt enabled
	move.w	#0xc028,0x9a(%a5)	| INTEN, PORTS, VERTB
	move.w	#0x2000,%sr
idle:
	bra.s	idle

level2:
	move.b	0xd00(%a4),%d0		| reading the ICR clears it
	moveq	#0,%d1
	move.b	0xa00(%a4),%d1		| high latches the counter
	lsl.l	#8,%d1
	move.b	0x900(%a4),%d1
	lsl.l	#8,%d1
	move.b	0x800(%a4),%d1
	move.l	0x100,%d2
	move.w	#0x0008,0x9c(%a5)
	jsr	0xf0ff00
	rte

level3:
	addq.l	#1,0x100
	move.w	#0x0020,0x9c(%a5)
	rte
