#include "common/console.h"

namespace common {

// No console can be queried here, so callers always see 0.
unsigned ConsoleProcessCount() {
    return 0;
}

}  // namespace common
