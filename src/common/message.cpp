#include "common/message.h"

#include <cstdio>

namespace common {

namespace {
constexpr size_t kMessageBufferSize = 1024;
}  // namespace

std::string FormatMessage(const char* format, va_list args) {
    char text[kMessageBufferSize];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

}  // namespace common
