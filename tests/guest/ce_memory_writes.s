| Workload of word and long writes for the cycle-exact 68000: MOVE to every memory
| destination mode, the immediates and NEGX, NEG, NOT and CLR on memory, MOVE from SR to
| memory, MOVEM to memory, PEA, JSR and LINK, on a buffer of its own and the stack. It writes
| no bytes. Loaded at 0x1000; ends in a branch to itself at done with a checksum in D5.
	.include "random_step.i"
	.text
start:
	workload_start buf, 0x13579bdf, 23
loop:
	random_step

	| MOVE to (An), (An)+, -(An), d16(An), d8(An,Xn), abs.W and abs.L
	move.l	%d6,%d1
	andi.w	#3,%d1
	lsl.w	#2,%d1
	move.l	%d7,(%a5)
	move.w	%d7,4(%a5)
	move.l	(%a5),8(%a5,%d1.w)
	move.l	%a5,%a1
	lea	24(%a5),%a0
	move.w	(%a1)+,(%a0)+
	move.l	%a1,-(%a0)
	move.l	#0x89abcdef,(buf+32).l
	move.w	%d7,(buf+36).w
	move.w	-(%a0),(buf+38).l
	move.l	4(%a5),-(%a1)
	move.w	#0x1234,(%a1)+
	move.l	(buf+8).w,44(%a5)

	| the immediates
	ori.w	#0x0101,(%a5)
	andi.l	#0xf0f0f0f0,4(%a5)
	eori.w	#0xffff,(%a5,%d1.w)
	addi.l	#0x12345678,(buf+8).l
	subi.w	#0x4321,(buf+12).w
	addi.w	#1,(%a1)+
	subi.l	#3,-(%a1)
	eori.l	#0x5a5a5a5a,-(%a0)
	andi.w	#0x7ff7,(%a0)+

	| NEGX, NEG, NOT and CLR
	neg.l	(%a5)
	negx.w	4(%a5)
	not.l	8(%a5,%d1.w)
	clr.w	(buf+14).w
	negx.l	(buf+16).l
	not.w	(%a0)+
	neg.w	-(%a0)
	clr.l	-(%a0)

	| MOVE from SR
	move	%sr,20(%a5)
	move	#0x1f,%ccr
	move	%sr,-(%sp)
	move.w	(%sp)+,%d2
	add.w	%d2,%d5

	| MOVEM to memory and back
	movem.l	%d0-%d3/%a0,-(%sp)
	movem.w	%d4/%d5,(buf+40).l
	movem.l	%d1/%d7,(%a0)
	movem.l	(%sp)+,%d0-%d3/%a0

	| PEA, JSR and LINK
	pea	12(%a5)
	move.l	(%sp)+,%a2
	add.l	(%a2),%d5
	jsr	sub(%pc)
	lea	sub(%pc),%a3
	jsr	(%a3)

	workload_end buf, loop

sub:
	link	%a6,#-8
	move.l	%d7,-4(%a6)
	move.l	-4(%a6),%d2
	unlk	%a6
	add.l	%d2,%d5
	rts

	.balign	4
buf:
	.space	64
