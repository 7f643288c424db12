// Helpers shared by the test programs.
#pragma once
#include <string>

// Captures everything written to the log (stderr or the log file) between start and stop.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::string text();

private:
    char path_[64];
    void *file_;
    void *previous_;
};

// The host time spent from its making on: wall-clock seconds, and CPU seconds of the thread
// that made it (a wait that sleeps spends little of them, one that spins all).
class HostTimeSpent {
public:
    HostTimeSpent();
    double wall_seconds() const;
    double cpu_seconds() const;

private:
    double wall_start_, cpu_start_;
};

// How often text occurs in a log.
int occurrences(const std::string &log, const std::string &text);
