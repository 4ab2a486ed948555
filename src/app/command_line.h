#pragma once

// The command line: murken-convert ROM. Converts the ROM into the current
// directory and returns the exit status: 0 after both files are written, or
// after the usage line when no ROM is named; 1 after the one "ERROR: " line
// of a failure.

#include "rom/cartridge_table.h"

namespace app {

int RunCommandLine(int argc, char** argv, const rom::CartridgeTable& cartridges);

}  // namespace app
