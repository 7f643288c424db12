| Kickstart-like ROM at 0xF80000 that calls the report trap at 0xF0FF00 at every start and
| then waits for the largest ECS blit under BLTPRI.
	.include "rom_start.i"
	.include "bus_wait.i"
	bltpri_blit_program report=1
