#include "cli/rom_dialog.h"

namespace cli {

// No POSIX start is known to come without a shell to type the ROM's path in.
std::optional<std::string> AskForRom() {
    return std::nullopt;
}

}  // namespace cli
