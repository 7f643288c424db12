| The pseudo-random step of the CPU workloads: a shift-and-xor generator on D7, with D0 as
| scratch.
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
