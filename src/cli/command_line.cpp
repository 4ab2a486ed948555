#include "cli/command_line.h"

#include <cstdint>
#include <cstdio>
#include <optional>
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
#include "cli/rom_dialog.h"
#include "common/console.h"
#include "common/error.h"
#include "common/input_file.h"
#include "common/log.h"
#include "rom/dump_check.h"

namespace cli {

namespace {

constexpr int kWrongUsage = 2;
constexpr char kUsageLine[] = "Provide the location of the Murken Rom as a command line parameter.";

int Identify(const Options& options, const rom::CartridgeTable& cartridges, common::Log& log) {
    const std::vector<uint8_t> file = common::ReadInputFile(options.romPath);
    const rom::DumpCheck check = rom::CheckDump(file, cartridges);
    app::PrintDumpReport(check, file, options.romPath, log);
    return check.verdict == rom::Verdict::Supported ? 0 : 1;
}

// The output directory is checked before the ROM is read, so that a
// directory that takes no file is told at once rather than after the whole
// conversion.
int ConvertRom(const Options& options, const OutputDirectory& directory, const rom::CartridgeTable& cartridges,
               ConversionLogs logs) {
    directory.CheckTakesNewFiles();
    app::ConversionInput input;
    input.romFile = common::ReadInputFile(options.romPath);
    input.cartridges = &cartridges;
    input.jobs = options.jobs;
    ConvertIntoDirectory(std::move(input), directory, logs);
    return 0;
}

// Call from a catch block: where the system refused a file, one line on
// standard error names it and says why, before the "ERROR: " line.
void ReportRefusedFile() {
    try {
        throw;
    } catch (const common::FileError& refusal) {
        std::fflush(stdout);
        std::fprintf(stderr, "murken-convert: %s: %s\n", refusal.path().c_str(), refusal.reason().c_str());
        std::fflush(stderr);
    } catch (...) {
    }
}

// Runs the ROM's action; a failure ends it with the "ERROR: " line on `log`.
// With -q a conversion's progress goes nowhere.
int RunOnRom(const Options& options, const OutputDirectory& directory, const rom::CartridgeTable& cartridges,
             common::Log& log) {
    try {
        if (options.action == Action::Identify) {
            return Identify(options, cartridges, log);
        }
        common::DiscardedMessages unseen;
        common::Log quiet(unseen);
        return ConvertRom(options, directory, cartridges, {options.quiet ? quiet : log, log});
    } catch (...) {
        ReportRefusedFile();
        app::PrintCurrentFailure(log);
    }
    return 1;
}

// Waits until Enter is pressed, or standard input ends.
void WaitForEnter() {
    std::fflush(stdout);
    for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
    }
}

// Where the outputs go: the directory -o names; started from Explorer, the
// ROM's folder; otherwise the current directory.
OutputDirectory OutputDirectoryOf(const Options& options, bool fromExplorer) {
    if (options.outputDirectory) {
        return OutputDirectory::Named(*options.outputDirectory);
    }
    if (fromExplorer) {
        return OutputDirectory::Named(FolderOfRom(options.romPath));
    }
    return OutputDirectory::Current();
}

// The command line's work, from the arguments to the exit status; started
// from Explorer, beside the ROM, saying at the end where the files are.
int RunArguments(std::span<const std::string> arguments, const rom::CartridgeTable& cartridges, bool fromExplorer,
                 common::MessageSink& console, common::Log& log) {
    if (arguments.empty()) {
        log.Printf("%s", kUsageLine);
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
    const OutputDirectory directory = OutputDirectoryOf(options, fromExplorer);
    const int status = RunOnRom(options, directory, cartridges, log);
    if (fromExplorer && status == 0 && options.action == Action::Convert) {
        log.Printf("%s and %s are in %s", app::kIwadName, app::kSoundFontName, directory.path().c_str());
    }
    return status;
}

}  // namespace

int RunCommandLine(std::span<const std::string> arguments, const rom::CartridgeTable& cartridges) {
    common::StandardOutput console;
    common::Log log(console);
    const bool fromExplorer = StartedFromExplorer(common::ConsoleProcessCount());
    // A double-click starts the converter with nothing to convert: it asks.
    std::vector<std::string> chosen(arguments.begin(), arguments.end());
    if (fromExplorer && chosen.empty()) {
        if (std::optional<std::string> rom = AskForRom()) {
            chosen.push_back(std::move(*rom));
        }
    }
    const int status = RunArguments(chosen, cartridges, fromExplorer, console, log);
    if (fromExplorer) {
        log.Printf("Press Enter to close this window.");
        WaitForEnter();
    }
    return status;
}

}  // namespace cli
