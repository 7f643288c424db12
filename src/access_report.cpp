#include "access_report.h"

// This build has no access reporter: there is no trap to install and no bank to give back.
void access_report_trap_install() {}
void access_report_off() {}
