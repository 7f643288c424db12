// Host file and device helpers used by the host file system and host SCSI access.
#pragma once
#include <cstdint>

// Sets the file's length; answers non-zero on success and 0 on failure.
int host_truncate(const char *path, int64_t length);

// An exec-style device context: a message port, a 48-byte I/O request on it, the opened
// device and a 4,096-byte data buffer. On this host the device is the host file it names.
struct host_msg_port {
    int signal;
};

struct host_io_request {
    host_msg_port *reply_port;
    int device_fd;
    uint8_t data[36];
};

struct host_io_context {
    host_msg_port *port;
    host_io_request *request;
    uint8_t *buffer;
};

// Answers 0 on success, -1 when the port, request or buffer cannot be had, or the device's
// error code (errno) when it does not open; on failure nothing is left behind.
int host_io_context_open(const char *device, int unit, host_io_context *ctx);
void host_io_context_close(host_io_context *ctx);
