// The emulated SCSI and disk devices.
#pragma once
#include <cstdint>

// While set, the emulated SCSI and disk devices log their commands ("-scsilog").
extern int32_t scsi_log_enabled;

// Builds the emulated SCSI and disk devices in the ROM area.
void scsidev_install();
// Creates the devices' semaphore (at every reset).
void scsidev_start_threads();
// Resets the emulated SCSI units.
void emudev_reset();
// Shuts the emulated devices down.
void emudev_exit();
