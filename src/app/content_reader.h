#pragma once

// The nine Content files a conversion copies into the output IWAD come
// through a reader, so that the command line reads them from the disk and
// other callers (the tests, a page in a browser) from where they keep them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace app {

// Given a path such as "Content/PALPLAY3.ACT", the file's bytes; fails
// (common::Error) when it cannot be read. Called on the thread that calls
// Convert.
using ContentReader = std::function<std::vector<uint8_t>(const std::string& path)>;

// Reads Content files along the data directories, as the command line does.
std::vector<uint8_t> ReadContentFromDataDirectories(const std::string& path);

}  // namespace app
