#include "common/error.h"

#include <cstdarg>

#include "common/message.h"

namespace common {

// Each function formats its arguments through FormatMessage and then throws; va_end runs before
// the throw, so the argument list is released on every path.
void Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = FormatMessage(format, args);
    va_end(args);
    throw Error(message);
}

void FailOnFile(const std::string& path, const std::string& reason, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = FormatMessage(format, args);
    va_end(args);
    throw FileError(message, path, reason);
}

}  // namespace common
