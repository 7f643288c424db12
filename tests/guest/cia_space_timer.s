| The PC and every vector in CIA space with CIA-B timer A running (cia_space.i).
	.set	CIA_TIMER_A,1
	.include "cia_space.i"
