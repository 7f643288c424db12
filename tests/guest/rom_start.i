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

| Copies the words from label first up to label end into chip RAM at dest (uses D0, A0, A1).
	.macro	words_to_chip first, end, dest
	lea	\first(%pc),%a0
	lea	\dest,%a1
	move.w	#(\end-\first)/2-1,%d0
1:	move.w	(%a0)+,(%a1)+
	dbra	%d0,1b
	.endm
