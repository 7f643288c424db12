// The emulated SCSI and disk devices, least form: none is built.
// Entry points: scsidev_install (the ROM area's start-up), scsidev_start_threads and
// emudev_reset (every reset), emudev_exit (shut-down).
#include "scsiemul.h"

int32_t scsi_log_enabled;

// This build carries no emulated SCSI or disk device.
void scsidev_install() {}
void scsidev_start_threads() {}
void emudev_reset() {}
void emudev_exit() {}
