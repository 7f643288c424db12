// Runs the built kyt program in a directory of its own, headless, and collects its log.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct KytRun {
    int exit_code;          // -1 when kyt did not exit by itself (a signal or the watchdog)
    std::string log;
    long peak_rss_kb;       // the largest resident size kyt reached
};

using named_texts = std::vector<std::pair<std::string, std::string>>;

// Makes a fresh temporary directory, writes the given files (name, contents) and symbolic
// links (name, target) into it and runs kyt there. A run that has not ended after the
// watchdog's seconds is killed, so that a kyt that blocks fails its test instead of
// holding up the suite.
KytRun run_kyt(const std::vector<std::string> &args, const named_texts &files = {},
               const named_texts &links = {}, unsigned watchdog_seconds = 120);
