| The pseudo-random step of the CPU workloads: a shift-and-xor generator on D7, with D0 as
| scratch; the start of the workloads that sum into D5: A5 at their data, the seed in D7,
| the loop count in D6; and their end: the checksum of twelve longs of their data into D5,
| the loop back, and the branch to itself at done.
	.macro	workload_start data, seed, count
	lea	\data(%pc),%a5
	move.l	#\seed,%d7
	moveq	#0,%d5
	moveq	#\count,%d6
	.endm

	.macro	random_step
	move.l	%d7,%d0
	lsl.l	#5,%d0
	eor.l	%d0,%d7
	move.l	%d7,%d0
	lsr.l	#7,%d0
	eor.l	%d0,%d7
	move.l	%d7,%d0
	swap	%d0
	rol.w	#3,%d0
	eor.l	%d0,%d7
	.endm

	.macro	workload_end data, loop
	lea	\data(%pc),%a0
	moveq	#11,%d0
1:
	add.l	(%a0)+,%d5
	rol.l	#3,%d5
	dbra	%d0,1b
	dbra	%d6,\loop
done:
	bra.s	done
	.endm
