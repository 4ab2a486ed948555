#include "common/path.h"

namespace common {

char PathSeparator() {
    return '\\';
}

}  // namespace common
