| Kickstart-like ROM at 0xF80000 for the 68020 and 68040: the interrupt stack (0x6000) and the
| master stack (0x8000) through TRAP #0 taken with M set and a level-1 interrupt taken with M
| set, and after each RTE and each clearing of M. At each stage the program calls the report
| trap with D0 = the stage, D1 = SR, D2 = A7, D3 = MSP and D4 = ISP (read with MOVEC), D5 = the
| word at 6(A7) (a handler's format word) and, in the interrupt handler, D6 = the format word
| of the frame on the master stack.
	.include "rom_start.i"

	.macro	report_state stage
	moveq	#\stage,%d0
	moveq	#0,%d1
	move.w	%sr,%d1
	move.l	%sp,%d2
	movec	%msp,%d3
	movec	%isp,%d4
	moveq	#0,%d5
	move.w	6(%sp),%d5
	jsr	0xf0ff00
	.endm

	rom_vectors
start:
	machine_start
	move.l	#trap0,0x80		| TRAP #0
	move.l	#level1,0x64		| autovector 1
	clr.l	0x100
	lea	0x6000,%sp		| the interrupt stack
	move.l	#0x8000,%d0
	movec	%d0,%msp
	ori.w	#0x1000,%sr		| M set: A7 is the master stack
	trap	#0
	report_state 2			| back on the master stack
	andi.w	#0xefff,%sr		| M clear: back on the interrupt stack
	report_state 3

	ori.w	#0x1000,%sr		| M set again
	move.w	#0xc004,0x9a(%a5)	| INTEN and SOFT
	move.w	#0x8004,0x9c(%a5)	| request SOFT, level 1
	move.w	#0x3000,%sr		| S and M, mask 0: the interrupt is taken
wait:
	tst.l	0x100
	beq.s	wait
	report_state 5			| back on the master stack
	andi.w	#0xefff,%sr
	report_state 6
idle:
	bra.s	idle

trap0:
	report_state 1
	rte

level1:
	move.w	#0x0004,0xdff09c	| clear SOFT
	movec	%msp,%a0
	moveq	#0,%d6
	move.w	6(%a0),%d6
	report_state 4
	move.l	#1,0x100
	rte
