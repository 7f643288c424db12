| The graphics card's services called as the Amiga-side driver calls them: the service number
| pushed on the stack, a JSR to the emulator service's stub (whose address the test stores at
| `stub`), the answer in D0. Each answer is stored for the test to read.
	.text
start:
	movea.l	stub(%pc),%a4

	move.l	#35,-(%sp)		| card memory present?
	jsr	(%a4)
	addq.l	#4,%sp
	move.l	%d0,present

	move.l	#640,%d0		| bytes per row of 640 pixels of format 9
	moveq	#9,%d7
	move.l	#23,-(%sp)
	jsr	(%a4)
	addq.l	#4,%sp
	move.l	%d0,row_bytes

	lea	renderinfo(%pc),%a1	| fill 3 x 2 pixels at (2, 1) with a format-9 pen
	moveq	#2,%d0
	moveq	#1,%d1
	moveq	#3,%d2
	moveq	#2,%d3
	move.l	#0x11223344,%d4
	moveq	#-1,%d5
	moveq	#9,%d7
	move.l	#17,-(%sp)
	jsr	(%a4)
	addq.l	#4,%sp
	move.l	%d0,filled

	lea	renderinfo(%pc),%a1	| the same fill 65,534 rows high does not fit
	move.l	#0xFFFE,%d3
	move.l	#17,-(%sp)
	jsr	(%a4)
	addq.l	#4,%sp
	move.l	%d0,refused

	lea	renderinfo(%pc),%a1	| invert the first 2 x 1 pixels
	moveq	#0,%d0
	moveq	#0,%d1
	moveq	#2,%d2
	moveq	#1,%d3
	move.l	#31,-(%sp)
	jsr	(%a4)
	addq.l	#4,%sp
	move.l	%d0,inverted
done:
	bra.s	done

	.even
stub:		.long	0
present:	.long	-1
row_bytes:	.long	-1
filled:		.long	-1
refused:	.long	-1
inverted:	.long	-1
renderinfo:	.long	0x40000000	| memory: the card's first byte
		.word	64		| bytes per row
		.word	0
		.long	9		| pixel format
