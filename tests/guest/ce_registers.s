| Workload of register instructions for the cycle-exact 68000: it reads memory (a table of
| its own) but never writes it, so that every instruction has a handler that writes no memory.
| It uses moves and loads from every source mode, arithmetic with X, BCD, shifts and rotates,
| bit tests and changes on registers, multiply and divide, compares, Scc, DBcc, Bcc, JMP,
| MOVEM and MOVEP to registers, CMPM, EXG, SWAP, EXT and the immediates to CCR.
| Loaded at 0x1000; ends in a branch to itself at done with a checksum in D5.
	.include "random_step.i"
	.text
start:
	workload_start table, 0x2468ace1, 31
loop:
	random_step

	| arithmetic and flags
	move.l	%d7,%d0
	move.l	%d0,%d1
	not.l	%d1
	add.l	(%a5),%d1
	addx.l	%d0,%d1
	sub.w	4(%a5),%d0
	subx.w	%d1,%d0
	neg.b	%d0
	negx.l	%d1
	cmp.l	%d0,%d1
	shi	%d2
	slt	%d3
	addq.w	#3,%d2
	subq.l	#5,%d3
	andi.w	#0x0f0f,%d0
	ori.l	#0x80000001,%d1
	eori.b	#0x5a,%d2
	addi.l	#0x01234567,%d3
	subi.w	#0x0777,%d0
	cmpi.b	#0x40,%d2
	add.l	%d0,%d5
	add.l	%d1,%d5
	eor.l	%d2,%d5
	add.l	%d3,%d5

	| decimal
	move.b	%d7,%d0
	andi.b	#0x99,%d0
	move.b	%d6,%d1
	andi.b	#0x19,%d1
	abcd	%d1,%d0
	sbcd	%d0,%d1
	nbcd	%d1
	add.b	%d0,%d5
	add.b	%d1,%d5

	| shifts and rotates by register counts
	move.l	%d7,%d0
	move.l	%d7,%d2
	andi.w	#63,%d2
	asr.l	%d2,%d0
	roxl.w	%d2,%d0
	ror.b	#3,%d0
	asl.w	#2,%d0
	lsr.l	%d2,%d0
	eor.l	%d0,%d5

	| bits
	move.l	%d7,%d0
	move.l	%d6,%d1
	btst	%d1,%d0
	sne	%d2
	bchg	%d1,%d0
	bset	#17,%d0
	bclr	#3,%d0
	btst	%d1,6(%a5)
	seq	%d3
	btst	#2,(%a5,%d1.w)
	smi	%d4
	eor.l	%d0,%d5
	add.b	%d2,%d5
	add.b	%d3,%d5
	add.b	%d4,%d5

	| multiply and divide
	move.w	%d7,%d0
	mulu.w	8(%a5),%d0
	move.w	%d7,%d1
	muls.w	#-1234,%d1
	move.l	%d7,%d2
	lsr.l	#8,%d2
	ori.w	#1,%d2
	move.l	%d0,%d3
	divu.w	%d2,%d3
	move.l	%d1,%d4
	divs.w	#77,%d4
	add.l	%d0,%d5
	add.l	%d1,%d5
	add.l	%d3,%d5
	add.l	%d4,%d5

	| loads from the table: MOVEM, MOVEP, CMPM, the indexed and absolute modes
	move.l	%d6,%d0
	andi.w	#7,%d0
	lsl.w	#1,%d0
	movem.w	(%a5,%d0.w),%d1-%d3
	movem.l	(%a5)+,%d4/%a1
	lea	-8(%a5),%a5
	movep.w	1(%a5),%d0
	lea	4(%a5),%a0
	lea	4(%a5),%a2
	cmpm.w	(%a0)+,(%a2)+
	seq	%d4
	andi.w	#0x1c,%d0
	move.l	12(%a5,%d0.w),%d0
	adda.w	%d1,%a1
	suba.l	%d2,%a1
	cmpa.l	%a1,%a5
	scs	%d2
	tst.w	(table+10).l
	spl	%d3
	add.l	%d0,%d5
	add.l	%d1,%d5
	add.l	%d2,%d5
	add.l	%d3,%d5
	add.l	%d4,%d5
	add.l	%a1,%d5

	| registers, CCR, flow
	exg	%d0,%a1
	exg	%d1,%d2
	ext.w	%d0
	ext.l	%d1
	swap	%d2
	move	#0x15,%ccr
	scs	%d3
	ori	#0x02,%ccr
	svs	%d4
	andi	#0xfb,%ccr
	seq	%d0
	add.l	%d0,%d5
	add.l	%d1,%d5
	add.l	%d2,%d5
	add.l	%d3,%d5
	add.l	%d4,%d5
	lea	skip(%pc),%a3
	jmp	(%a3)
	moveq	#-1,%d5
skip:
	btst	#0,%d7
	beq.s	even
	rol.l	#1,%d5
	bra.w	next
even:
	ror.l	#1,%d5
next:
	dbra	%d6,loop
done:
	bra.s	done

	.even
table:
	.long	0x12345678, 0x9abcdef0, 0x0f1e2d3c, 0x4b5a6978
	.long	0x87654321, 0x11223344, 0x55667788, 0x99aabbcc
	.long	0xdeadbeef, 0x01020304, 0x05060708, 0xfedcba98
