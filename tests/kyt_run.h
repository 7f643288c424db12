// Runs the built kyt program in a directory of its own, headless, and collects its log.
#pragma once
#include <string>
#include <vector>

struct KytRun {
    int exit_code;
    std::string log;
};

// Makes a fresh temporary directory, writes the given files into it and runs kyt there.
KytRun run_kyt(const std::vector<std::string> &args,
               const std::vector<std::pair<std::string, std::string>> &files = {});
