| Kickstart-like ROM at 0xF80000 that runs a script the host writes into the ROM image: the
| seeded random programs of the shortcut comparison. Each step of the script is 8 bytes, an
| operation word, an argument word and a value long; after each step the program calls the
| report trap with D0 = the number of steps done. The first report (D0 = 0xFFFF0000) comes
| before the program sets anything up, so that the host can fill chip RAM first; the last
| (D0 = -1, repeated) marks the script's end, and an exception reports D0 = -2 over and over.
|
| Memory: chip RAM 0x0-0x7FFF is the program's own (vectors, the handlers' state at 0x400, the
| interrupt log at 0x800, the routines' copy at 0x1000); the host keeps blits and random
| writes above it. The supervisor stack is at the top of slow RAM (0xC80000), the routines'
| second copy at 0xC01000. RESET puts the ROM back at 0 (the CIAs' overlay), so the program
| runs RESET only from the ROM and turns the overlay off again right after it.
|
| Every loop is bounded: a stuck blitter or a beam position that never comes ends a wait after
| its count, so the program always reaches its next report.
	.include "rom_start.i"

	.equ	WORK_TABLE, 0xfb0000	| the handlers' register writes: 256 x (offset, value)
	.equ	SCRIPT, 0xfc0000
	.equ	ROUTINES_CHIP, 0x1000
	.equ	ROUTINES_SLOW, 0xc01000
	.equ	LOG_INDEX, 0x404
	.equ	WORK_INDEX, 0x406
	.equ	ICR_A, 0x408
	.equ	ICR_B, 0x409
	.equ	RESULT, 0x410
	.equ	LOG, 0x800

| Writes 0 to the custom registers first to last (offsets; D1 = 0 after, uses D0 and A0).
	.macro	zero_registers first, last
	moveq	#0,%d1
	lea	\first(%a5),%a0
	move.w	#(\last-\first)/2,%d0
1:	move.w	%d1,(%a0)+
	dbra	%d0,1b
	.endm

	.text
	dc.l	0x00c80000		| supervisor stack: the top of slow RAM
	dc.l	start

start:
	lea	0xdff000,%a5
	interrupts_off
	move.w	#0x7fff,0x96(%a5)	| every DMA channel off
	overlay_off
	| The registers a chipset reset keeps hold what the last program left: zeroed, so that
	| every run starts alike (BLTSIZE and the strobes untouched).
	zero_registers 0x040, 0x056
	zero_registers 0x05a, 0x05a
	zero_registers 0x060, 0x074
	zero_registers 0x080, 0x086
	zero_registers 0x08e, 0x094
	zero_registers 0x0e0, 0x11e
	move.w	%d1,0x110(%a5)		| BPL1DAT again: the shifter loads the zeroed words
	zero_registers 0x120, 0x1be
	moveq	#7,%d0			| each sprite's SPRxCTL again: the data writes armed them
	lea	0x142(%a5),%a0
3:	move.w	%d1,(%a0)
	addq.l	#8,%a0
	dbra	%d0,3b
	| The blit size likewise: a blit of one word with no channel.
	move.w	#0x8240,0x96(%a5)	| DMAEN and BLTEN
	move.w	#0x0041,0x58(%a5)	| BLTSIZE: 1 line of 1 word
4:	btst	#6,2(%a5)
	bne.s	4b
	move.w	#0x7fff,0x96(%a5)
	move.w	#0x7fff,0x9c(%a5)
	move.l	#0xffff0000,%d0
	jsr	0xf0ff00		| the host fills chip RAM
	| Every exception vector to the fault report, then the autovectors to their handlers.
	lea	8,%a0
	move.w	#253,%d0
1:	move.l	#fault,(%a0)+
	dbra	%d0,1b
	move.l	#level1,0x64
	move.l	#level2,0x68
	move.l	#level3,0x6c
	move.l	#level4,0x70
	move.l	#level5,0x74
	move.l	#level6,0x78
	move.l	#level7,0x7c
	clr.l	LOG_INDEX
	clr.l	RESULT
	| The routines, copied to chip RAM and slow RAM.
	lea	routines(%pc),%a0
	lea	ROUTINES_CHIP,%a1
	lea	ROUTINES_SLOW,%a2
	move.w	#(routines_end-routines)/2-1,%d0
2:	move.w	(%a0),(%a1)+
	move.w	(%a0)+,(%a2)+
	dbra	%d0,2b
	lea	SCRIPT,%a4
	moveq	#0,%d7

next:
	move.w	(%a4)+,%d0		| operation
	move.w	(%a4)+,%d1		| argument
	move.l	(%a4)+,%d2		| value
	add.w	%d0,%d0
	move.w	ops(%pc,%d0.w),%d0
	jmp	ops(%pc,%d0.w)
ops:
	dc.w	op_end-ops		| 0: end of the script
	dc.w	op_write_word-ops	| 1: custom register (argument) = value's low word
	dc.w	op_write_long-ops	| 2: custom register pair (argument) = value
	dc.w	op_chip_word-ops	| 3: the word at address value = argument
	dc.w	op_chip_byte-ops	| 4: the byte at address value = argument's low byte
	dc.w	op_wait_beam-ops	| 5: until VPOSR:VHPOSR >= value, at most argument reads
	dc.w	op_poll_blitter-ops	| 6: until DMACONR shows the blitter idle, at most argument reads
	dc.w	op_call-ops		| 7: routine (argument: index * 4 + place) with D2 = value
	dc.w	op_reset-ops		| 8: RESET
	dc.w	op_sr-ops		| 9: SR = argument
	dc.w	op_read-ops		| 10: reads custom register (argument) value + 1 times
	dc.w	op_read_keep-ops	| 11: the same, each value added into D6 (rotated)
	dc.w	op_read_byte-ops	| 12: reads the byte at address value argument + 1 times into D6

step_done:
	addq.l	#1,%d7
	move.l	%d7,%d0
	jsr	0xf0ff00
	bra.s	next

op_end:
	moveq	#-1,%d0
	jsr	0xf0ff00
	bra.s	op_end

op_write_word:
	move.w	%d2,0(%a5,%d1.w)
	bra.s	step_done

op_write_long:
	move.l	%d2,0(%a5,%d1.w)
	bra.s	step_done

op_chip_word:
	move.l	%d2,%a0
	move.w	%d1,(%a0)
	bra.s	step_done

op_chip_byte:
	move.l	%d2,%a0
	move.b	%d1,(%a0)
	bra.s	step_done

op_wait_beam:
	move.l	4(%a5),%d0		| VPOSR and VHPOSR
	and.l	#0x1ffff,%d0		| V8-V0 and H8-H1
	cmp.l	%d2,%d0
	dbcc	%d1,op_wait_beam
	bra.s	step_done

op_poll_blitter:
	btst	#6,2(%a5)		| DMACONR: BBUSY
	dbeq	%d1,op_poll_blitter
	bra.s	step_done

op_call:
	move.w	%d1,%d0
	and.w	#3,%d0
	lsl.w	#2,%d0
	move.l	places(%pc,%d0.w),%a0
	move.w	%d1,%d0
	lsr.w	#2,%d0
	add.w	%d0,%d0
	add.w	offsets(%pc,%d0.w),%a0
	jsr	(%a0)
	bra.s	step_done
places:
	dc.l	routines, ROUTINES_CHIP, ROUTINES_SLOW, routines
offsets:
	dc.w	r_arith-routines, r_copy-routines, r_sum-routines, r_registers-routines
	dc.w	r_clear-routines, r_arith-routines, r_copy-routines, r_sum-routines

op_reset:
	reset
	overlay_off
	bra.w	step_done

op_sr:
	move.w	%d1,%sr
	bra.w	step_done

op_read:
	move.w	0(%a5,%d1.w),%d0
	dbra	%d2,op_read
	bra.w	step_done

| An exception: reported over and over.
fault:
	moveq	#-2,%d0
	jsr	0xf0ff00
	bra.s	fault

| The interrupt handlers: each clears its level's requests and logs VHPOSR and INTREQR (those
| of the CIAs' levels keep the CIA's ICR at 0x408 and 0x409 first); the level-3 handler
| (vertical blank, copper, blitter) also writes the next custom register of the work table.
	.macro	log_interrupt
	move.w	LOG_INDEX,%d1
	lea	LOG,%a0
	move.w	6(%a5),0(%a0,%d1.w)	| VHPOSR
	move.w	%d0,2(%a0,%d1.w)
	addq.w	#4,%d1
	and.w	#0x7fc,%d1
	move.w	%d1,LOG_INDEX
	.endm

| The CIAs' levels first read the CIA's ICR (icr) into keep: the read ends the CIA's request.
	.macro	interrupt_handler name, requests, icr, keep
\name:
	movem.l	%d0-%d1/%a0,-(%sp)
	.ifnb	\icr
	move.b	\icr,\keep
	.endif
	move.w	0x1e(%a5),%d0		| INTREQR
	move.w	#\requests,0x9c(%a5)	| clear the level's requests
	log_interrupt
	movem.l	(%sp)+,%d0-%d1/%a0
	rte
	.endm

	interrupt_handler level1, 0x0007
	interrupt_handler level2, 0x0008, 0xbfed01, ICR_A
	interrupt_handler level4, 0x0780
	interrupt_handler level5, 0x1800
	interrupt_handler level6, 0x2000, 0xbfdd00, ICR_B

level3:
	movem.l	%d0-%d1/%a0,-(%sp)
	move.w	0x1e(%a5),%d0		| INTREQR
	move.w	#0x0070,0x9c(%a5)	| clear COPER, VERTB and BLIT
	log_interrupt
	move.w	WORK_INDEX,%d1
	addq.w	#4,%d1
	and.w	#0x3fc,%d1
	move.w	%d1,WORK_INDEX
	lea	WORK_TABLE,%a0
	move.w	0(%a0,%d1.w),%d0	| register offset
	move.w	2(%a0,%d1.w),0(%a5,%d0.w)
	movem.l	(%sp)+,%d0-%d1/%a0
	rte

level7:
	rte

| The routines, position-independent, run in the ROM, chip RAM or slow RAM. D2: bits 16-21 a
| count less one, bits 0-15 an offset in 8-byte units from 0x20000 (the host keeps it below
| 0x50000). They use D0-D3 and A0-A1.
routines:
| Multiplications, divisions and shifts: internal time.
r_arith:
	swap	%d2
	and.w	#0x3f,%d2
	move.w	#0x1234,%d0
1:	mulu.w	#0xfff7,%d0
	move.w	%d0,%d1
	or.w	#1,%d1
	divu.w	%d1,%d0
	ror.l	#5,%d0
	dbra	%d2,1b
	rts

| Copies longs 256 bytes on in chip RAM.
r_copy:
	bsr.s	r_address
1:	move.l	(%a0)+,252(%a0)
	dbra	%d2,1b
	rts

| Sums words of chip RAM into the result long.
r_sum:
	bsr.s	r_address
	moveq	#0,%d0
1:	add.w	(%a0)+,%d0
	dbra	%d2,1b
	add.l	%d0,RESULT
	rts

| Reads VHPOSR and DMACONR; keeps the last pair.
r_registers:
	swap	%d2
	and.w	#0x3f,%d2
	lea	0xdff000,%a1
1:	move.w	6(%a1),%d0
	move.w	2(%a1),%d1
	dbra	%d2,1b
	move.w	%d0,RESULT+4
	move.w	%d1,RESULT+6
	rts

| Clears words.
r_clear:
	bsr.s	r_address
1:	clr.w	(%a0)+
	dbra	%d2,1b
	rts

| A0 = 0x20000 + 8 * D2's low word, D2 = the count less one.
r_address:
	moveq	#0,%d0
	move.w	%d2,%d0
	lsl.l	#3,%d0
	add.l	#0x20000,%d0
	move.l	%d0,%a0
	swap	%d2
	and.w	#0x3f,%d2
	rts
routines_end:

| The operations that keep what they read (after the routines, so that the code before keeps
| its places).
op_read_keep:
	move.w	0(%a5,%d1.w),%d0
	rol.l	#5,%d6
	add.w	%d0,%d6
	dbra	%d2,op_read_keep
	bra.w	step_done

op_read_byte:
	move.l	%d2,%a0
1:	move.b	(%a0),%d0
	rol.l	#5,%d6
	add.b	%d0,%d6
	dbra	%d1,1b
	bra.w	step_done
