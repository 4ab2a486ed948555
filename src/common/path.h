#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// Paths are limited as the console's messages are: longer ones are refused
// rather than cut.
inline constexpr size_t kMaxPathLength = 1023;

// Cuts the text at its last '.' that stands after the last '/' or '\'; a dot
// in the first position is never taken as an extension.
void StripExtension(std::string& text);

// The separator the system's own tools put between a folder and a name:
// '/' on POSIX systems, '\' on Windows (path_posix.cpp, path_win32.cpp).
char PathSeparator();

// `name` in `directory`, with the system's separator between them unless
// the directory ends in one already ("out/" and "out" both give
// "out/MURKEN.WAD" on Linux); the name alone for an empty directory.
std::string JoinPath(const std::string& directory, std::string_view name);

}  // namespace common
