| Kickstart-like ROM at 0xF80000: a level-3 handler counts vertical-blank interrupts in the
| long at 0x100. After the first one it calls the report trap (its stub at 0xF0FF00) over and
| over; the test reads the count from there.
	.include	"chipset_rom_start.inc"
	move.l	#level3,0x6c		| autovector 3
	clr.l	0x100
	move.w	#0xc020,0x9a(%a5)	| INTEN and VERTB
	move.w	#0x2000,%sr		| supervisor, mask 0
first:
	tst.l	0x100
	beq.s	first
report:
	jsr	0xf0ff00
	bra.s	report

level3:
	move.w	0xdff01e,%d0
	btst	#5,%d0
	beq.s	not_vertb
	addq.l	#1,0x100
	move.w	#0x0020,0xdff09c	| clear VERTB
not_vertb:
	rte
