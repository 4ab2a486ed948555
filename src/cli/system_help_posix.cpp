/*
 * Builds the POSIX --help text from the live search order, so the directories it names are those
 * common::DataDirectories() returns.
 */
#include <span>
#include <string>
#include <string_view>

#include "cli/system_help.h"
#include "common/input_file.h"

namespace cli {

namespace {

// "a, b and c"
std::string Listed(std::span<const std::string_view> items) {
    // One item yields just that item, two yield "a and b" and none an empty string; only the last
    // separator is " and ".
    std::string words;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            words += i + 1 == items.size() ? " and " : ", ";
        }
        words += items[i];
    }
    return words;
}

}  // namespace

std::string SearchOrderHelp() {
    return "The ROM is looked for at the path given, then beside the executable, then under " +
           Listed(common::DataDirectories()) +
           ". The nine Content files are built in; a file Content/NAME found in the current directory, then in "
           "the same places, replaces its built-in copy.";
}

std::string_view MessagesHelp() {
    return "See murken-convert(1) for the verdicts of --identify and every message.\n";
}

}  // namespace cli
