#include "cli/command_line.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/conversion.h"
#include "app/dump_report.h"
#include "app/failure_report.h"
#include "cli/console_start.h"
#include "cli/options.h"
#include "cli/output_files.h"
#include "common/console.h"
#include "common/error.h"
#include "common/input_file.h"
#include "common/log.h"
#include "common/output_file.h"
#include "common/path.h"
#include "rom/dump_check.h"

namespace cli {

namespace {

constexpr int kWrongUsage = 2;

// An output file is begun in the directory and dropped, which leaves nothing
// behind: the directory takes new files when that works.
bool TakesNewFiles(const std::string& directory) {
    try {
        const common::OutputFile dropped(directory + "/" + app::kIwadName);
        return true;
    } catch (const common::Error&) {
        return false;
    }
}

void CheckOutputDirectory(const std::string& directory) {
    switch (common::KindOfPath(directory)) {
        case common::PathKind::Missing: common::Fail("Output directory %s does not exist", directory.c_str());
        case common::PathKind::NotDirectory: common::Fail("Output directory %s is not a directory", directory.c_str());
        case common::PathKind::Directory:
            if (TakesNewFiles(directory)) {
                return;
            }
            break;
        case common::PathKind::Unknown: break;
    }
    common::Fail("Output directory %s is not writable", directory.c_str());
}

int Identify(const Options& options, const rom::CartridgeTable& cartridges, common::Log& log) {
    const std::vector<uint8_t> file = common::ReadInputFile(options.romPath);
    const rom::DumpCheck check = rom::CheckDump(file, cartridges);
    app::PrintDumpReport(check, file, options.romPath, log);
    return check.verdict == rom::Verdict::Supported ? 0 : 1;
}

// A directory named with -o is checked before the ROM is read; the current
// directory is not, so that a conversion without options fails as it always
// has, when its first output cannot be created.
int ConvertRom(const Options& options, const rom::CartridgeTable& cartridges, ConversionLogs logs) {
    if (options.outputDirectoryGiven) {
        CheckOutputDirectory(options.outputDirectory);
    }
    app::ConversionInput input;
    input.romPath = options.romPath;
    input.romFile = common::ReadInputFile(input.romPath);
    input.cartridges = &cartridges;
    input.jobs = options.jobs;
    ConvertIntoDirectory(std::move(input), options.outputDirectory, logs);
    return 0;
}

// Runs the ROM's action; a failure ends it with the "ERROR: " line on `log`.
// With -q a conversion's progress goes nowhere.
int RunOnRom(const Options& options, const rom::CartridgeTable& cartridges, common::Log& log) {
    try {
        if (options.action == Action::Identify) {
            return Identify(options, cartridges, log);
        }
        common::DiscardedMessages unseen;
        common::Log quiet(unseen);
        return ConvertRom(options, cartridges, {options.quiet ? quiet : log, log});
    } catch (...) {
        app::PrintCurrentFailure(options.romPath, log);
    }
    return 1;
}

// Waits until Enter is pressed, or standard input ends.
void WaitForEnter() {
    std::fflush(stdout);
    for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
    }
}

// The command line's work, from the arguments to the exit status; started
// from Explorer, beside the ROM, saying at the end where the files are.
int RunArguments(std::span<const std::string> arguments, const rom::CartridgeTable& cartridges, bool fromExplorer,
                 common::MessageSink& console, common::Log& log) {
    if (arguments.empty()) {
        log.Printf("Provide the location of the Murken Rom as a command line parameter.");
        return 0;
    }
    Options options;
    try {
        options = ParseOptions(std::vector<std::string_view>(arguments.begin(), arguments.end()));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "murken-convert: %s; see 'murken-convert --help'\n", error.what());
        return kWrongUsage;
    }
    for (const std::string& ignored : options.ignoredArguments) {
        std::fprintf(stderr, "murken-convert: ignoring extra argument %s\n", Quoted(ignored).c_str());
    }
    switch (options.action) {
        case Action::Help:
            console.Write(HelpText());
            return 0;
        case Action::Version:
            log.Printf("murken-convert %s", MURKEN_VERSION);
            return 0;
        case Action::Identify:
        case Action::Convert:
            break;
    }
    if (fromExplorer && !options.outputDirectoryGiven) {
        options.outputDirectory = FolderOfRom(options.romPath);
    }
    const int status = RunOnRom(options, cartridges, log);
    if (fromExplorer && status == 0 && options.action == Action::Convert) {
        log.Printf("%s and %s are in %s", app::kIwadName, app::kSoundFontName, options.outputDirectory.c_str());
    }
    return status;
}

}  // namespace

int RunCommandLine(std::span<const std::string> arguments, const rom::CartridgeTable& cartridges) {
    common::StandardOutput console;
    common::Log log(console);
    const bool fromExplorer = StartedFromExplorer(common::ConsoleProcessCount());
    const int status = RunArguments(arguments, cartridges, fromExplorer, console, log);
    if (fromExplorer) {
        log.Printf("Press Enter to close this window.");
        WaitForEnter();
    }
    return status;
}

}  // namespace cli
