// The emulated SCSI and disk devices.
#pragma once
#include <cstdint>

// While set, the emulated SCSI and disk devices log their commands ("-scsilog").
extern int32_t scsi_log_enabled;
