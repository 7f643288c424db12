| The demo ROM: a Kickstart-sized program of our own at 0xF80000 that shows the chipset at
| work, plays a short quiet tone every few seconds and runs for ever. Chip RAM layout:
|   0x1000  copper list (plane and sprite pointers, colours, a colour band every 32 lines)
|   0x3000  sprite 0: 16 lines of a 16-pixel-wide ring; 0x3100 an empty sprite for 1-7
|   0x3200  the tone's sample: one cycle of a sine wave in 16 bytes
|   0x10000 plane 1: vertical stripes, 16 pixels of colour 1 then 16 of colour 0
|   0x18000 plane 2: cleared by the CPU, then a rectangle filled by the blitter
| The lores display is 320 x 256 pixels (window 0x2C81-0x2CC1, data fetch 0x38-0xD0). The
| level-3 handler moves sprite 0 one lores pixel to the right at every vertical blank, from
| horizontal position 0x80 to 0x1BF and round again; the frame count is in the long at 0x100.
| It also times the tone: audio channel 0 plays the sample (about 440 Hz, volume 24 of 64) for
| the first TONE_FRAMES of every TONE_EVERY frames (0.24 s every 3.5 s on a PAL machine).

PLANE1		= 0x10000
PLANE2		= 0x18000
ROW_BYTES	= 40
ROWS		= 256
SPRITE0		= 0x3000
SPRITE_NULL	= 0x3100
SPRITE_VSTART	= 0x80
SPRITE_VSTOP	= 0x90
SPRITE_XFIRST	= 0x80
SPRITE_XLAST	= 0x1bf
FRAMES		= 0x100
SPRITE_X	= 0x104
TONE_CLOCK	= 0x108
SAMPLE		= 0x3200
TONE_PERIOD	= 504		| colour clocks a sample byte: 3,546,895 / (504 x 16) = 440 Hz
TONE_VOLUME	= 24
TONE_FRAMES	= 12
TONE_EVERY	= 175
| The blitter's rectangle: words 6-13 (pixels 96-223) of rows 64-191 of plane 2.
FILL_WORD	= 6
FILL_WORDS	= 8
FILL_ROW	= 64
FILL_ROWS	= 128

	.text
	dc.l	0x00007000		| supervisor stack
	dc.l	start

start:
	move.b	#3,0xbfe201		| CIA-A: overlay off, chip RAM at 0
	move.b	#2,0xbfe001
	lea	0xdff000,%a5
	move.w	#0x7fff,0x9a(%a5)	| every interrupt off and cleared
	move.w	#0x7fff,0x9c(%a5)
	move.w	#0x7fff,0x96(%a5)	| every DMA channel off

	lea	list(%pc),%a0		| the copper list to chip RAM
	lea	0x1000,%a1
	move.w	#(list_end-list)/2-1,%d0
1:	move.w	(%a0)+,(%a1)+
	dbra	%d0,1b

	lea	sprite(%pc),%a0		| sprite 0 and the empty sprite
	lea	SPRITE0,%a1
	move.w	#(sprite_end-sprite)/2-1,%d0
1:	move.w	(%a0)+,(%a1)+
	dbra	%d0,1b
	clr.l	SPRITE_NULL

	lea	sample(%pc),%a0		| the tone's sample
	lea	SAMPLE,%a1
	move.w	#(sample_end-sample)/2-1,%d0
1:	move.w	(%a0)+,(%a1)+
	dbra	%d0,1b
	move.w	#0x00ff,0x9e(%a5)	| ADKCON: no modulation
	move.l	#SAMPLE,0xa0(%a5)	| AUD0LCH/LCL
	move.w	#(sample_end-sample)/2,0xa4(%a5)	| AUD0LEN in words
	move.w	#TONE_PERIOD,0xa6(%a5)	| AUD0PER

	lea	PLANE1,%a0		| plane 1: 0xFFFF, 0x0000 in every row
	move.w	#ROWS*ROW_BYTES/4-1,%d0
1:	move.l	#0xffff0000,(%a0)+
	dbra	%d0,1b
	lea	PLANE2,%a0		| plane 2: cleared
	move.w	#ROWS*ROW_BYTES/4-1,%d0
1:	clr.l	(%a0)+
	dbra	%d0,1b

	move.w	#0x2c81,0x8e(%a5)	| DIWSTRT
	move.w	#0x2cc1,0x90(%a5)	| DIWSTOP
	move.w	#0x0038,0x92(%a5)	| DDFSTRT
	move.w	#0x00d0,0x94(%a5)	| DDFSTOP
	move.w	#0x2200,0x100(%a5)	| BPLCON0: two planes, colour
	move.w	#0,0x102(%a5)		| BPLCON1
	move.w	#0x0024,0x104(%a5)	| BPLCON2: sprites in front of both playfields
	move.w	#0,0x108(%a5)		| BPL1MOD
	move.w	#0,0x10a(%a5)		| BPL2MOD

	move.w	#SPRITE_XFIRST,SPRITE_X
	clr.l	FRAMES
	clr.w	TONE_CLOCK
	move.l	#level3,0x6c		| autovector 3
	move.l	#0x1000,0x80(%a5)	| COP1LC
	move.w	%d0,0x88(%a5)		| COPJMP1
	move.w	#0x83e0,0x96(%a5)	| DMAEN, BPLEN, COPEN, BLTEN, SPREN

	move.w	#0x01ff,0x40(%a5)	| BLTCON0: D only, every minterm: all ones
	move.w	#0,0x42(%a5)		| BLTCON1
	move.w	#ROW_BYTES-2*FILL_WORDS,0x66(%a5)	| BLTDMOD
	move.l	#PLANE2+FILL_ROW*ROW_BYTES+2*FILL_WORD,0x54(%a5)	| BLTDPT
	move.w	#(FILL_ROWS<<6)+FILL_WORDS,0x58(%a5)	| BLTSIZE starts the fill
	tst.w	2(%a5)			| the first DMACONR read may come before BBUSY shows
1:	btst	#6,2(%a5)		| wait for BBUSY (bit 14: bit 6 of the high byte) to drop
	bne.s	1b

	move.w	#0xc020,0x9a(%a5)	| INTEN and VERTB
	move.w	#0x2000,%sr		| interrupts on
idle:
	stop	#0x2000
	bra.s	idle

| Vertical blank: count the frame, move sprite 0 right by one pixel, start or stop the tone.
level3:
	movem.l	%d0-%d1,-(%sp)
	move.w	0xdff01e,%d0		| INTREQR
	btst	#5,%d0
	beq.s	3f
	move.w	#0x0020,0xdff09c	| clear VERTB
	addq.l	#1,FRAMES
	move.w	SPRITE_X,%d0
	addq.w	#1,%d0
	cmp.w	#SPRITE_XLAST,%d0
	bls.s	1f
	move.w	#SPRITE_XFIRST,%d0
1:	move.w	%d0,SPRITE_X
	move.w	%d0,%d1			| SPR0POS: VSTART, then HSTART bits 8-1
	lsr.w	#1,%d1
	or.w	#SPRITE_VSTART<<8,%d1
	move.w	%d1,SPRITE0
	and.w	#1,%d0			| SPR0CTL: VSTOP, then HSTART bit 0
	or.w	#SPRITE_VSTOP<<8,%d0
	move.w	%d0,SPRITE0+2
	move.w	TONE_CLOCK,%d0		| frames since the last tone started
	bne.s	4f
	move.w	#TONE_VOLUME,0xdff0a8	| AUD0VOL
	move.w	#0x8001,0xdff096	| DMACON: AUD0EN on, the tone starts
4:	cmp.w	#TONE_FRAMES,%d0
	bne.s	5f
	clr.w	0xdff0a8		| volume 0 first: the stopped channel holds its last sample
	move.w	#0x0001,0xdff096	| AUD0EN off: the tone ends
5:	addq.w	#1,%d0
	cmp.w	#TONE_EVERY,%d0
	bcs.s	6f
	moveq	#0,%d0
6:	move.w	%d0,TONE_CLOCK
3:	movem.l	(%sp)+,%d0-%d1
	rte

list:
	dc.w	0x00e0,PLANE1>>16,0x00e2,PLANE1&0xffff	| BPL1PT
	dc.w	0x00e4,PLANE2>>16,0x00e6,PLANE2&0xffff	| BPL2PT
	dc.w	0x0120,SPRITE0>>16,0x0122,SPRITE0&0xffff	| SPR0PT
	.irp	n,1,2,3,4,5,6,7				| SPR1PT-SPR7PT: empty
	dc.w	0x0120+4*\n,SPRITE_NULL>>16,0x0122+4*\n,SPRITE_NULL&0xffff
	.endr
	dc.w	0x0182,0x0fff		| COLOR01: white stripes
	dc.w	0x0184,0x0f80		| COLOR02: the fill
	dc.w	0x0186,0x0840		| COLOR03: stripes over the fill
	dc.w	0x01a2,0x0f00		| COLOR17-19: the sprite
	dc.w	0x01a4,0x0ff0
	dc.w	0x01a6,0x000f
	dc.w	0x0180,0x0000		| COLOR00 above the window
	.irp	band,0,1,2,3,4,5,6,7	| a band of 32 lines each, from line 0x2C
	.if	0x2c+32*\band > 0xff
	dc.w	0xffdf,0xfffe		| past line 255: wait for the end of line 255 first
	.endif
	dc.w	(((0x2c+32*\band)&0xff)<<8)+0x07,0xfffe
	dc.w	0x0180,0x0002+0x0110*\band
	.endr
	dc.w	0xffff,0xfffe		| end of list
list_end:

| The sprite: control words, 16 lines of two data words, the end words.
sprite:
	dc.w	(SPRITE_VSTART<<8)+(SPRITE_XFIRST>>1),SPRITE_VSTOP<<8
	.irp	row,0x07e0,0x1ff8,0x3ffc,0x7ffe,0x7c3e,0xf81f,0xf00f,0xf00f
	dc.w	\row,0x07e0
	.endr
	.irp	row,0xf00f,0xf00f,0xf81f,0x7c3e,0x7ffe,0x3ffc,0x1ff8,0x07e0
	dc.w	\row,0x07e0
	.endr
	dc.w	0,0
sprite_end:

| One cycle of a sine wave, peak 64 of 127.
sample:
	dc.b	0,24,45,59,64,59,45,24,0,-24,-45,-59,-64,-59,-45,-24
sample_end:
