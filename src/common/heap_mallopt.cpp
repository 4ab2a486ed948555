// The C libraries with mallopt (glibc) keep heaps per thread: one is enough.

#include <malloc.h>

#include "common/heap.h"

namespace common {

void UseOneHeapForEveryThread() {
    mallopt(M_ARENA_MAX, 1);
}

}  // namespace common
