// The C libraries without mallopt: their one heap serves every thread.

#include "common/heap.h"

namespace common {

void UseOneHeapForEveryThread() {}

}  // namespace common
