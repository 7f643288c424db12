// The illegal-access reporter: it replaces memory banks to report accesses the debugger asks
// about, through a trap of its own.
#pragma once

// Installs the reporter's trap, once; later calls do nothing (at every line start).
void access_report_trap_install();
// Restores the banks the reporter replaced (at every chipset reset).
void access_report_off();
