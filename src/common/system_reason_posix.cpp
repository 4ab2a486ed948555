#include <cerrno>
#include <string>
#include <system_error>

#include "common/system_reason.h"

namespace common {

// The generic category's words are strerror's, taken safely on any thread.
std::string LastSystemReason() {
    return std::generic_category().message(errno);
}

}  // namespace common
