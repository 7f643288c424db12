| Disassembler fixture: 68000 and 68010 instructions of many classes and addressing modes.
| Loaded at address 0x1000 and disassembled on a 68010.
	.text
start:
	| Data movement in every source mode
	move.b	%d1,%d2
	move.w	%a3,%d4
	move.l	(%a0),%d0
	move.w	(%a1)+,%d1
	move.l	-(%a2),%d2
	move.w	16(%a3),%d3
	move.w	-2(%a4),%d5
	move.b	4(%a5,%d6.w),%d7
	move.l	-8(%a6,%a1.l),%d0
	move.w	0x1234.w,%d1
	move.w	0xfff0.w,%d1
	move.l	0x00123456,%d2
	move.w	start(%pc),%d3
	move.l	start(%pc,%d1.w),%d4
	move.b	#0x12,%d5
	move.w	#0xabcd,%d6
	move.l	#0x12345678,%d7
	| Destination modes and long forms
	move.l	%d0,(%a1)
	move.l	%d1,(%a2)+
	move.w	%d2,-(%a3)
	move.b	%d3,100(%a4)
	move.w	%d4,2(%a5,%d0.l)
	move.l	%d5,0x4000.w
	move.l	#0x11223344,0x00445566
	move.w	0x00001000,0x00002000
	movea.w	%d0,%a1
	movea.l	#0x00fc0000,%a7
	moveq	#-128,%d0
	moveq	#-1,%d1
	moveq	#127,%d7
	| Arithmetic
	add.b	%d1,%d2
	add.w	(%a0),%d3
	add.l	%d4,8(%a1)
	adda.w	%d1,%a2
	adda.l	(%a3)+,%a4
	addi.w	#0x100,%d5
	addi.b	#1,(%a6)
	addq.w	#8,%d6
	addq.l	#1,%a0
	subq.b	#3,-(%a1)
	sub.l	%d1,%d2
	suba.l	%a1,%a2
	subi.l	#0x10000,%d3
	addx.w	%d1,%d2
	addx.l	-(%a1),-(%a2)
	subx.b	%d3,%d4
	neg.w	%d0
	negx.l	(%a0)
	clr.b	%d1
	clr.l	-(%a7)
	cmp.w	%d1,%d2
	cmpa.l	%a1,%a2
	cmpi.b	#0x7f,(%a0)
	cmpm.w	(%a0)+,(%a1)+
	tst.l	%d0
	tst.b	(%a2)
	mulu.w	%d1,%d2
	muls.w	#-3,%d3
	divu.w	(%a1),%d4
	divs.w	%d5,%d6
	abcd	%d1,%d2
	sbcd	-(%a1),-(%a2)
	nbcd	(%a3)
	chk.w	%d1,%d2
	ext.w	%d0
	ext.l	%d1
	swap	%d2
	exg	%d1,%d2
	exg	%a1,%a2
	exg	%d3,%a4
	| Logic
	and.w	%d1,%d2
	or.b	(%a0)+,%d1
	eor.l	%d3,%d4
	andi.w	#0xff00,%d0
	ori.l	#0x80000000,%d1
	eori.b	#0x55,%d2
	not.w	(%a4)
	tas	%d5
	andi.b	#0xfe,%ccr
	ori.w	#0x0700,%sr
	eori.b	#0x01,%ccr
	| Shifts and rotates
	asl.w	#1,%d0
	asr.l	#8,%d1
	lsl.b	%d2,%d3
	lsr.w	#4,%d4
	rol.l	%d5,%d6
	ror.b	#2,%d7
	roxl.w	#1,%d0
	roxr.l	%d1,%d2
	asl.w	(%a0)
	lsr.w	4(%a1)
	roxl.w	(%a2)+
	ror.w	-(%a3)
	| Bit operations
	btst	#3,%d0
	btst	#7,(%a0)
	btst	%d1,%d2
	btst	%d1,#0x40
	bchg	#31,%d3
	bclr	%d4,(%a1)+
	bset	#0,-(%a2)
	movep.w	8(%a0),%d1
	movep.l	%d2,16(%a3)
	| Program control
	bra.s	1f
	nop
1:	bne.s	2f
	beq.w	2f
2:	bra.w	start
	bsr.s	3f
	bsr.w	start
3:	dbf	%d0,3b
	dbeq	%d1,start
	seq	%d0
	sne	(%a0)
	shi	%d2
	jmp	(%a0)
	jsr	8(%a1)
	jmp	0x00fc00d2
	jsr	start(%pc)
	lea	8(%a0),%a1
	lea	start(%pc),%a2
	pea	(%a3)
	link	%a6,#-16
	unlk	%a6
	movem.l	%d0-%d7/%a0-%a6,-(%a7)
	movem.w	(%a7)+,%d0-%d2
	move.l	%a0,%usp
	move.l	%usp,%a1
	move.w	%sr,%d0
	move.w	%d1,%sr
	move.w	%d2,%ccr
	trap	#15
	trapv
	rts
	rtr
	rte
	stop	#0x2700
	reset
	nop
	illegal
	| 68010
	move.w	%ccr,%d3
	rtd	#8
	movec	%vbr,%d0
	movec	%a1,%vbr
	| Opcodes without an instruction on a 68010; decoding goes on with the next word
	.word	0x4a7a, 0x0010		| TST.W (d16,PC) needs a 68020
	.word	0x0c3a, 0x0012, 0x0034	| so does CMPI.B #imm,(d16,PC)
	.word	0x5208			| ADDQ.B #1,A0 does not exist
	.word	0xa000			| line A
	.word	0xffff
	.word	0xf200			| line F
	nop
	.word	0x4afc			| ILLEGAL
	nop
