#pragma once

// The entry point of both converter executables, one file per system:
// program_entry_posix.cpp (main) and program_entry_win32.cpp (wmain, which
// takes the arguments in UTF-16 and has the console show UTF-8). The
// executables differ only in the cartridges they accept: each defines
// ProgramCartridges (main.cpp, main_fixture.cpp).

#include "rom/cartridge_table.h"

namespace app {

const rom::CartridgeTable& ProgramCartridges();

}  // namespace app
