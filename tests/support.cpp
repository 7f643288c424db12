#include "support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "log.h"

LogCapture::LogCapture()
{
    std::snprintf(path_, sizeof path_, "/tmp/orvo-log-XXXXXX");
    int fd = mkstemp(path_);
    file_ = fdopen(fd, "w+");
    previous_ = log_file;
    log_file = static_cast<FILE *>(file_);
}

LogCapture::~LogCapture()
{
    log_file = static_cast<FILE *>(previous_);
    std::fclose(static_cast<FILE *>(file_));
    unlink(path_);
}

std::string LogCapture::text()
{
    std::fflush(static_cast<FILE *>(file_));
    std::ifstream in(path_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The ctest environment list reaches only the first variable of each discovered test, so the
// settings every test program needs are made here as well.
// AddressSanitizer reads its defaults from this hook: a failed allocation answers null (the
// checked allocators report it themselves) and death-test children are not leak-checked.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:detect_leaks=0";
}

namespace {
const bool sdl_dummy_drivers = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();
} // namespace
