#pragma once

// The command line's options, in the GNU style:
//
//   murken-convert [OPTIONS] ROM
//
// Short options may be grouped (-qo out); a short option's value may follow
// it in the same argument (-oout, -j2) or as the next one; a long option's
// value may follow an equals sign (--output-dir=out) or as the next
// argument, and its name may be cut to any start that names no other
// option (--ident). Options and the ROM may come in any order; "--" ends the
// options, so that a ROM whose name begins with '-' can be named after it.
// The first operand is the ROM, which is needed unless --help or --version
// is asked for; the converter has always ignored any further ones, and
// launchers written for it may pass them.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace cli {

// A command line that does not parse; the text names the problem.
class UsageError : public common::Error {
public:
    using common::Error::Error;
};

enum class Action {
    Convert,   // the ROM into the output directory
    Identify,  // --identify: report what the ROM is, write nothing
    Help,      // -h, --help
    Version,   // --version
};

struct Options {
    Action action = Action::Convert;
    std::string romPath;
    std::optional<std::string> outputDirectory;  // -o DIR, as typed
    unsigned jobs = 0;                  // 0: one worker thread per hardware thread
    bool quiet = false;                 // errors and the success lines only
    std::vector<std::string> ignoredArguments;  // operands after the ROM
};

// The text in single quotes, as the messages about the command line show an
// argument.
std::string Quoted(std::string_view text);

// The arguments after the program's name; at least one. Fails with a
// UsageError.
Options ParseOptions(std::span<const std::string_view> arguments);

// What --help prints: the same on every system but for where files are
// looked for and where the messages are explained (cli/system_help.h).
std::string HelpText();

}  // namespace cli
