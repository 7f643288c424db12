#include "support.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "host_drivers.h"
#include "log.h"

// Sanitizer options of every test program: death tests need failing allocations to return
// null, and the preferences keep their parsed configuration lines for the whole run.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:detect_leaks=0";
}

// Tests never open real audio or video devices.
static const bool dummy_sdl_drivers = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

// The machine runs with the SDL host's drivers, as in the kyt program.
static const bool host_drivers_installed = [] {
    host_install_drivers();
    return true;
}();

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

static double clock_seconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

HostTimeSpent::HostTimeSpent()
    : wall_start_(clock_seconds(CLOCK_MONOTONIC)), cpu_start_(clock_seconds(CLOCK_THREAD_CPUTIME_ID))
{
}

double HostTimeSpent::wall_seconds() const { return clock_seconds(CLOCK_MONOTONIC) - wall_start_; }

double HostTimeSpent::cpu_seconds() const { return clock_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu_start_; }

int occurrences(const std::string &log, const std::string &text)
{
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        n++;
    return n;
}
