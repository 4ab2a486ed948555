// The C libraries with mallopt (glibc): one heap for every thread, and room
// kept at the heap's top when memory is given back.

#include <malloc.h>

#include "common/heap.h"

namespace common {

void TuneTheHeap() {
    mallopt(M_ARENA_MAX, 1);
    // The heap grows by this much more than asked, and keeps as much when
    // it shrinks: address space, which costs nothing until touched.
    mallopt(M_TOP_PAD, 64 << 20);
}

}  // namespace common
