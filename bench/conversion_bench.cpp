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
// and BM_ConversionStages the time and throughput of every stage on one
// thread, to compare half and full size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/assemble.h"
#include "app/conversion.h"
#include "app/output_files.h"
#include "app/sound_stage.h"
#include "bench_conversion.h"
#include "bench_image.h"
#include "call_timer.h"
#include "codec/huffman.h"
#include "common/error.h"
#include "common/input_file.h"
#include "common/worker_pool.h"
#include "gfx/graphics.h"
#include "gfx/sprites.h"
#include "gfx/textures.h"
#include "maps/maps.h"
#include "rom/cartridge.h"
#include "rom/iwad.h"
#include "sound/soundfont_writer.h"
#include "support/run_converter.h"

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

// The plain bytes of the embedded lumps strictly between two markers.
double BytesBetween(const rom::EmbeddedIwad& iwad, std::string_view first, std::string_view last) {
    double bytes = 0;
    for (int i = iwad.GetLump(first) + 1; i < iwad.GetLump(last); ++i) {
        bytes += iwad.entry(i).size;
    }
    return bytes;
}

struct StageTimes {
    double sound = 0, sprites = 0, graphics = 0, textures = 0, maps = 0, assemble = 0, soundFont = 0;
    double samples = 0, spriteBytes = 0, textureBytes = 0, mapBytes = 0, images = 0, libpng = 0;
};

template <typename Stage>
auto Timed(double& seconds, Stage stage) {
    const Clock::time_point start = Clock::now();
    auto result = stage();
    seconds += SecondsSince(start);
    return result;
}

// The stages in the conversion's order, each timed, with what it worked on.
void RunStages(const fs::path& image, StageTimes& t) {
    DiscardedMessages sink;
    common::Log log(sink);
    const rom::Cartridge cartridge =
        rom::LoadCartridge(common::ReadInputFile(image.string()), image.string(), rom::FixtureCartridges());
    const rom::EmbeddedIwad iwad(cartridge);
    app::SoundResults sound = Timed(t.sound, [&] { return app::RunSoundStage(cartridge.bytes(), log); });
    t.samples += static_cast<double>(sound.soundFont.pool.size()) / 2;
    auto sprites = Timed(t.sprites, [&] { return gfx::ConvertSprites(iwad, cartridge.revision(), log); });
    t.spriteBytes += BytesBetween(iwad, "S_START", "S_END");
    auto graphics = Timed(t.graphics, [&] { return gfx::ConvertGraphics(iwad, cartridge.revision(), log); });
    codec::HuffmanDecoder huffman;
    auto textures = Timed(t.textures, [&] { return gfx::ConvertTextures(iwad, huffman, log); });
    t.textureBytes += BytesBetween(iwad, "T_START", "T_END");
    maps::ConvertedMaps maps = Timed(t.maps, [&] { return maps::ConvertMaps(iwad, huffman, log); });
    for (const std::vector<uint8_t>& map : maps) {
        t.mapBytes += static_cast<double>(map.size());
    }
    t.images += static_cast<double>(sprites.normal.size() + sprites.hud.size() + textures.size() + graphics.size());
    app::ConvertedFiles files;
    common::WorkerPool oneJob(1);
    files.iwad = Timed(t.assemble, [&] {
        const app::ContentReader readContent = app::ReadContentFromDataDirectories;
        app::OutputPlanner planner(oneJob, iwad, sprites, readContent);
        std::vector<app::OutputPart> parts;
        parts.push_back(planner.Sprites());
        parts.push_back(planner.Textures(textures));
        parts.push_back(planner.Graphics(graphics));
        parts.push_back(planner.Music(sound.sequences.sequences));
        parts.push_back(planner.Maps(maps));
        return app::AssembleIwad(std::move(parts), log);
    });
    files.soundFont = Timed(t.soundFont, [&] { return sound::SoundFontFile(std::move(sound.soundFont)); });
    t.libpng += libpngTime.Seconds();
    app::WriteOutputs(files, ".", log);
}

void BM_ConversionStages(benchmark::State& state) {
    const BenchImageSize size = SizeArgument(state);
    const fs::path image = EnsureBenchImage(size);
    const ConversionPlace place;
    StageTimes t;
    for (auto _ : state) {
        state.PauseTiming();
        ResetTimers();
        state.ResumeTiming();
        try {
            RunStages(image, t);
        } catch (const common::Error& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.SetLabel(std::string(BenchImageName(size)));
    state.counters["sound_ms"] = 1000 * t.sound / n;
    state.counters["vadpcm_Msamples_per_s"] = t.samples / t.sound / 1e6;
    state.counters["sprites_ms"] = 1000 * t.sprites / n;
    state.counters["lz_sprites_MBps"] = t.spriteBytes / t.sprites / 1e6;
    state.counters["graphics_ms"] = 1000 * t.graphics / n;
    state.counters["textures_ms"] = 1000 * t.textures / n;
    state.counters["huff_textures_MBps"] = t.textureBytes / t.textures / 1e6;
    state.counters["maps_ms"] = 1000 * t.maps / n;
    state.counters["huff_maps_MBps"] = t.mapBytes / t.maps / 1e6;
    state.counters["assemble_ms"] = 1000 * t.assemble / n;
    state.counters["png_images_per_s"] = t.images / t.libpng;
    state.counters["assemble_outside_libpng_ms"] = 1000 * (t.assemble - t.libpng) / n;
    state.counters["sf2_build_ms"] = 1000 * t.soundFont / n;
}
BENCHMARK(BM_ConversionStages)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
