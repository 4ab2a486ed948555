#include "common/large_buffer.h"

namespace common {

// Windows gives large pages only to programs granted a privilege for them.
std::vector<uint8_t> LargeBuffer(size_t size) {
    return std::vector<uint8_t>(size);
}

}  // namespace common
