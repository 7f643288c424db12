// The floppy drives: the entries the core uses.
#pragma once

// Allocates and resets the drive records and inserts the configured images.
void disk_startup();
// Closes every drive's images.
void disk_shutdown();
// Handler of event slot 5.
void disk_index_event();
