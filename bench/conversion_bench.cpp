// Whole conversions of the half-size and full-size benchmark images, in this
// process, as the command line runs them (the ROM read, the conversion, both
// files written). Every iteration converts the image twice, on one thread
// (jobs 1) and with one thread per hardware thread (all jobs), and reports:
//   wall_ms         the conversion's wall time with all jobs (the time shown)
//   wall_1job_ms    the same on one thread
//   jobs_ratio      wall_ms / wall_1job_ms
//   libpng_cpu_ms   the processor time of the PNG encodings (libpng and the
//                   zlib calls it makes), summed over the threads
//   io_ms           the time inside the reads of the ROM and the Content
//                   files and the writes and flushes of both output files,
//                   summed over the threads
//   floor_ratio     wall_ms / (libpng_cpu_ms + io_ms): below 1 the whole
//                   conversion takes less wall time than its compression
//                   and file work alone would take on one processor
//   peak_rss_MiB    the peak resident memory of a conversion with all jobs
//                   in a process of its own (peak_rss_1job_MiB on one
//                   thread), as the kernel counts it
//   rss_budget_MiB  3 x the image size + the sizes of both output files
//   rss_ratio       the larger peak / rss_budget
// and BM_ConversionStages the time and throughput of every stage of a
// conversion on one thread, to compare half and full size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "app/conversion.h"
#include "bench_conversion.h"
#include "bench_image.h"
#include "call_timer.h"
#include "common/error.h"
#include "common/input_file.h"
#include "common/log.h"
#include "common/output_sink.h"
#include "rom/cartridge.h"
#include "rom/cartridge_table.h"
#include "rom/iwad.h"
#include "support/in_process.h"
#include "support/run_converter.h"
#include "support/sf2_reader.h"
#include "support/wad_reader.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kMiB = 1024.0 * 1024.0;

// A scratch directory with the Content files, made the current directory
// (the converter writes its outputs there).
class ConversionPlace {
public:
    ConversionPlace() : previous_(fs::current_path()) {
        dir_.InstallContent();
        fs::current_path(dir_.path());
    }
    ~ConversionPlace() { fs::current_path(previous_); }
    ConversionPlace(const ConversionPlace&) = delete;
    ConversionPlace& operator=(const ConversionPlace&) = delete;

    uintmax_t OutputBytes() const {
        return fs::file_size(dir_ / "MURKEN.WAD") + fs::file_size(dir_ / "ROVAROD.SF2");
    }

private:
    ScratchDir dir_;
    fs::path previous_;
};

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void ResetTimers() {
    libpngTime.Reset();
    fileIoTime.Reset();
}

BenchImageSize SizeArgument(const benchmark::State& state) {
    return state.range(0) == 0 ? BenchImageSize::Half : BenchImageSize::Full;
}

// What conversions in this process took, added up.
struct ConversionTimes {
    double wall = 0;
    double libpng = 0;
    double io = 0;

    void AddConversion(const fs::path& image, unsigned jobs) {
        ResetTimers();
        const Clock::time_point start = Clock::now();
        ConvertLikeTheCommandLine(image, jobs);
        wall += SecondsSince(start);
        libpng += libpngTime.Seconds();
        io += fileIoTime.Seconds();
    }
};

// The peak resident memory of a conversion in a process of its own, in the
// current directory.
double PeakRssOfOwnProcess(const fs::path& image, unsigned jobs) {
    const RunResult run = RunProgram(MURKEN_BENCH_CONVERT_EXE, {image.string(), std::to_string(jobs)}, ".");
    if (run.exitStatus != 0) {
        throw std::runtime_error("murken-bench-convert failed: " + run.errors);
    }
    return std::stod(run.output) * 1024.0;
}

void BM_Conversion(benchmark::State& state) {
    const BenchImageSize size = SizeArgument(state);
    const fs::path image = EnsureBenchImage(size);
    const ConversionPlace place;
    const double peakRss = PeakRssOfOwnProcess(image, 0);
    const double peakRssOneJob = PeakRssOfOwnProcess(image, 1);
    ConversionTimes oneJob;
    ConversionTimes allJobs;
    for (auto _ : state) {
        try {
            oneJob.AddConversion(image, 1);
            const double before = allJobs.wall;
            allJobs.AddConversion(image, 0);
            state.SetIterationTime(allJobs.wall - before);
        } catch (const common::Error& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    const double conversions = static_cast<double>(state.iterations());
    const double budget = 3.0 * static_cast<double>(fs::file_size(image)) + static_cast<double>(place.OutputBytes());
    state.SetLabel(std::string(BenchImageName(size)));
    state.counters["wall_ms"] = 1000 * allJobs.wall / conversions;
    state.counters["wall_1job_ms"] = 1000 * oneJob.wall / conversions;
    state.counters["jobs_ratio"] = allJobs.wall / oneJob.wall;
    state.counters["libpng_cpu_ms"] = 1000 * allJobs.libpng / conversions;
    state.counters["io_ms"] = 1000 * allJobs.io / conversions;
    state.counters["floor_ratio"] = allJobs.wall / (allJobs.libpng + allJobs.io);
    state.counters["peak_rss_MiB"] = peakRss / kMiB;
    state.counters["peak_rss_1job_MiB"] = peakRssOneJob / kMiB;
    state.counters["rss_budget_MiB"] = budget / kMiB;
    state.counters["rss_ratio"] = std::max(peakRss, peakRssOneJob) / budget;
}
BENCHMARK(BM_Conversion)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- Stage by stage ------------------------------------------------------
//
// The stages are timed as app::Convert runs them on one thread, through what
// it hands out: with one job each stage runs when its result is asked for,
// and the messages it held are printed as it ends; each file's stream hears
// when its file is complete. A stage's time runs from the event before it
// to the one that ends it, so the stages' times add up to the conversion's:
// the first stage's, the sound's, begins with the cartridge's loading.

enum Stage { kSound, kSoundFontFile, kPictures, kHuffmanPacked, kAssembly, kStageCount };

class StageClock {
public:
    void Start() { last_ = Clock::now(); }

    void End(Stage stage) {
        const Clock::time_point now = Clock::now();
        seconds[stage] += std::chrono::duration<double>(now - last_).count();
        last_ = now;
    }

    double seconds[kStageCount] = {};

private:
    Clock::time_point last_;
};

// The messages a stage held, told apart by their first line; every other
// message (each lump's, as it is added) marks no stage's end.
class StageMessages : public common::MessageSink {
public:
    explicit StageMessages(StageClock& clock) : clock_(clock) {}

    void Write(std::string_view text) override {
        if (text.starts_with("Processing SN64 Banks...")) {
            clock_.End(kSound);
        } else if (text.starts_with("Converting Sprites...")) {
            clock_.End(kPictures);
        } else if (text.starts_with("Converting Textures...")) {
            clock_.End(kHuffmanPacked);
        }
    }

private:
    StageClock& clock_;
};

// An output file's sink, which keeps the file in memory and marks the end
// of the stage that makes it.
class FileCompletion : public common::OutputSink {
public:
    FileCompletion(StageClock& clock, Stage stage) : clock_(clock), stage_(stage) {}

    void Append(std::span<const uint8_t> bytes) override { file.Append(bytes); }
    void AppendOwned(std::vector<uint8_t> bytes) override { file.AppendOwned(std::move(bytes)); }
    void Overwrite(uint64_t offset, std::span<const uint8_t> bytes) override { file.Overwrite(offset, bytes); }
    void Complete() override {
        file.Complete();
        clock_.End(stage_);
    }

    common::MemorySink file;

private:
    StageClock& clock_;
    Stage stage_;
};

struct TimedFiles {
    FileCompletion iwad;
    FileCompletion soundFont;
};

// The plain bytes of the embedded lumps strictly between two markers.
double BytesBetween(const rom::EmbeddedIwad& iwad, std::string_view first, std::string_view last) {
    double bytes = 0;
    for (int i = iwad.GetLump(first) + 1; i < iwad.GetLump(last); ++i) {
        bytes += iwad.entry(i).size;
    }
    return bytes;
}

// What each stage works on, in bytes, samples and images.
struct StageWork {
    double spriteBytes = 0;
    double huffmanBytes = 0;  // the textures' and the maps'
    double samples = 0;
    double images = 0;

    StageWork(const fs::path& image, const TimedFiles& files) {
        const rom::EmbeddedIwad iwad(std::make_shared<const rom::Cartridge>(
            rom::LoadCartridge(common::ReadInputFile(image.string()), rom::FixtureCartridges())));
        spriteBytes = BytesBetween(iwad, "S_START", "S_END");
        huffmanBytes = BytesBetween(iwad, "T_START", "T_END");
        for (int map = 1; map <= 33; ++map) {
            char name[8];
            std::snprintf(name, sizeof name, "MAP%02d", map);
            huffmanBytes += iwad.entry(iwad.GetLump(name)).size;
        }
        samples = static_cast<double>(ReadSf2(files.soundFont.file.Joined()).pool.size());
        const Bytes pngSignature = {0x89, 'P', 'N', 'G'};
        for (const WadLump& lump : ReadWad(files.iwad.file.Joined()).lumps) {
            if (lump.data.size() >= pngSignature.size() &&
                std::equal(pngSignature.begin(), pngSignature.end(), lump.data.begin())) {
                ++images;
            }
        }
    }
};

// One conversion on one thread, its stages timed into `clock`, its files
// into `files`.
void ConvertTimingStages(const fs::path& image, StageClock& clock, TimedFiles& files) {
    StageMessages messages(clock);
    common::Log log(messages);
    clock.Start();
    app::Convert(BenchConversion(image, 1), {files.iwad, files.soundFont}, log);
}

void BM_ConversionStages(benchmark::State& state) {
    const BenchImageSize size = SizeArgument(state);
    const fs::path image = EnsureBenchImage(size);
    const ConversionPlace place;
    double stages[kStageCount] = {};
    double libpng = 0;
    std::optional<StageWork> work;
    for (auto _ : state) {
        state.PauseTiming();
        ResetTimers();
        state.ResumeTiming();
        try {
            StageClock clock;
            TimedFiles files{{clock, kAssembly}, {clock, kSoundFontFile}};
            ConvertTimingStages(image, clock, files);
            libpng += libpngTime.Seconds();
            std::transform(stages, stages + kStageCount, clock.seconds, stages, std::plus<>());
            if (!work) {
                state.PauseTiming();
                work.emplace(image, files);
                state.ResumeTiming();
            }
        } catch (const common::Error& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.SetLabel(std::string(BenchImageName(size)));
    state.counters["sound_ms"] = 1000 * stages[kSound] / n;
    state.counters["vadpcm_Msamples_per_s"] = work->samples * n / stages[kSound] / 1e6;
    state.counters["sf2_build_ms"] = 1000 * stages[kSoundFontFile] / n;
    state.counters["pictures_ms"] = 1000 * stages[kPictures] / n;
    state.counters["lz_sprites_MBps"] = work->spriteBytes * n / stages[kPictures] / 1e6;
    state.counters["huffman_ms"] = 1000 * stages[kHuffmanPacked] / n;
    state.counters["huffman_MBps"] = work->huffmanBytes * n / stages[kHuffmanPacked] / 1e6;
    state.counters["assemble_ms"] = 1000 * stages[kAssembly] / n;
    state.counters["png_images_per_s"] = work->images * n / libpng;
    state.counters["assemble_outside_libpng_ms"] = 1000 * (stages[kAssembly] - libpng) / n;
}
BENCHMARK(BM_ConversionStages)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
