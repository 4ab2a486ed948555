#pragma once

// A conversion of a benchmark image as the command line runs it: one heap
// for every thread, the ROM read, the conversion with the given number of
// jobs (0 for one per hardware thread), both files written into the current
// directory, where the Content files must be. The progress messages are
// formatted, then dropped.

#include <filesystem>

void ConvertLikeTheCommandLine(const std::filesystem::path& image, unsigned jobs);
