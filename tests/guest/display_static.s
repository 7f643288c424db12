| Kickstart-like ROM at 0xF80000: the vertical-blank count and report loop of
| chipset_vblank, over a static six-plane lores display (window 0x2C81-0x2CC1, data fetch
| 0x38-0xD0) whose six plane pointers the copper sets at the top of every frame.
	.include "rom_start.i"
	.include "six_plane_display.i"
	rom_vectors
start:
	machine_start
	six_plane_display_start 0x8380	| DMAEN, BPLEN and COPEN
	count_vblanks_and_report
	six_plane_display_list
