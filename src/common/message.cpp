#include "common/message.h"

#include <cstdio>

#include "common/error.h"

namespace common {

namespace {
constexpr size_t kMessageBufferSize = 1024;
}  // namespace

std::string FormatMessage(const char* format, va_list args) {
    char text[kMessageBufferSize];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

void Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = FormatMessage(format, args);
    va_end(args);
    throw Error(message);
}

}  // namespace common
