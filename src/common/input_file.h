#pragma once

// Input files (the ROM and the Content files) are read whole, byte for byte
// as they are stored, and looked for at the path given, then in the data
// directories of the system, into each of which the path is put whole: on
// Linux an absolute path /roms/x.z64 is looked for as
// /usr/share/games/murken//roms/x.z64 too.
//
// The first place where something stands is the one read: a file there that
// cannot be read (no permission, a directory) is a failure, with the
// system's reason, rather than a cue to look further.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Where input files are looked for, in order: each entry is put in front of
// the path; the empty entry stands for the path itself. First the path, then
// the folder of the executable, then the system's data directories
// (input_file_posix.cpp, input_file_win32.cpp).
std::span<const std::string_view> SearchOrder();

// The data directories of an installation, each with its final separator:
// none on Windows, where a program and its data live in one folder.
std::span<const std::string_view> DataDirectories();

// The whole file found first along `searchOrder`, or nothing when nothing
// stands at any of its places. Something that stands there but cannot be
// read fails with "Couldn't read file %s" (the path as given), as a
// common::FileError that names where it stands and why. Composed paths
// longer than kMaxPathLength are not looked at.
std::optional<std::vector<uint8_t>> ReadInputFileIfAny(const std::string& path,
                                                       std::span<const std::string_view> searchOrder = SearchOrder());

// The same, failing with "Couldn't read file %s" too when nothing stands
// anywhere; the FileError then names the path as given and why it is not
// there.
std::vector<uint8_t> ReadInputFile(const std::string& path, std::span<const std::string_view> searchOrder = SearchOrder());

}  // namespace common
