#include "scsiemul.h"

int32_t scsi_log_enabled;

// This build carries no emulated SCSI or disk device.
void scsidev_install() {}
void scsidev_start_threads() {}
void emudev_reset() {}
void emudev_exit() {}
