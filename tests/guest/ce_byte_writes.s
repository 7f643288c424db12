| Workload of the cycle-exact 68000's other memory writes: ADDQ and SUBQ, OR, SUB, EOR, AND
| and ADD from Dn, the byte immediates, NEGX, NEG, NOT, CLR, NBCD and TAS on bytes, Scc,
| BCHG, BCLR and BSET and the shifts on memory, MOVE.B to memory, MOVEP to memory, ADDX,
| SUBX, ABCD and SBCD on -(Ay),-(Ax), and BSR, on a buffer of its own and the stack. Loaded at
| 0x1000; ends in a branch to itself at done with a checksum in D5.
	.include "random_step.i"
	.text
start:
	workload_start buf, 0x2468ace1, 23
loop:
	random_step
	move.l	%d6,%d1
	andi.w	#3,%d1
	lsl.w	#2,%d1
	move.l	%d7,(%a5)
	move.l	%d0,4(%a5)

	| ADDQ and SUBQ
	addq.b	#3,(%a5)
	addq.w	#8,2(%a5)
	subq.l	#5,4(%a5)
	lea	8(%a5),%a0
	addq.b	#1,(%a0)+
	subq.w	#2,(buf+10).w
	addq.l	#7,(buf+12).l
	subq.b	#1,-(%a0)
	addq.w	#4,(%a5,%d1.w)

	| OR, SUB, EOR, AND and ADD from Dn
	or.b	%d7,(%a5)
	sub.w	%d0,2(%a5)
	eor.l	%d7,4(%a5)
	and.b	%d0,(%a5,%d1.w)
	add.w	%d7,(buf+8).w
	add.l	%d0,(buf+12).l
	lea	16(%a5),%a1
	move.l	%d7,(%a1)
	sub.b	%d7,(%a1)+
	eor.w	%d0,-(%a0)

	| the byte immediates
	ori.b	#0x81,(%a5)
	andi.b	#0x7e,1(%a5)
	eori.b	#0xff,(buf+2).w
	addi.b	#0x40,(buf+3).l
	subi.b	#0x11,(%a1)+
	addi.b	#0x90,-(%a1)

	| the unary byte operations
	neg.b	(%a5)
	negx.b	1(%a5)
	not.b	(%a5,%d1.w)
	clr.b	(buf+5).w
	move	#4,%ccr
	nbcd	(buf+6).l
	tas	7(%a5)
	tas	(%a1)

	| Scc
	cmp.l	%d0,%d7
	shi	(%a5)
	slt	8(%a5)
	seq	(%a1)+
	st	-(%a1)
	sf	(buf+9).w

	| BCHG, BCLR and BSET
	bchg	%d7,(%a5)
	bset	#3,1(%a5)
	bclr	%d0,(%a5,%d1.w)
	bset	%d1,(buf+10).l
	bchg	#7,(%a1)+

	| memory shifts and rotates
	asl.w	(%a5)
	lsr.w	2(%a5)
	roxl.w	(%a5,%d1.w)
	ror.w	(buf+4).w
	asr.w	(buf+6).l
	rol.w	(%a0)+
	roxr.w	-(%a0)
	lsl.w	8(%a5)

	| MOVE.B to memory
	move.b	%d7,(%a5)
	move.b	(%a5),1(%a5)
	move.b	#0x5a,(%a5,%d1.w)
	move.b	2(%a5),(buf+3).l
	move.b	%d0,(buf+4).l
	move.b	(%a1)+,(%a0)+
	move.b	-(%a0),-(%a1)
	move.b	(buf+5).w,(buf+6).w

	| MOVEP to memory
	movep.l	%d7,20(%a5)
	movep.w	%d0,29(%a5)

	| ADDX, SUBX, ABCD and SBCD on -(Ay),-(Ax)
	lea	32(%a5),%a2
	lea	48(%a5),%a3
	move	#4,%ccr
	addx.l	-(%a2),-(%a3)
	subx.w	-(%a2),-(%a3)
	addx.b	-(%a2),-(%a3)
	abcd	-(%a2),-(%a3)
	sbcd	-(%a2),-(%a3)
	move	%sr,%d2
	add.w	%d2,%d5

	| BSR
	bsr.s	sub
	bsr.w	sub

	workload_end buf, loop

sub:
	add.l	(%sp),%d5
	rts

	.balign	4
buf:
	.space	64
