#pragma once

// A conversion of a benchmark image as the command line runs it: one heap
// for every thread, the ROM read, the conversion with the given number of
// jobs (0 for one per hardware thread), both files written into the current
// directory, where the Content files must be. The progress messages are
// formatted, then dropped.

#include <filesystem>

#include "app/conversion.h"

void ConvertLikeTheCommandLine(const std::filesystem::path& image, unsigned jobs);

// The conversion's input as the command line makes it: the ROM read from
// `image`, the test build's cartridges, `jobs`.
app::ConversionInput BenchConversion(const std::filesystem::path& image, unsigned jobs);
