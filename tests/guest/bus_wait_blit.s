| Kickstart-like ROM at 0xF80000 whose CPU waits for the largest ECS blit under BLTPRI.
	.include "rom_start.i"
	.include "bus_wait.i"
	bltpri_blit_program
