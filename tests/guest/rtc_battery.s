| Kickstart-like ROM at 0xF80000: the clock's battery memory at 0xDC8000. Reports the four
| bytes at offsets 0-3 in D0 (first report), then writes them as 0x11, 0x22, 0x33 and the
| old byte 3 plus one, and reports D0 = the new four bytes, D1 = 2 (second report).
	.include "rom_start.i"
	rom_vectors
start:
	overlay_off
	lea	0xdc8000,%a0
	bsr.s	read4
	moveq	#1,%d1
	jsr	0xf0ff00
	move.b	#0x11,0(%a0)
	move.b	#0x22,1(%a0)
	move.b	#0x33,2(%a0)
	move.b	3(%a0),%d2
	addq.b	#1,%d2
	move.b	%d2,3(%a0)
	bsr.s	read4
	moveq	#2,%d1
	jsr	0xf0ff00
idle:
	bra.s	idle

read4:
	moveq	#0,%d0
	moveq	#3,%d3
	move.l	%a0,%a1
next:
	lsl.l	#8,%d0
	move.b	(%a1)+,%d0
	dbra	%d3,next
	rts
