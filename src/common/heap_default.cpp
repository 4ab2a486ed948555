// The C libraries without mallopt: their one heap serves every thread, and
// they keep what they keep.

#include "common/heap.h"

namespace common {

void TuneTheHeap() {}

}  // namespace common
