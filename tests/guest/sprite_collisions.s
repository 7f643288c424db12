| Kickstart-like ROM at 0xF80000: sprites placed to overlap over a two-plane dual-playfield
| lores display (window 0x2C81-0x2CC1, data fetch 0x38-0xD0), one arrangement per frame. Plane 1
| is all ones, plane 2 all zeros. Every vertical blank reads CLXDAT (the collisions of the frame
| before) into the word table at 0x200, then points sprites 0-3 at the arrangement's sprite
| data (a 16 x 4 solid sprite at 0xA0, lines 0x60-0x63, or an empty one) and sets its CLXCON
| and the plane pointers. After the last arrangement the program calls the report trap.
|   0: sprites 0 and 2            CLXCON 0x00C2 (planes 1, 2 enabled, matching nothing)
|   1: sprites 1 and 2            CLXCON 0x00C2
|   2: sprites 1 and 2            CLXCON 0x10C2 (sprite 1 takes part)
|   3: sprites 0 and 1            CLXCON 0x00C2
|   4: sprite 0 over playfield 1  CLXCON 0x00C3 (plane 1 set matches)
|   5: no sprites                 CLXCON 0 (no plane enabled: everything collides)
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	move.w	#0x7fff,0x96(%a5)	| DMACON: every channel off
	words_to_chip	sprite, sprite_end, 0x3000
	clr.l	0x3100			| the empty sprite: POS and CTL 0
	lea	0x10000,%a0		| plane 1: ones, plane 2 (0x14000): zeros
	move.w	#256*40/4-1,%d0
fill:
	move.l	#0xffffffff,(%a0)
	clr.l	0x4000(%a0)
	addq.l	#4,%a0
	dbra	%d0,fill
	lores_window 0x2600		| two planes, dual playfield, colour
	clr.w	0x108(%a5)		| BPL1MOD
	clr.w	0x10a(%a5)		| BPL2MOD
	clr.l	0x100			| vertical blanks seen
	move.l	#level3,0x6c		| autovector 3
	move.w	#0xc020,0x9a(%a5)	| INTEN and VERTB
	move.w	#0x8320,0x96(%a5)	| DMAEN, BPLEN and SPREN
	move.w	#0x2000,%sr		| supervisor, mask 0
wait:
	cmp.l	#7,0x100
	blo.s	wait
report:
	jsr	0xf0ff00
	bra.s	report

level3:
	movem.l	%d0-%d1/%a0-%a1,-(%sp)
	move.w	0xdff00e,%d1		| CLXDAT: the frame before's collisions
	move.l	0x100,%d0
	beq.s	arrange			| the first blank has no frame of ours before it
	cmp.l	#7,%d0
	bhs.s	done
	lea	0x1fe,%a0		| result n-1 at 0x200 + 2 (n-1)
	add.l	%d0,%a0
	add.l	%d0,%a0
	move.w	%d1,(%a0)
arrange:
	cmp.l	#6,%d0
	bhs.s	done
	mulu.w	#20,%d0			| 20 bytes an arrangement
	lea	arrangements(%pc),%a0
	add.l	%d0,%a0
	lea	0xdff120,%a1		| SPR0PT
	moveq	#3,%d1
pointers:
	move.l	(%a0)+,(%a1)+
	dbra	%d1,pointers
	move.w	(%a0),0xdff098		| CLXCON
	move.l	#0x10000,0xdff0e0	| BPL1PT
	move.l	#0x14000,0xdff0e4	| BPL2PT
done:
	addq.l	#1,0x100
	move.w	#0x0020,0xdff09c	| clear VERTB
	movem.l	(%sp)+,%d0-%d1/%a0-%a1
	rte

| Sprite pointers 0-3 of each arrangement, then its CLXCON and a pad word.
	.set	ON, 0x3000
	.set	OFF, 0x3100
arrangements:
	dc.l	ON, OFF, ON, OFF
	dc.w	0x00c2, 0
	dc.l	OFF, ON, ON, OFF
	dc.w	0x00c2, 0
	dc.l	OFF, ON, ON, OFF
	dc.w	0x10c2, 0
	dc.l	ON, ON, OFF, OFF
	dc.w	0x00c2, 0
	dc.l	ON, OFF, OFF, OFF
	dc.w	0x00c3, 0
	dc.l	OFF, OFF, OFF, OFF
	dc.w	0x0000, 0

sprite:
	dc.w	0x6050,0x6400		| x 0xA0, lines 0x60 to 0x63
	dc.w	0xffff,0xffff
	dc.w	0xffff,0xffff
	dc.w	0xffff,0xffff
	dc.w	0xffff,0xffff
	dc.w	0x0000,0x0000		| end
sprite_end:
