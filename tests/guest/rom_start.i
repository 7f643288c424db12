| Macros of the ROM programs booted at 0xF80000.

| The reset vectors: supervisor stack at 0x7000, execution from the label start.
	.macro	rom_vectors
	.text
	dc.l	0x00007000
	dc.l	start
	.endm

| Overlay off through CIA-A port A (DDRA bits 0 and 1 outputs, OVL low, power LED on): chip
| RAM at address 0, for the vectors and the stack.
	.macro	overlay_off
	move.b	#3,0xbfe201
	move.b	#2,0xbfe001
	.endm

| Every interrupt disabled and every request cleared.
	.macro	interrupts_off
	move.w	#0x7fff,0xdff09a
	move.w	#0x7fff,0xdff09c
	.endm

| The usual start of a program: chip RAM at 0, every interrupt off, A5 = the custom registers.
	.macro	machine_start
	overlay_off
	interrupts_off
	lea	0xdff000,%a5
	.endm

| The level-3 handler at label level3 takes the vertical blanks from here on: supervisor
| mode, interrupt mask 0.
	.macro	vertical_blanks_to_level3
	move.l	#level3,0x6c		| autovector 3
	move.w	#0xc020,0x9a(%a5)	| INTEN and VERTB
	move.w	#0x2000,%sr
	.endm

| Copies the words from label first up to label end into chip RAM at dest (uses D0, A0, A1).
	.macro	words_to_chip first, end, dest
	lea	\first(%pc),%a0
	lea	\dest,%a1
	move.w	#(\end-\first)/2-1,%d0
1:	move.w	(%a0)+,(%a1)+
	dbra	%d0,1b
	.endm

| Fills count words of chip RAM from dest with 0x8000, 0x8001 and so on (uses D0, D1, A0).
	.macro	count_up_words dest, count
	lea	\dest,%a0
	move.w	#0x8000,%d0
	move.w	#\count-1,%d1
1:	move.w	%d0,(%a0)+
	addq.w	#1,%d0
	dbra	%d1,1b
	.endm

| The start of the blit programs: machine_start, blitter DMA on (DMAEN and BLTEN) and the
| three source areas of 0x1000 words from 0x20000 counting up from 0x8000 (uses D0, D1, A0).
	.macro	blit_sources_start
	machine_start
	move.w	#0x8240,0x96(%a5)	| DMACON: DMAEN and BLTEN
	count_up_words 0x20000, 3*0x1000
	.endm

| Waits for the given line (VPOSR and VHPOSR read as one long, bit 8 of the line included).
	.macro	wait_line line
1:	move.l	4(%a5),%d0
	and.l	#0x1ff00,%d0
	cmp.l	#(\line<<8),%d0
	bne.s	1b
	.endm

| A lores display window 0x2C81-0x2CC1 with data fetch 0x38-0xD0 and the given BPLCON0.
	.macro	lores_window bplcon0
	move.w	#0x2c81,0x8e(%a5)	| DIWSTRT
	move.w	#0x2cc1,0x90(%a5)	| DIWSTOP
	move.w	#0x0038,0x92(%a5)	| DDFSTRT
	move.w	#0x00d0,0x94(%a5)	| DDFSTOP
	move.w	#\bplcon0,0x100(%a5)	| BPLCON0
	.endm

| Every DMA channel off and a one-plane lores display (lores_window, BPL1MOD 0, COLOR00
| black) of the plane at address plane, cleared (uses D0 and A0).
	.macro	one_plane_display plane
	move.w	#0x7fff,0x96(%a5)	| DMACON: every channel off
	lea	\plane,%a0
	move.w	#256*40/4-1,%d0
1:	clr.l	(%a0)+
	dbra	%d0,1b
	lores_window 0x1200		| one plane, colour
	clr.w	0x108(%a5)		| BPL1MOD
	move.w	#0x0000,0x180(%a5)	| COLOR00 black
	.endm

| The end of a program that reports a list of cases: the report trap with D0 = 0 over and over.
	.macro	report_end_forever
1:	moveq	#0,%d0
	jsr	0xf0ff00
	bra.s	1b
	.endm

| The level-3 handler at label level3 counts vertical-blank interrupts in the long at 0x100;
| after the first one the program calls the report trap (its stub at 0xF0FF00) over and over.
| When work names a macro, each pass of the loop runs it before the call.
	.macro	count_vblanks_and_report work
	move.l	#level3,0x6c		| autovector 3
	clr.l	0x100
	move.w	#0xc020,0x9a(%a5)	| INTEN and VERTB
	move.w	#0x2000,%sr		| supervisor, mask 0
first:
	tst.l	0x100
	beq.s	first
report:
	.ifb	\work
	jsr	0xf0ff00
	bra.s	report
	.else
	\work
	jsr	0xf0ff00
	bra.w	report
	.endif

level3:
	move.w	0xdff01e,%d0
	btst	#5,%d0
	beq.s	not_vertb
	addq.l	#1,0x100
	move.w	#0x0020,0xdff09c	| clear VERTB
not_vertb:
	rte
	.endm
