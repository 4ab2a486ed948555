/*
 * Tells an Explorer start apart by the console's process count, and finds the ROM's folder for the
 * outputs.
 */
#include "cli/console_start.h"

namespace cli {

bool StartedFromExplorer(unsigned consoleProcesses) {
    return consoleProcesses == 1;
}

std::string FolderOfRom(const std::string& romPath) {
    const size_t separator = romPath.find_last_of("/\\");
    return separator == std::string::npos ? "." : romPath.substr(0, separator);
}

}  // namespace cli
