#pragma once

// Whether `count` bytes from `offset` lie inside something `size` bytes
// long. Offsets and counts come from the cartridge's own fields, so any of
// them may be negative or huge: the test never adds, and cannot overflow.

#include <cstdint>

namespace common {

inline bool WithinBounds(int64_t offset, int64_t count, int64_t size) {
    return offset >= 0 && count >= 0 && offset <= size && count <= size - offset;
}

}  // namespace common
