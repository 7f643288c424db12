| Kickstart-like ROM at 0xF80000: the static six-plane lores display of display_static, with
| the blitter kept busy. Each pass of the report loop waits for the blitter before every blit
| and runs three blits of 20 words x 200 lines: a copy of a plane (A to D), a cookie-cut of
| two other planes over that copy (A, B, C and D, shifted by 4 bits), and a clear (D only).
| Every blit writes the buffer at 0x40000, which is not displayed, so the picture stays static
| whatever the blits' timing.
	.include "rom_start.i"
	.include "six_plane_display.i"

	.macro	wait_blitter
1:	move.w	2(%a5),%d0		| DMACONR
	btst	#14,%d0			| BBUSY
	bne.s	1b
	.endm

	.equ	BUFFER, 0x40000
	.equ	BLIT_SIZE, (200<<6)+20

	.macro	blit_stream
	wait_blitter
	move.l	#-1,0x44(%a5)		| BLTAFWM and BLTALWM
	move.l	#0,0x64(%a5)		| BLTAMOD and BLTDMOD 0
	move.l	#0,0x60(%a5)		| BLTCMOD and BLTBMOD 0
	move.w	#0x09f0,0x40(%a5)	| BLTCON0: A and D, D = A
	move.w	#0,0x42(%a5)		| BLTCON1
	move.l	#0x20000,0x50(%a5)	| BLTAPT: plane 1
	move.l	#BUFFER,0x54(%a5)	| BLTDPT
	move.w	#BLIT_SIZE,0x58(%a5)
	wait_blitter
	move.w	#0x4fca,0x40(%a5)	| BLTCON0: A, B, C and D, D = AB + /AC, A shifted by 4
	move.w	#0x4000,0x42(%a5)	| BLTCON1: B shifted by 4
	move.l	#0x22800,0x50(%a5)	| BLTAPT: plane 2, the mask
	move.l	#0x25000,0x4c(%a5)	| BLTBPT: plane 3
	move.l	#BUFFER,0x48(%a5)	| BLTCPT
	move.l	#BUFFER,0x54(%a5)	| BLTDPT
	move.w	#BLIT_SIZE,0x58(%a5)
	wait_blitter
	move.w	#0x0100,0x40(%a5)	| BLTCON0: D only, minterm 0
	move.w	#0,0x42(%a5)
	move.l	#BUFFER,0x54(%a5)
	move.w	#BLIT_SIZE,0x58(%a5)
	.endm

	rom_vectors
start:
	machine_start
	six_plane_display_start 0x83c0	| DMAEN, BPLEN, COPEN and BLTEN
	count_vblanks_and_report blit_stream
	six_plane_display_list
