/*
 * Formats a message into a fixed buffer, cutting it at kMaxMessageLength characters.
 */
#include "common/message.h"

#include <cstdio>

namespace common {

std::string FormatMessage(const char* format, va_list args) {
    char text[kMaxMessageLength + 1];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

}  // namespace common
