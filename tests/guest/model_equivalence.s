| Workload for comparing the CPU models: the same start must give the same registers and
| memory on the fast and the prefetch model. It uses most instruction classes (moves in all
| sizes and modes, arithmetic with flags, BCD, shifts, bit operations, multiply and divide,
| MOVEM, LINK/UNLK, subroutines, Scc, DBcc) and never writes into its own instruction stream.
| Loaded at 0x1000; ends in a branch to itself at done.
	.include "random_step.i"
	.text
start:
	lea	data(%pc),%a5
	move.l	#0x13579bdf,%d7
	moveq	#23,%d6
loop:
	random_step

	bsr	arith
	bsr	decimal
	bsr	bits
	bsr	muldiv
	bsr	frames
	dbra	%d6,loop

	| checksum of the data area into D5
	lea	data(%pc),%a0
	moveq	#0,%d5
	move.w	#(data_end-data)/2-1,%d1
sum:
	add.w	(%a0)+,%d5
	rol.l	#1,%d5
	dbra	%d1,sum
done:
	bra.s	done

arith:
	move.l	%d7,%d0
	move.l	%d0,%d1
	not.l	%d1
	add.l	%d1,(%a5)
	addx.l	%d0,%d1
	sub.w	%d0,4(%a5)
	subx.w	%d1,%d0
	neg.b	%d0
	negx.l	%d1
	cmp.l	%d0,%d1
	shi	6(%a5)
	slt	%d2
	move.b	%d2,7(%a5)
	addq.w	#3,8(%a5)
	subq.l	#5,10(%a5)
	andi.w	#0x0f0f,%d0
	ori.l	#0x80000001,%d1
	eori.b	#0x5a,14(%a5)
	move.b	%d0,16(%a5,%d6.w)
	move.l	%d1,%d3
	ext.w	%d3
	ext.l	%d3
	tst.l	%d3
	smi	%d4
	move.b	%d4,60(%a5)
	exg	%d3,%a1
	move.l	%a1,64(%a5)
	rts

decimal:
	move.b	%d7,%d0
	andi.b	#0x99,%d0
	move.b	%d7,%d1
	lsr.b	#1,%d1
	andi.b	#0x77,%d1
	abcd	%d1,%d0
	sbcd	%d0,%d1
	move.b	%d0,68(%a5)
	move.b	%d1,69(%a5)
	lea	72(%a5),%a0
	lea	76(%a5),%a1
	abcd	-(%a0),-(%a1)
	nbcd	70(%a5)
	rts

bits:
	move.l	%d7,%d0
	moveq	#31,%d1
	and.l	%d0,%d1
	bchg	%d1,%d0
	bset	#3,80(%a5)
	bclr	%d1,81(%a5)
	btst	#7,%d0
	sne	82(%a5)
	asr.w	#2,%d0
	roxl.l	#3,%d0
	ror.b	%d1,%d0
	asl.w	84(%a5)
	lsr.w	86(%a5)
	move.l	%d0,88(%a5)
	rts

muldiv:
	move.w	%d7,%d0
	mulu.w	#1234,%d0
	move.l	%d0,92(%a5)
	move.w	%d7,%d1
	muls.w	%d0,%d1
	move.l	%d1,96(%a5)
	move.l	%d7,%d2
	lsr.l	#8,%d2
	move.w	%d7,%d3
	ori.w	#1,%d3
	divu.w	%d3,%d2
	move.l	%d2,100(%a5)
	move.l	%d7,%d2
	asr.l	#4,%d2
	divs.w	#-77,%d2
	move.l	%d2,104(%a5)
	rts

frames:
	link	%a6,#-16
	movem.l	%d0-%d3/%a0-%a1,-(%sp)
	move.l	%d7,-4(%a6)
	move.w	-2(%a6),%d0
	move.l	#0xcafe0000,%d1
	move.w	%d0,%d1
	move.l	%d1,108(%a5)
	pea	112(%a5)
	move.l	(%sp)+,%a0
	move.l	%d7,(%a0)
	movem.l	(%sp)+,%d0-%d3/%a0-%a1
	unlk	%a6
	rts

	.even
data:
	.space	128
data_end:
