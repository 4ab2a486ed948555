#pragma once

// A program run as a whole process, as a user waits for it: the wall time
// from its start to its end, its peak resident memory as the kernel counts
// it, and what it printed on standard output.

#include <filesystem>
#include <string>
#include <vector>

struct TimedProcess {
    int exitStatus = -1;
    double wallSeconds = 0;
    double peakRssMiB = 0;
    std::string output;
};

// Runs `executable` with `arguments` in `directory`; standard error is
// dropped.
TimedProcess RunTimed(const std::string& executable, const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory);
