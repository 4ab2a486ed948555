#pragma once

// Reading one input file whole, the way each system does it (in
// input_file_posix.cpp and input_file_win32.cpp, with the system's search
// order): in binary, so that a ROM holding CR LF or 0x1A bytes reads as it
// is stored.

#include <cstdint>
#include <string>
#include <vector>

namespace common {

enum class WholeFile {
    NotOpened,   // no file opens at the path
    Unreadable,  // one opens, but cannot be read whole: a directory, a read error, 2 GiB or more
    Read,
};

// Reads the file at `path` (UTF-8) into `bytes`.
WholeFile ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace common
