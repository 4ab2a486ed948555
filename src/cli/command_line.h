#pragma once

// The command line: murken-convert [OPTIONS] ROM (cli/options.h). Converts
// the ROM into the output directory, or with --identify reports what the ROM
// is, and returns the exit status:
//   0  both files written; the usage line, when nothing at all is given;
//      --help, --version; --identify on a supported dump
//   1  after the one "ERROR: " line of a failure (followed by one indented
//      line saying what the ROM is when the identification refuses it);
//      --identify on anything but a supported dump
//   2  a command line that does not parse: one line on standard error
// Arguments after the ROM are ignored, each named by a line on standard
// error, as is every file the system refuses (the ROM, a Content file, an
// output, the output directory): "murken-convert: PATH: REASON", before the
// "ERROR: " line. Everything else goes to standard output. Started from
// Windows' Explorer, the command line asks for the ROM when none is given
// (cli/rom_dialog.h), writes beside the ROM and waits for Enter at the end
// (cli/console_start.h).

#include <span>
#include <string>

#include "rom/cartridge_table.h"

namespace cli {

// `arguments` are those after the program's name, in UTF-8.
int RunCommandLine(std::span<const std::string> arguments, const rom::CartridgeTable& cartridges);

}  // namespace cli
