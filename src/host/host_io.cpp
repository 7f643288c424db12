// Host file and device helpers of the host file system and host SCSI access.
// Entry points: host_truncate, host_io_context_open and host_io_context_close.
#include "host_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// Sets file lengths and builds or tears down a device context. Opening acquires the port, request,
// descriptor and buffer in that order, and a step that fails frees what the earlier ones obtained.
// Closing releases all four and nulls the pointers, so a second close does nothing.
int host_truncate(const char *path, int64_t length)
{
    return truncate(path, static_cast<off_t>(length)) == 0 ? 1 : 0;
}

int host_io_context_open(const char *device, int, host_io_context *ctx)
{
    ctx->port = static_cast<host_msg_port *>(std::calloc(1, sizeof(host_msg_port)));
    if (ctx->port == nullptr)
        return -1;
    // With 8-byte pointers, 8 + 4 + 36 gives 48; 4-byte pointers would give 44 and stop the build.
    static_assert(sizeof(host_io_request) == 48, "I/O request is 48 bytes");
    ctx->request = static_cast<host_io_request *>(std::calloc(1, sizeof(host_io_request)));
    if (ctx->request == nullptr) {
        std::free(ctx->port);
        ctx->port = nullptr;
        return -1;
    }
    ctx->request->reply_port = ctx->port;
    int fd = open(device, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved before the frees can change it, and -1 keeps a failure from answering 0,
        // which means success.
        int error = errno != 0 ? errno : -1;
        std::free(ctx->request);
        std::free(ctx->port);
        ctx->request = nullptr;
        ctx->port = nullptr;
        return error;
    }
    ctx->request->device_fd = fd;
    ctx->buffer = static_cast<uint8_t *>(std::malloc(4096));
    if (ctx->buffer == nullptr) {
        close(fd);
        std::free(ctx->request);
        std::free(ctx->port);
        ctx->request = nullptr;
        ctx->port = nullptr;
        return -1;
    }
    return 0;
}

void host_io_context_close(host_io_context *ctx)
{
    // The descriptor is stored in the request, so it must be closed before the request is freed.
    if (ctx->request != nullptr)
        close(ctx->request->device_fd);
    std::free(ctx->buffer);
    std::free(ctx->request);
    std::free(ctx->port);
    ctx->buffer = nullptr;
    ctx->request = nullptr;
    ctx->port = nullptr;
}
