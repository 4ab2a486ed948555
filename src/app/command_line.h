#pragma once

// The command line: murken-convert [OPTIONS] ROM (app/options.h). Converts
// the ROM into the output directory, or with --identify reports what the ROM
// is, and returns the exit status:
//   0  both files written; the usage line, when nothing at all is given;
//      --help, --version; --identify on a supported dump
//   1  after the one "ERROR: " line of a failure (followed by one indented
//      line saying what the ROM is when the identification refuses it);
//      --identify on anything but a supported dump
//   2  a command line that does not parse: one line on standard error
// Arguments after the ROM are ignored, each named by a line on standard
// error. Everything else goes to standard output.

#include "rom/cartridge_table.h"

namespace app {

int RunCommandLine(int argc, char** argv, const rom::CartridgeTable& cartridges);

}  // namespace app
