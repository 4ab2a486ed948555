#pragma once

// Reading one input file whole, the way each system does it
// (whole_file_posix.cpp, whole_file_win32.cpp): in binary, so that a ROM
// holding CR LF or 0x1A bytes reads as it is stored.

#include <cstdint>
#include <string>
#include <vector>

namespace common {

enum class WholeFile {
    Missing,     // nothing stands at the path, nor at a folder on the way to it
    Unreadable,  // something does, but cannot be read whole: no permission, a directory, a read error, 2 GiB or more
    Read,
};

// Reads the file at `path` (UTF-8) into `bytes`. When it is not read,
// `reason` gets the system's words for why.
WholeFile ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason);

}  // namespace common
