| Kickstart-like ROM at 0xF80000 that does what it likes: pseudo-random word writes into the
| custom registers, byte writes and reads in both CIAs and long writes into chip RAM, and now
| and then a jump into CIA space or into unmapped memory. Every exception vector leads back
| into the loop with a fresh stack and the vectors set again.
	.include "rom_start.i"
	.include "random_step.i"
	rom_vectors
start:
	machine_start
	move.l	#0x2545f491,%d7
	move.w	0x06(%a5),%d1		| VHPOSR: another seed after each reset
	eor.w	%d1,%d7
again:
	move.w	#0x2700,%sr
	lea	0x7000,%sp
	lea	0xdff000,%a5
	lea	0x08,%a0
	move.w	#254-1,%d0
1:	move.l	#again,(%a0)+
	dbra	%d0,1b
loop:
	random_step
	move.l	%d7,%d1
	and.w	#0x1fe,%d1
	random_step
	move.w	%d7,(%a5,%d1.w)		| a custom register
	random_step
	move.l	%d7,%d1
	and.l	#0x3f01,%d1
	add.l	#0xbfc000,%d1		| a register of a CIA, or both
	move.l	%d1,%a1
	random_step
	move.b	%d7,(%a1)
	random_step
	move.b	(%a1),%d2
	move.l	%d7,%d1
	and.l	#0x7fffc,%d1
	cmp.l	#0x8000,%d1		| not the vectors and the stack
	bcs.s	1f
	move.l	%d1,%a1
	move.l	%d7,(%a1)		| chip RAM
1:	move.l	%d7,%d1
	and.w	#0x3ff,%d1
	bne.w	loop
	btst	#16,%d7
	beq.s	2f
	jmp	0xbfd100		| CIA space
2:	jmp	0x00e80000+0x10000	| unmapped
