#pragma once

// What a start from Windows' Explorer changes. A console program that is
// double-clicked, or that a ROM is dropped on, gets a console window of its
// own, which closes the moment the program ends, and Explorer's own
// working directory, in which no one would look for the outputs. So, when
// the process is alone on its console: the outputs go beside the ROM (unless
// -o names a directory), a last line says where they are, and the window
// waits for Enter before it closes, after an error too. From a command
// prompt or a script the console is shared with the shell (or there is
// none), and nothing of this happens.

#include <string>

namespace cli {

// Whether a process with `consoleProcesses` processes on its console
// (common::ConsoleProcessCount) was started from Explorer.
bool StartedFromExplorer(unsigned consoleProcesses);

// The folder of the ROM named by `romPath`, where a start from Explorer
// writes the outputs: everything before the path's last '/' or '\' ("C:"
// for a ROM at the root of C:, which names that root once "\MURKEN.WAD"
// follows), or "." when it names no folder.
std::string FolderOfRom(const std::string& romPath);

}  // namespace cli
