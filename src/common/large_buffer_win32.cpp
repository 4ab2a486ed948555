#include "common/large_buffer.h"

namespace common {

// Windows gives large pages only to programs granted a privilege for them.
std::vector<uint8_t> LargeBuffer(size_t size) {
    std::vector<uint8_t> buffer;
    buffer.reserve(size);
    return buffer;
}

}  // namespace common
