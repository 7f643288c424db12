| Start-up of the C workloads: sets the supervisor stack, calls workload_run with the address
| of the output buffer, and stops at workload_done, whose address the test takes from the
| disassembly. Linked first, so that _start is at the image's origin.
	.equ	WORKLOAD_OUTPUT, 0x40000	| output buffer (the test reads it here)
	.equ	WORKLOAD_STACK, 0x80000		| initial stack pointer
	.text
	.globl	_start
_start:
	movea.l	#WORKLOAD_STACK,%sp
	pea	WORKLOAD_OUTPUT
	jsr	workload_run
	addq.l	#4,%sp
	.globl	workload_done
workload_done:
	stop	#0x2700
	bra.s	workload_done

	| The stack needs no execute permission (quiets the linker).
	.section .note.GNU-stack,"",@progbits
