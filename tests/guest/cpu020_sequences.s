| Sequences whose operands carry 68020 full-format extension words. The tests step them one
| at a time and take the instruction addresses from the labels of the assembler's listing.
	.text
	| MOVE.L with both operands in the full format: a post-indexed source with a word base
	| and a long outer displacement, a pre-indexed destination with a long base and a word
	| outer displacement. The destination's words follow the source's displacements.
move_both:
	move.l	([0x10,%a0],%d1.l*4,0x12340),([0x40000,%a1,%d2.w*2],0x44)
move_a7:
	| The source's predecrement of A7 is seen by the destination's base.
	move.b	-(%a7),(2,%a7,%d3.w*2)
call:
	| JSR through a table of routine addresses: PC-relative, pre-indexed, long base.
	jsr	([table,%pc,%d0.w*4])
returned:
	bra.l	far
	.space	0x200
far:
	| JMP with a long base displacement and a scaled long index.
	jmp	(0x100000,%a2,%d4.l*8)
after_far:
	nop
routine0:
	rts
routine1:
	moveq	#1,%d7
	rts
	.align	4
table:
	.long	routine0, routine1
