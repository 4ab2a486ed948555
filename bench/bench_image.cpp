/*
 * Maps each image size to a name and a game scale, builds the cached path from that name and
 * kBenchImageVersion, and writes images. EnsureBenchImage starts the generator executable, which
 * itself calls WriteBenchImage, only when the cached file is missing.
 */
#include "bench_image.h"

#include <fstream>
#include <stdexcept>
#include <string>

#include "support/run_converter.h"

std::string_view BenchImageName(BenchImageSize size) {
    return size == BenchImageSize::Full ? "full" : "half";
}

fixture::GameScale BenchImageScale(BenchImageSize size) {
    return size == BenchImageSize::Full ? fixture::FullScale() : fixture::HalfScale();
}

std::filesystem::path BenchImagePath(BenchImageSize size) {
    // Full at version 1 gives <MURKEN_BENCH_IMAGE_DIR>/full-v1.z64.
    return std::filesystem::path(MURKEN_BENCH_IMAGE_DIR) /
           (std::string(BenchImageName(size)) + "-v" + std::to_string(kBenchImageVersion) + ".z64");
}

void WriteBenchImage(BenchImageSize size, const std::filesystem::path& path) {
    const Bytes image = fixture::StructuredImage(BenchImageScale(size));
    std::filesystem::create_directories(path.parent_path());
    // The image goes to a .part file that is renamed only after a checked write, so the final path
    // never holds a partial image.
    const std::filesystem::path temporary = path.string() + ".part";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, path);
}

std::filesystem::path EnsureBenchImage(BenchImageSize size) {
    const std::filesystem::path path = BenchImagePath(size);
    if (!std::filesystem::exists(path)) {
        const RunResult run = RunProgram(MURKEN_BENCH_IMAGE_EXE, {std::string(BenchImageName(size))}, ".");
        // A zero exit status is not enough; the file must also exist at the expected path
        // afterwards.
        if (run.exitStatus != 0 || !std::filesystem::exists(path)) {
            throw std::runtime_error("murken-bench-image failed: " + run.errors);
        }
    }
    return path;
}
