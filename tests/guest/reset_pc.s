| Kickstart-like ROM at 0xF80000 for a reset taken while the PC runs somewhere else. Each start
| counts itself in the long at 0x200 of chip RAM (kept over a reset) and reports the count in
| D0. On the first start the report gives, in A0, where the program goes on, and in A1, where
| to copy the idle loop first (0: nothing to copy); the loop reports once with D0 = -1 and
| then spins, so that a reset asked for there is taken while the PC is in the loop. Every
| exception vector leads to a report with D0 = -2.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	lea	0x08,%a0
	move.w	#62-1,%d0
1:	move.l	#fault,(%a0)+
	dbra	%d0,1b
	addq.l	#1,0x200
	move.l	0x200,%d0
	sub.l	%a0,%a0
	sub.l	%a1,%a1
	jsr	0xf0ff00
	cmp.l	#1,0x200
	bne.s	later
	move.l	%a1,%d1
	beq.s	go
	lea	idle_loop(%pc),%a2
	move.w	#(idle_end-idle_loop)/2-1,%d1
1:	move.w	(%a2)+,(%a1)+
	dbra	%d1,1b
go:
	jmp	(%a0)
later:
	bra.s	later

idle_loop:
	moveq	#-1,%d0
	jsr	0xf0ff00
1:	bra.s	1b
idle_end:

fault:
	moveq	#-2,%d0
	jsr	0xf0ff00
1:	bra.s	1b
