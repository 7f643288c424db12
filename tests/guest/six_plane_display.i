| The static six-plane lores display of the ROM programs (window 0x2C81-0x2CC1, data fetch
| 0x38-0xD0): the copper sets the six plane pointers, 10 KB apart from 0x20000, at the top of
| every frame. Needs rom_start.i and A5 = the custom registers.

| Copies the copper list to chip RAM at 0x1000, sets the window and BPLCON0 (six planes,
| colour), starts the copper there and writes dmacon to DMACON.
	.macro	six_plane_display_start dmacon
	words_to_chip six_plane_list, six_plane_list_end, 0x1000
	lores_window 0x6200
	move.l	#0x1000,0x80(%a5)	| COP1LC
	move.w	%d0,0x88(%a5)		| COPJMP1
	move.w	#\dmacon,0x96(%a5)	| DMACON
	.endm

| The copper list, placed where the program puts the macro (after its code).
	.macro	six_plane_display_list
six_plane_list:
	dc.w	0x00e0,0x0002,0x00e2,0x0000
	dc.w	0x00e4,0x0002,0x00e6,0x2800
	dc.w	0x00e8,0x0002,0x00ea,0x5000
	dc.w	0x00ec,0x0002,0x00ee,0x7800
	dc.w	0x00f0,0x0002,0x00f2,0xa000
	dc.w	0x00f4,0x0002,0x00f6,0xc800
	dc.w	0xffff,0xfffe		| end of list
six_plane_list_end:
	.endm
