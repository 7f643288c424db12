| The body of the ROM programs that run into CIA space: every exception vector and the PC
| point at 0xBFD100 (CIA-B's port B), where nothing can be fetched, so each start ends in
| bus errors over and over until the machine resets itself. The first start (the long at
| 0x200 of chip RAM is not yet set) first waits 80 frames, which takes the event clock past
| 2^31 units before the first of those resets. With CIA_TIMER_A set, CIA-B's timer A runs
| too, continuous with the latch 0x0010.
	.include "rom_start.i"
	rom_vectors
start:
	machine_start
	cmp.l	#0x600d,0x200
	beq.s	into_cia
	move.l	#0x600d,0x200
	move.w	#80-1,%d1
frames:
	move.w	#0x0020,0x9c(%a5)	| clear VERTB
1:	btst	#5,0x1f(%a5)		| INTREQR
	beq.s	1b
	dbra	%d1,frames
into_cia:
	.if	CIA_TIMER_A
	move.b	#0x10,0xbfd400		| TALO
	move.b	#0x00,0xbfd500		| TAHI
	move.b	#0x11,0xbfde00		| CRA: start, continuous, load
	.endif
	lea	0x08,%a0
	move.w	#254-1,%d0
1:	move.l	#0xbfd100,(%a0)+
	dbra	%d0,1b
	jmp	0xbfd100
