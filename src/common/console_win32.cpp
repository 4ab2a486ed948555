#include <windows.h>

#include "common/console.h"

namespace common {

// The list itself is not needed: given room for one process, the function
// returns the count all the same.
unsigned ConsoleProcessCount() {
    DWORD first = 0;
    return GetConsoleProcessList(&first, 1);
}

}  // namespace common
