#pragma once

#include <cstddef>
#include <string>

namespace common {

// Paths are limited as the console's messages are: longer ones are refused
// rather than cut.
inline constexpr size_t kMaxPathLength = 1023;

// Cuts the text at its last '.' that stands after the last '/' or '\'; a dot
// in the first position is never taken as an extension.
void StripExtension(std::string& text);

// What stands at a path, as the system tells it (path_posix.cpp,
// path_win32.cpp).
enum class PathKind {
    Missing,       // nothing: neither the path nor a folder on the way to it exists
    Directory,
    NotDirectory,  // a file, or anything else that is no directory
    Unknown,       // the system does not say (no permission to look, say)
};

PathKind KindOfPath(const std::string& path);

}  // namespace common
