#pragma once

// Asking for the ROM when there is none on the command line and the
// converter was started from Windows' Explorer (cli/console_start.h), as a
// double-click on the executable starts it: the system's Open dialog, with
// ROM files shown first and all files as the other choice
// (rom_dialog_win32.cpp). Other systems have no such start
// (rom_dialog_posix.cpp).

#include <optional>
#include <string>

namespace cli {

// The path of the file chosen, in UTF-8; nothing when the dialog was
// cancelled or could not be shown.
std::optional<std::string> AskForRom();

}  // namespace cli
