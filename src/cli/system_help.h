#pragma once

// What --help says that differs between systems (system_help_posix.cpp,
// system_help_win32.cpp): where the ROM and the Content files are looked for
// (common/input_file.h), and where every message is explained. Each is one
// paragraph or line of the help text, ending in a newline.

#include <string_view>

namespace cli {

std::string_view SearchOrderHelp();
std::string_view MessagesHelp();

}  // namespace cli
