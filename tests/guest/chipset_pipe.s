| Kickstart-like ROM at 0xF80000: the ports interrupt of the host request pipe. Enables
| PORTS with the master enable and reports (D0 = 1) through the trap at 0xF0FF00, where the
| host marks the pipe as pending. The level-2 handler reports the ROM-area status byte at
| 0xF0FFFB in D2 (D0 = 2; the host drains the pipe there), clears PORTS and returns. The
| program then waits for two new lines and reports the status byte again (D0 = 3), with
| the number of level-2 interrupts taken in D3.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	move.l	#level2,0x68		| autovector 2
	moveq	#0,%d3
	moveq	#0,%d5
	move.w	#0x2000,%sr
	move.w	#0xc008,0x9a(%a5)	| INTENA: master enable and PORTS
	moveq	#1,%d0
	jsr	0xf0ff00
wait_handler:
	tst.w	%d5
	beq.s	wait_handler
	moveq	#2,%d4			| two line changes
next_line:
	move.b	0x06(%a5),%d1		| VHPOSR: the line
same_line:
	cmp.b	0x06(%a5),%d1
	beq.s	same_line
	subq.w	#1,%d4
	bne.s	next_line
	moveq	#0,%d2
	move.b	0xf0fffb,%d2
	moveq	#3,%d0
	jsr	0xf0ff00
idle:
	bra.s	idle

level2:
	addq.w	#1,%d3
	moveq	#0,%d2
	move.b	0xf0fffb,%d2
	moveq	#2,%d0
	jsr	0xf0ff00
	move.w	#0x0008,0x9c(%a5)	| PORTS served
	moveq	#1,%d5
	rte
