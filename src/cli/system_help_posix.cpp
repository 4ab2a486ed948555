#include <string_view>

#include "cli/system_help.h"

namespace cli {

std::string_view SearchOrderHelp() {
    return R"(The ROM is looked for at the path given, then beside the executable, then
under /usr/share/games/murken/, /usr/local/share/games/murken/ and
/usr/local/share/murken/. The nine Content files are built in; a file
Content/NAME found in the current directory, then in the same places,
replaces its built-in copy.
)";
}

std::string_view MessagesHelp() {
    return "See murken-convert(1) for the verdicts of --identify and every message.\n";
}

}  // namespace cli
