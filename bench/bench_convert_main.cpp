// murken-bench-convert IMAGE JOBS: one conversion of a benchmark image in a
// process of its own, into the current directory; then prints the process's
// peak resident memory in KiB, as the kernel counts it (VmHWM). A conversion
// inside the benchmark's process would meet the heap, the thread stacks and
// the per-thread memory arenas that earlier conversions left; and the
// kernel's figure for a child counts what its parent held when it started.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "bench_conversion.h"

namespace {

long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: murken-bench-convert IMAGE JOBS\n");
        return 2;
    }
    try {
        ConvertLikeTheCommandLine(argv[1], static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "murken-bench-convert: %s\n", error.what());
        return 1;
    }
    std::printf("%ld\n", PeakResidentKiB());
    return 0;
}
