/*
 * Turns the argument list into Options and builds the --help text. ParseOptions hands the
 * arguments to a Parser, which reads them once from left to right. It looks each option up in
 * kOptions through FindLong or FindShort and records its effect in Apply. Operands are held aside
 * until SetAction picks the action and the ROM at the end. Any malformed argument throws
 * UsageError at once, so no partly read Options is ever returned. HelpText joins fixed text with
 * the system's parts from cli/system_help.h.
 */
#include "cli/options.h"

#include <charconv>
#include <cstddef>
#include <vector>

#include "cli/system_help.h"

namespace cli {

// Appended piece by piece: g++ 12 takes "'" + text for an overlapping copy
// when it inlines it (-Wrestrict), which it is not.
std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted.append(text);
    quoted += '\'';
    return quoted;
}

namespace {

enum class OptionName { Help, Version, Identify, Quiet, OutputDirectory, Jobs };

// OptionName is what Apply switches on; a spec pairs it with its spellings and with whether it
// consumes a value.
struct OptionSpec {
    OptionName name;
    char shortForm;  // '\0' when there is none
    std::string_view longForm;
    bool takesValue;
};

// The lookups search this table in order, so its order is also the order of the possibilities in
// an ambiguity message.
constexpr OptionSpec kOptions[] = {
    {OptionName::Help, 'h', "help", false},
    {OptionName::Version, '\0', "version", false},
    {OptionName::Identify, '\0', "identify", false},
    {OptionName::Quiet, 'q', "quiet", false},
    {OptionName::OutputDirectory, 'o', "output-dir", true},
    {OptionName::Jobs, 'j', "jobs", true},
};

// "--name", appended piece by piece for the same reason as Quoted.
std::string LongOption(std::string_view name) {
    std::string shown = "--";
    shown.append(name);
    return shown;
}

// The option named in full, or by the start of its name when that names
// only one (--ident, --ver), as GNU programs take them.
const OptionSpec& FindLong(std::string_view name) {
    // An exact match returns at once, even when that name also starts a longer one; otherwise each
    // option whose long name begins with `name` is a candidate. "--o" finds only output-dir, while
    // the empty name from "--=x" starts all six and is reported as ambiguous.
    std::vector<const OptionSpec*> started;
    for (const OptionSpec& option : kOptions) {
        if (option.longForm == name) {
            return option;
        }
        if (option.longForm.starts_with(name)) {
            started.push_back(&option);
        }
    }
    const std::string shown = Quoted(LongOption(name));
    if (started.empty()) {
        throw UsageError("unknown option " + shown);
    }
    if (started.size() > 1) {
        std::string possibilities;
        for (const OptionSpec* option : started) {
            possibilities += ' ';
            possibilities += Quoted(LongOption(option->longForm));
        }
        throw UsageError("option " + shown + " is ambiguous; possibilities:" + possibilities);
    }
    return *started.front();
}

const OptionSpec& FindShort(char name) {
    for (const OptionSpec& option : kOptions) {
        if (option.shortForm == name) {
            return option;
        }
    }
    throw UsageError("unknown option " + Quoted(std::string{'-', name}));
}

// std::from_chars takes no sign for an unsigned type and skips no spaces, so "-1", " 3", "2x" and
// "" fail. So does a number too large for unsigned, and 0, which Options keeps for one thread per
// hardware thread.
unsigned ParseJobs(std::string_view text) {
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc() || end != text.data() + text.size() || jobs == 0) {
        throw UsageError("invalid number of jobs " + Quoted(text) + " (a whole number, 1 or more)");
    }
    return jobs;
}

// Reads the arguments from left to right, options and operands mixed.
class Parser {
public:
    explicit Parser(std::span<const std::string_view> arguments) : arguments_(arguments) {}

    // Arguments are taken by index so that NextValue can claim the one after an option as its
    // value; after "--" all the rest, even those beginning with '-', become operands.
    Options Parse() {
        while (next_ < arguments_.size()) {
            const std::string_view argument = arguments_[next_++];
            if (argument == "--") {
                operands_.insert(operands_.end(), arguments_.begin() + static_cast<std::ptrdiff_t>(next_),
                                 arguments_.end());
                break;
            }
            // Tested before the single-dash case, so "--x" is read as long; a lone "-" has size 1
            // and falls through to the operands.
            if (argument.starts_with("--")) {
                ReadLong(argument.substr(2));
            } else if (argument.size() > 1 && argument.front() == '-') {
                ReadShortGroup(argument.substr(1));
            } else {
                operands_.push_back(argument);
            }
        }
        SetAction();
        return options_;
    }

private:
    // "name" or "name=value".
    void ReadLong(std::string_view text) {
        // Without '=', substr(0, npos) is the whole text; for "output-dir=a=b" the name ends at
        // the first '=' and the value is "a=b".
        const size_t equals = text.find('=');
        const OptionSpec& option = FindLong(text.substr(0, equals));
        const std::string shown = LongOption(option.longForm);
        // A value-taking option without '=' takes the next argument whatever it looks like, so
        // "--jobs -q" fails in ParseJobs instead of setting quiet.
        if (equals == std::string_view::npos) {
            Apply(option, option.takesValue ? NextValue(shown) : std::string_view());
        } else if (option.takesValue) {
            Apply(option, text.substr(equals + 1));
        } else {
            throw UsageError("option " + Quoted(shown) + " takes no value");
        }
    }

    // One or more short options; the first that takes a value takes the
    // rest of the group, or the next argument.
    void ReadShortGroup(std::string_view group) {
        // For "-qo out", 'q' is applied, then 'o' finds an empty rest and NextValue supplies
        // "out"; for "-qoout" the rest "out" is the value, and its letters are never read as
        // options.
        for (size_t i = 0; i < group.size(); ++i) {
            const OptionSpec& option = FindShort(group[i]);
            if (option.takesValue) {
                const std::string_view rest = group.substr(i + 1);
                Apply(option, rest.empty() ? NextValue(std::string{'-', option.shortForm}) : rest);
                return;
            }
            Apply(option, {});
        }
    }

    // Advancing next_ keeps the main loop from reading the value again as an option or operand.
    std::string_view NextValue(const std::string& shown) {
        if (next_ == arguments_.size()) {
            throw UsageError("option " + Quoted(shown) + " needs a value");
        }
        return arguments_[next_++];
    }

    // Repeats are not refused: a later -o or -j replaces the earlier value, and a flag stays set.
    void Apply(const OptionSpec& option, std::string_view value) {
        switch (option.name) {
            case OptionName::Help: help_ = true; break;
            case OptionName::Version: version_ = true; break;
            case OptionName::Identify: identify_ = true; break;
            case OptionName::Quiet: options_.quiet = true; break;
            case OptionName::OutputDirectory:
                // An empty name names no directory, not the root.
                if (value.empty()) {
                    throw UsageError("option " + Quoted(LongOption(option.longForm)) + " needs a directory");
                }
                options_.outputDirectory = std::string(value);
                break;
            case OptionName::Jobs: options_.jobs = ParseJobs(value); break;
        }
    }

    // --help comes before --version, and either before the ROM.
    void SetAction() {
        // Returning early skips the operand check, so neither action needs a ROM, and any operands
        // given with them are dropped without being listed as ignored.
        if (help_) {
            options_.action = Action::Help;
            return;
        }
        if (version_) {
            options_.action = Action::Version;
            return;
        }
        if (operands_.empty()) {
            throw UsageError("no ROM named");
        }
        options_.romPath = operands_.front();
        // Each operand after the first, those after "--" included, is copied here for the caller
        // to report.
        options_.ignoredArguments.assign(operands_.begin() + 1, operands_.end());
        options_.action = identify_ ? Action::Identify : Action::Convert;
    }

    // Views into the caller's strings, which must outlive Parse; the Options returned copies what
    // it keeps into std::string.
    std::span<const std::string_view> arguments_;
    size_t next_ = 0;
    std::vector<std::string_view> operands_;
    // Held until SetAction, so that help and version outrank identify wherever they appear on the
    // line.
    bool help_ = false;
    bool version_ = false;
    bool identify_ = false;
    Options options_;
};

// The paragraph in lines of at most 79 characters, broken between words.
std::string Wrapped(std::string_view paragraph) {
    constexpr size_t kWidth = 79;
    std::string lines;
    size_t lineStart = 0;
    size_t start = 0;
    while (start < paragraph.size()) {
        size_t end = paragraph.find(' ', start);
        if (end == std::string_view::npos) {
            end = paragraph.size();
        }
        // The line's length so far, plus a joining space when the line already has a word, plus
        // this word: with 75 characters on the line, a 4-letter word needs 75+1+4=80 > 79 and
        // starts a new line. A word longer than 79 stands alone, unbroken.
        const bool fits = lines.size() - lineStart + (lines.size() > lineStart ? 1 : 0) + (end - start) <= kWidth;
        if (lines.size() > lineStart) {
            if (fits) {
                lines += ' ';
            } else {
                lines += '\n';
                lineStart = lines.size();
            }
        }
        lines.append(paragraph.substr(start, end - start));
        start = end + 1;
    }
    // An empty paragraph gives just "\n"; otherwise the last line also ends in a newline.
    return lines + '\n';
}

}  // namespace

// A new Parser for each call, so nothing carries over between calls.
Options ParseOptions(std::span<const std::string_view> arguments) {
    return Parser(arguments).Parse();
}

std::string HelpText() {
    static constexpr std::string_view kUsage = R"(Usage: murken-convert [OPTIONS] ROM
Converts ROM, your own dump of the game's Nintendo 64 cartridge, into the IWAD
MURKEN.WAD and the SoundFont bank ROVAROD.SF2, written into the current
directory unless -o names another.

Arguments after ROM are ignored.

Options:
  -o, --output-dir DIR  write both files into DIR, an existing folder you
                        can write to
  -j, --jobs N          convert with N worker threads (default: one per
                        hardware thread)
  -q, --quiet           print only errors and the two "Sucessfully created"
                        lines
      --identify        examine ROM and report what it is: byte order, size,
                        header, MD5 and verdict; convert and write nothing
  -h, --help            print this help and exit
      --version         print the version and exit
  --                    end the options (for a ROM whose name begins with -)
A long option may be shortened to any start of its name that names no other
one (--ident, --ver).

ROM is your dump in any of the three byte orders, whatever its name. A dump
with a 512-byte copier header in front, or an over-dump whose first 8 MiB are
the dump, is converted as the dump it holds; the first line says what is left
out.

)";
    static constexpr std::string_view kExitStatus = R"(
Exit status: 0 after a conversion (with --identify: a supported dump), 1 after
an error (with --identify: not a supported dump), 2 for a wrong command line.
)";
    // The wrapped paragraph ends in a newline and kExitStatus begins with one, leaving a blank
    // line between them; MessagesHelp is appended as returned, unwrapped.
    std::string help(kUsage);
    help += Wrapped(SearchOrderHelp());
    help += kExitStatus;
    help += MessagesHelp();
    return help;
}

}  // namespace cli
