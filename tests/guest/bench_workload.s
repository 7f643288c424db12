| Benchmark workload: fill a buffer of 64 words from a linear congruential generator, take a
| rotating checksum of it, sort it with a bubble sort, and count the passes in D6. Loaded at
| 0x1000 and run forever; the host stops it. 68000 code only, so that the same passes run on
| the 68000 and the 68020 tables.
	.text
start:
	moveq	#0,%d6			| completed passes
	move.l	#0x12345678,%d5		| generator state
pass:
	lea	buffer(%pc),%a0
	moveq	#63,%d0
fill:
	mulu.w	#25173,%d5
	addi.l	#13849,%d5
	move.w	%d5,(%a0)+
	dbra	%d0,fill

	| checksum: add, rotate, eor over every word
	lea	buffer(%pc),%a0
	moveq	#0,%d1
	moveq	#63,%d0
sum:
	move.w	(%a0)+,%d2
	add.w	%d2,%d1
	rol.w	#3,%d1
	eor.w	%d0,%d1
	dbra	%d0,sum
	move.w	%d1,checksum

	| bubble sort, ascending, unsigned words
	moveq	#62,%d3
outer:
	lea	buffer(%pc),%a0
	move.w	%d3,%d0
inner:
	move.w	(%a0)+,%d1
	cmp.w	(%a0),%d1
	bls.s	ordered
	move.w	(%a0),-2(%a0)
	move.w	%d1,(%a0)
ordered:
	dbra	%d0,inner
	dbra	%d3,outer

	addq.l	#1,%d6
	bra	pass

	.even
checksum:
	.word	0
buffer:
	.space	128
