#pragma once

// What --help says that differs between systems (system_help_posix.cpp,
// system_help_win32.cpp): where the ROM and the Content files are looked for,
// in words made from the search order itself (common/input_file.h), and
// where every message is explained.

#include <string>
#include <string_view>

namespace cli {

// One paragraph, unwrapped.
std::string SearchOrderHelp();
// One or more lines, each ending in a newline.
std::string_view MessagesHelp();

}  // namespace cli
