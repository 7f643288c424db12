| The PC and every vector in CIA space (cia_space.i).
	.set	CIA_TIMER_A,0
	.include "cia_space.i"
