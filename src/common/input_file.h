#pragma once

// Input files (the ROM and the Content files) are read whole, byte for byte
// as they are stored, and looked for at the path given, then in the data
// directories of the system, into each of which the path is put whole: on
// Linux an absolute path /roms/x.z64 is looked for as
// /usr/share/games/murken//roms/x.z64 too.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Where input files are looked for, in order: each entry is put in front of
// the path; the empty entry stands for the path itself. On Linux and other
// POSIX systems: the path, the folder of the executable (where an unpacked
// static build keeps its Content), then /usr/share/games/murken/,
// /usr/local/share/games/murken/ and /usr/local/share/murken/. On Windows,
// where a program and its data live in one folder: the path, then the
// folder of the executable.
std::span<const std::string_view> SearchOrder();

// The whole file found first along `searchOrder`: the first path that opens
// is the one read. Fails with "Couldn't read file %s" (the path as given)
// when none opens, it cannot be read whole (a directory cannot), it is 2 GiB
// or longer, or a composed path is longer than 1023 characters.
std::vector<uint8_t> ReadInputFile(const std::string& path, std::span<const std::string_view> searchOrder = SearchOrder());

}  // namespace common
