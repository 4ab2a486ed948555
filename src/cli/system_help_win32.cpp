#include <string>
#include <string_view>

#include "cli/system_help.h"

namespace cli {

// Windows keeps a program's data in its own folder: the search order has
// no data directories to name.
std::string SearchOrderHelp() {
    return "The ROM is looked for at the path given, then in the folder of murken-convert.exe. The nine Content "
           "files are built in; a file Content\\NAME found in the current folder, then in the folder of "
           "murken-convert.exe, replaces its built-in copy.";
}

std::string_view MessagesHelp() {
    return "See README.txt beside murken-convert.exe for the verdicts of --identify and\n"
           "every message.\n";
}

}  // namespace cli
