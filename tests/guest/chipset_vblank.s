| Kickstart-like ROM at 0xF80000: a level-3 handler counts vertical-blank interrupts in the
| long at 0x100. After the first one it calls the report trap (its stub at 0xF0FF00) over and
| over; the test reads the count from there.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	count_vblanks_and_report
