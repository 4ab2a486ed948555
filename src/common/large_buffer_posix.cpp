#include <sys/mman.h>

#include <cstdint>

#include "common/large_buffer.h"

namespace common {

// Linux backs a region with transparent huge pages when it is advised so,
// as most systems ship it; the advice only takes whole aligned 2 MiB pages
// within the region, and is only a hint: where it is refused, or the system
// knows no such advice, the buffer is an ordinary one. It is given before
// the first byte is touched.
std::vector<uint8_t> LargeBuffer(size_t size) {
    std::vector<uint8_t> buffer;
    buffer.reserve(size);
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const auto start = reinterpret_cast<uintptr_t>(buffer.data());
    const uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (start + size) & ~(kLargePage - 1);
    if (end > first) {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#endif
    return buffer;
}

}  // namespace common
