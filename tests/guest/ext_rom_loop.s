| A 512 KB extended ROM's start (at 0xE00000): at 0xE00010 the idle loop of reset_pc.s, which
| reports once with D0 = -1 and then spins.
	.text
	.fill	16,1,0
	moveq	#-1,%d0
	jsr	0xf0ff00
1:	bra.s	1b
