#pragma once

// Input files (the ROM and the Content files) are looked for at the path
// given, then in the data directories, into each of which the path is put
// whole: an absolute path /roms/x.z64 is looked for as
// /usr/share/games/murken//roms/x.z64 too.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Where input files are looked for, in order: each entry is put in front of
// the path; the empty entry stands for the path itself.
inline constexpr std::array<std::string_view, 4> kSearchOrder = {
    "",
    "/usr/share/games/murken/",
    "/usr/local/share/games/murken/",
    "/usr/local/share/murken/",
};

// The whole file found first along `searchOrder`. Fails with "Couldn't read
// file %s" (the path as given) when none opens, it cannot be read whole, it
// is 2 GiB or longer, or a composed path is longer than 1023 characters.
std::vector<uint8_t> ReadInputFile(const std::string& path, std::span<const std::string_view> searchOrder = kSearchOrder);

}  // namespace common
