#pragma once

// The converter keeps every text in UTF-8, on every system. Windows' wide
// API, through which its files are named and its arguments arrive, takes
// UTF-16; these convert at that border (utf16_win32.cpp). Text that does not
// convert (broken UTF-8, a lone surrogate) gets U+FFFD in its place.

#include <string>
#include <string_view>

namespace common {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace common
