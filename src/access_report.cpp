// The illegal-access reporter, least form: nothing to install and no bank to give back.
// Entry points: access_report_trap_install (every line start), access_report_off (every
// chipset reset).
#include "access_report.h"

// This build has no access reporter: there is no trap to install and no bank to give back.
void access_report_trap_install() {}
void access_report_off() {}
