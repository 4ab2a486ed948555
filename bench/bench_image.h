#pragma once

// The synthetic game images that the conversion benchmark converts, cached
// as files in the build directory: building one takes seconds (the test
// encoders aim at exact streams, not speed), converting it a fraction of
// that. The generator runs as its own process, murken-bench-image, so that
// its memory never counts towards the benchmark's peak.

#include <filesystem>
#include <string_view>

#include "support/structured_game.h"

enum class BenchImageSize { Half, Full };

// Raised whenever the generator's output changes, so that no stale cached
// image is converted.
inline constexpr int kBenchImageVersion = 1;

std::string_view BenchImageName(BenchImageSize size);  // "half", "full"
fixture::GameScale BenchImageScale(BenchImageSize size);

// <build>/bench/images/<name>-v<version>.z64
std::filesystem::path BenchImagePath(BenchImageSize size);

// Builds the image and writes it to `path` through a temporary file.
void WriteBenchImage(BenchImageSize size, const std::filesystem::path& path);

// The cached image's path, the image built first by the generator
// executable (MURKEN_BENCH_IMAGE_EXE) when it is missing.
std::filesystem::path EnsureBenchImage(BenchImageSize size);
