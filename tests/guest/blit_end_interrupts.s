| Kickstart-like ROM at 0xF80000: the six-plane lores display of display_static, and a chain
| of blits whose ends the CPU learns only from the blitter interrupt. Each blit copies a plane
| (A to D) into the buffer at 0x40000, 20 words wide, 8 to 71 lines high; meanwhile the CPU
| spends its time in the ROM (multiplications, a division, a ROM read) and touches chip RAM
| nowhere. The chain starts at a vertical blank; the level-3 handler stores VHPOSR and the
| loop's count at each blit's end in the table at 0x200 and starts the next blit; after 48
| blits the program calls the report trap over and over.
	.include "rom_start.i"
	.include "six_plane_display.i"

	.equ	BUFFER, 0x40000
	.equ	TABLE, 0x200
	.equ	BLITS, 48

	rom_vectors
start:
	machine_start
	six_plane_display_start 0x83c0	| DMAEN, BPLEN, COPEN and BLTEN
	move.l	#level3,0x6c		| autovector 3
	move.l	#-1,0x44(%a5)		| BLTAFWM and BLTALWM
	move.l	#0,0x64(%a5)		| BLTAMOD and BLTDMOD 0
	move.w	#0x09f0,0x40(%a5)	| BLTCON0: A and D, D = A
	move.w	#0,0x42(%a5)		| BLTCON1
	lea	TABLE,%a4		| the table's next entry
	lea	start(%pc),%a3
	moveq	#0,%d6			| blits ended
	moveq	#0,%d7			| loop passes
	move.w	#0xc040,0x9a(%a5)	| INTEN and BLIT
	move.w	#0x0020,0x9c(%a5)	| from the next vertical blank on
vblank:
	btst	#5,0x1f(%a5)		| INTREQR: VERTB
	beq.s	vblank
	bsr.s	next_blit
	move.w	#0x2000,%sr		| supervisor, mask 0
spin:
	addq.l	#1,%d7
	move.w	#0x1234,%d0
	mulu.w	#0xfff7,%d0		| internal time
	move.w	(%a3),%d1		| a ROM word
	divu.w	#7,%d1
	mulu.w	#0x7ff3,%d0
	cmp.w	#BLITS,%d6
	bne.s	spin
	move.w	#0x4000,0x9a(%a5)	| INTEN off
report:
	jsr	0xf0ff00
	bra.s	report

| The next blit of the chain: plane d6 mod 6 to the buffer, 8 + (d6 * 13 mod 64) lines.
next_blit:
	move.l	%d6,%d0
	divu.w	#6,%d0
	swap	%d0
	mulu.w	#0x2800,%d0
	add.l	#0x20000,%d0
	move.l	%d0,0x50(%a5)		| BLTAPT
	move.l	#BUFFER,0x54(%a5)	| BLTDPT
	move.w	%d6,%d0
	mulu.w	#13,%d0
	and.w	#63,%d0
	addq.w	#8,%d0
	lsl.w	#6,%d0
	add.w	#20,%d0
	move.w	%d0,0x58(%a5)		| BLTSIZE
	rts

level3:
	move.w	0x1e(%a5),%d0		| INTREQR
	btst	#6,%d0
	beq.s	not_blit
	move.w	0x06(%a5),(%a4)+	| VHPOSR at the interrupt
	move.w	%d7,(%a4)+
	move.w	#0x0040,0x9c(%a5)	| clear BLIT
	addq.w	#1,%d6
	cmp.w	#BLITS,%d6
	beq.s	not_blit
	bsr.s	next_blit
not_blit:
	rte

	six_plane_display_list
