#pragma once

// Buffers of megabytes (a cartridge image, the sound stage's copy of it):
// made so that the system can back them with large pages where it offers
// them (large_buffer_posix.cpp, large_buffer_win32.cpp). A page fault then
// brings in two megabytes at once rather than four kilobytes: the reading
// of an 8 MiB image, which nothing can overlap, takes half its time.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace common {

// An empty buffer with room for `size` bytes, none of them touched yet: the
// caller fills it (resize, insert), and only then are its pages made.
std::vector<uint8_t> LargeBuffer(size_t size);

}  // namespace common
