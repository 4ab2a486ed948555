// Whole conversions of the full-size benchmark image as a user runs them:
// each a process of its own (murken-convert-fixture, since the image has a
// fixture identity), started and waited for. Every repetition runs, in
// turn, the converter with its default number of jobs (one per hardware
// thread), the converter with --jobs 1, and the floor (murken-bench-floor):
// zlib alone deflating the output's PNG scanlines on one core, plus reading
// the inputs and writing and flushing both files; each of the three starts
// with the disk at rest. It reports, per run:
//   wall_ms          the default run's wall time (the time shown)
//   wall_1job_ms     the --jobs 1 run's
//   floor_ms         zlib_cpu_ms + io_ms
//   jobs_ratio       wall_ms / wall_1job_ms   (target: at most 0.55)
//   floor_ratio      wall_ms / floor_ms       (target: at most 0.90)
//   within_targets   1 when both ratios are within their targets
//   peak_rss_MiB     the larger peak memory of the two conversions,
//   rss_ratio        against 3 x the image size + both output files
// and their minimum, median and maximum over the ten runs.
//
// MURKEN_BENCH_CONVERTER names another build's fixture executable to time in
// place of this build's (to hold a change against the build before it).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_image.h"
#include "support/run_converter.h"
#include "timed_process.h"

namespace {

namespace fs = std::filesystem;

constexpr double kJobsTarget = 0.55;
constexpr double kFloorTarget = 0.90;

// Each timed run starts with the disk at rest: what the run before it wrote
// is on the disk, so that no run waits for another's writing.
void LetTheDiskSettle() {
    sync();
}

std::string ConverterTimed() {
    const char* other = std::getenv("MURKEN_BENCH_CONVERTER");
    return other != nullptr ? other : kFixtureExe;
}

TimedProcess Converted(const fs::path& image, const std::vector<std::string>& options, const ScratchDir& place) {
    std::vector<std::string> arguments = options;
    arguments.push_back(image.string());
    LetTheDiskSettle();
    TimedProcess run = RunTimed(ConverterTimed(), arguments, place.path());
    if (run.exitStatus != 0) {
        throw std::runtime_error("the conversion failed");
    }
    return run;
}

struct Floor {
    double zlibMs = 0;
    double ioMs = 0;
};

Floor MeasuredFloor(const fs::path& image, const ScratchDir& place) {
    LetTheDiskSettle();
    const TimedProcess run = RunTimed(MURKEN_BENCH_FLOOR_EXE,
                                      {place.path().string(), image.string(), (place / "Content").string()}, ".");
    Floor floor;
    std::istringstream figures(run.output);
    if (run.exitStatus != 0 || !(figures >> floor.zlibMs >> floor.ioMs)) {
        throw std::runtime_error("murken-bench-floor failed");
    }
    return floor;
}

double Minimum(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

double Maximum(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

void BM_WholeProcess(benchmark::State& state) {
    const fs::path image = fs::absolute(EnsureBenchImage(BenchImageSize::Full));
    ScratchDir place;
    place.InstallContent();
    // A first conversion leaves the outputs that the floor writes again, and
    // warms the caches.
    Converted(image, {"-q"}, place);
    const double budget = (3.0 * static_cast<double>(fs::file_size(image)) +
                           static_cast<double>(fs::file_size(place / "MURKEN.WAD") + fs::file_size(place / "ROVAROD.SF2"))) /
                          (1024.0 * 1024.0);
    for (auto _ : state) {
        try {
            const TimedProcess all = Converted(image, {"-q"}, place);
            const TimedProcess one = Converted(image, {"-q", "--jobs", "1"}, place);
            const Floor floor = MeasuredFloor(image, place);
            state.SetIterationTime(all.wallSeconds);
            const double wall = 1000 * all.wallSeconds;
            const double floorMs = floor.zlibMs + floor.ioMs;
            const double jobsRatio = all.wallSeconds / one.wallSeconds;
            const double floorRatio = wall / floorMs;
            state.counters["wall_ms"] = wall;
            state.counters["wall_1job_ms"] = 1000 * one.wallSeconds;
            state.counters["zlib_cpu_ms"] = floor.zlibMs;
            state.counters["io_ms"] = floor.ioMs;
            state.counters["floor_ms"] = floorMs;
            state.counters["jobs_ratio"] = jobsRatio;
            state.counters["floor_ratio"] = floorRatio;
            state.counters["within_targets"] = jobsRatio <= kJobsTarget && floorRatio <= kFloorTarget ? 1 : 0;
            state.counters["peak_rss_MiB"] = std::max(all.peakRssMiB, one.peakRssMiB);
            state.counters["rss_ratio"] = std::max(all.peakRssMiB, one.peakRssMiB) / budget;
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
}
BENCHMARK(BM_WholeProcess)
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("min", Minimum)
    ->ComputeStatistics("max", Maximum)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
