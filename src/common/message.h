#pragma once

// Console messages and error messages are formatted into a buffer of 1024
// bytes and cut there: a message holds at most 1023 characters.

#include <cstdarg>
#include <cstddef>
#include <string>

namespace common {

// The longest message, in characters: the buffer less its terminator.
inline constexpr size_t kMaxMessageLength = 1023;

std::string FormatMessage(const char* format, va_list args);

}  // namespace common
