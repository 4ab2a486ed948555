#pragma once

// The system's own words for why a call failed, as its tools show them: on
// POSIX systems strerror's text for errno ("Permission denied"), on Windows
// FormatMessage's for GetLastError() ("Access is denied."), in UTF-8 and
// without a line end (system_reason_posix.cpp, system_reason_win32.cpp).
// Call right after the call that failed, on its thread.

#include <string>

namespace common {

std::string LastSystemReason();

}  // namespace common
