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

// How often text occurs in a log.
int occurrences(const std::string &log, const std::string &text);
