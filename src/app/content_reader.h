#pragma once

// The nine Content files a conversion copies into the output IWAD come
// through a reader, so that the command line reads them as a player may
// have replaced them on the disk, and other callers (the tests, a page in a
// browser) from where they keep them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace app {

// Given a path such as "Content/PALPLAY3.ACT", the file's bytes; fails
// (common::Error) when it cannot be read. Called on the thread that calls
// Convert.
using ContentReader = std::function<std::vector<uint8_t>(const std::string& path)>;

// The file found first along the search order (common/input_file.h: the
// current directory's Content folder, the executable's, the data
// directories), so that a player or a modder can replace any one of them;
// where none stands, the built-in copy (app/built_in_content.h). One that
// stands but cannot be read fails, with the system's reason.
std::vector<uint8_t> ReadContentFile(const std::string& path);

// The built-in copy alone, for callers without a disk of their own, such as
// the page. Fails with "Couldn't read file %s" for a path no copy has.
std::vector<uint8_t> ReadBuiltInContent(const std::string& path);

}  // namespace app
