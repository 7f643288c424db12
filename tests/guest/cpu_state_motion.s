| Endless loops that keep the registers changing, for the state chunks' round trip: one the
| 68000 runs, one with FPU work for the 68020 with a 68881 and the 68040.
	.text
start000:
	moveq	#0,%d0
	move.l	#0x12345678,%d1
	lea	0x4000,%a0
loop000:
	addq.l	#3,%d0
	rol.l	#5,%d1
	eor.l	%d0,%d1
	move.l	%d1,-(%a7)
	move.l	(%a7)+,%d2
	move.w	%d2,(%a0)+
	cmp.l	#0x4100,%a0
	bne.s	loop000
	lea	0x4000,%a0
	bra.s	loop000

start_fpu:
	fmove.l	#0x10,%fpcr
	fmove.l	#3,%fp0
	fmove.l	#7,%fp1
	moveq	#0,%d0
loop_fpu:
	addq.l	#1,%d0
	fadd.x	%fp1,%fp0
	fsqrt.x	%fp0,%fp2
	fmove.x	%fp2,%fp3
	fmul.x	%fp1,%fp3
	fdiv.l	%d0,%fp3
	fmove.l	%fp3,%d3
	fmove.l	%fpsr,%d4
	fcmp.x	%fp1,%fp2
	fblt	loop_fpu
	fneg.x	%fp2,%fp4
	bra.s	loop_fpu
