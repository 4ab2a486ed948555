// The options of the command line, seen from outside: the fixture
// executable run in a directory that holds the Content files, a ROM and the
// outputs of an earlier run.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/game_builder.h"
#include "support/run_converter.h"

namespace {

namespace fs = std::filesystem;

// The contents given to MURKEN.WAD and ROVAROD.SF2 before each run; finding these exact bytes
// afterwards shows that a run left that file alone.
const Bytes kEarlierOutput = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

// Only the ROM image of the minimal game is kept; each test builds it once and reuses it across
// its cases.
Bytes Game() {
    return fixture::MinimalGame().Build().image;
}

// A ScratchDir with the Content files, the game as game.z64, and an earlier
// run's MURKEN.WAD and ROVAROD.SF2.
struct Workspace {
    // Every Workspace starts from the same four kinds of file, so two workspaces built from one
    // game hold equal Files() before any run.
    explicit Workspace(const Bytes& game) {
        dir.InstallContent();
        dir.WriteFile("game.z64", game);
        dir.WriteFile("MURKEN.WAD", kEarlierOutput);
        dir.WriteFile("ROVAROD.SF2", kEarlierOutput);
    }

    // The scratch directory is the working directory, so relative operands such as "game.z64" or
    // "out" resolve inside it.
    RunResult Run(const std::vector<std::string>& arguments) const {
        return RunProgram(kFixtureExe, arguments, dir.path());
    }

    // Every file below the directory, by its relative path, with its bytes.
    std::map<std::string, Bytes> Files() const {
        std::map<std::string, Bytes> files;
        // Directories are listed as well as files, so a run that only creates an empty directory
        // still changes the map.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
            const std::string name = fs::relative(entry.path(), dir.path()).string();
            // Anything that is not a regular file is recorded with empty bytes; only its presence
            // counts.
            files[name] = entry.is_regular_file() ? dir.ReadFile(name) : Bytes{};
        }
        return files;
    }

    ScratchDir dir;
};

// What converting game.z64 with no option prints and writes.
struct Outputs {
    std::string console;
    Bytes iwad;
    Bytes soundFont;
};

// A fresh workspace of its own, so the reference never shares files with the workspace under test;
// its console holds the "created ./" lines that other tests rewrite.
Outputs Reference(const Bytes& game) {
    const Workspace work(game);
    const RunResult run = work.Run({"game.z64"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    return {run.output, work.dir.ReadFile("MURKEN.WAD"), work.dir.ReadFile("ROVAROD.SF2")};
}

// The directory is relative to the workspace; "." checks the files a run wrote beside the ROM.
void ExpectOutputsIn(const Workspace& work, const std::string& directory, const Outputs& reference) {
    EXPECT_EQ(work.dir.ReadFile(directory + "/MURKEN.WAD"), reference.iwad);
    EXPECT_EQ(work.dir.ReadFile(directory + "/ROVAROD.SF2"), reference.soundFont);
}

// An output's path as the messages show it: the directory named and the
// name, joined the system's way.
std::string OutputPath(const std::string& directory, const std::string& name) {
    return directory + (kOnWindows ? "\\" : "/") + name;
}

// Each search resumes just past the inserted text, so a `to` that contains `from` is not replaced
// again: "created ./" becoming "created out/" is rewritten once per line.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Each case runs in a fresh workspace and must end with exit status 2, nothing on standard output,
// one line on standard error and the directory unchanged.
TEST(Options, AWrongCommandLineIsOneLineOnStandardErrorAndTouchesNothing) {
    struct Case {
        std::vector<std::string> arguments;
        std::string problem;
    };
    // "-qx" and "-game.z64" are read as bundled letters, so the first unknown letter is named;
    // "--qu=yes" resolves the prefix to --quiet before rejecting the value, and "--=x" matches
    // every long option, listed in that order.
    const Case cases[] = {
        {{"-x", "game.z64"}, "unknown option '-x'"},
        {{"game.z64", "--bogus"}, "unknown option '--bogus'"},
        {{"-qx", "game.z64"}, "unknown option '-x'"},
        {{"-game.z64"}, "unknown option '-g'"},
        {{"game.z64", "-o"}, "option '-o' needs a value"},
        {{"game.z64", "--output-dir"}, "option '--output-dir' needs a value"},
        {{"-o", "", "game.z64"}, "option '--output-dir' needs a directory"},
        {{"--output-dir=", "game.z64"}, "option '--output-dir' needs a directory"},
        {{"-j", "0", "game.z64"}, "invalid number of jobs '0' (a whole number, 1 or more)"},
        {{"--jobs=two", "game.z64"}, "invalid number of jobs 'two' (a whole number, 1 or more)"},
        {{"-j-1", "game.z64"}, "invalid number of jobs '-1' (a whole number, 1 or more)"},
        {{"--quiet=yes", "game.z64"}, "option '--quiet' takes no value"},
        {{"--qu=yes", "game.z64"}, "option '--quiet' takes no value"},
        {{"--=x", "game.z64"},
         "option '--' is ambiguous; possibilities: '--help' '--version' '--identify' '--quiet' '--output-dir' "
         "'--jobs'"},
        {{"-q"}, "no ROM named"},
    };
    const Bytes game = Game();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        // A fresh workspace per case, so files one case left behind cannot hide another case's
        // changes.
        const Workspace work(game);
        const std::map<std::string, Bytes> before = work.Files();
        const RunResult run = work.Run(c.arguments);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "murken-convert: " + c.problem + "; see 'murken-convert --help'\n");
        // The snapshot includes the earlier outputs, so overwriting either one fails here just as
        // creating a file does.
        EXPECT_EQ(work.Files(), before);
    }
}

// The first operand is the ROM; any further ones are ignored, each named on
// standard error, and the run is the one without them: the same output,
// files and exit status.
TEST(Options, ArgumentsAfterTheRomAreIgnoredWithAWarning) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> withoutTheExtras;
        std::string warnings;
    };
    // With "absent.z64" the extras are still only warned about and the failure is the reference's
    // own; after "--" the "-x" is an operand, so it is ignored as an extra rather than rejected as
    // an option.
    const Case cases[] = {
        {{"game.z64", "b.z64"}, {"game.z64"}, "murken-convert: ignoring extra argument 'b.z64'\n"},
        {{"game.z64", "-q", "b.z64", "c d.z64"},
         {"game.z64", "-q"},
         "murken-convert: ignoring extra argument 'b.z64'\nmurken-convert: ignoring extra argument 'c d.z64'\n"},
        {{"absent.z64", "game.z64"}, {"absent.z64"}, "murken-convert: ignoring extra argument 'game.z64'\n"},
        {{"--identify", "game.z64", "--", "-x"}, {"--identify", "game.z64"},
         "murken-convert: ignoring extra argument '-x'\n"},
    };
    const Bytes game = Game();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warnings);
        const Workspace work(game);
        // A twin workspace run without the extras gives the expected result and the expected files
        // in one step.
        const Workspace alone(game);
        const RunResult run = work.Run(c.arguments);
        const RunResult reference = alone.Run(c.withoutTheExtras);
        EXPECT_EQ(run.exitStatus, reference.exitStatus);
        EXPECT_EQ(run.output, reference.output);
        // The warnings come first, before anything the run itself writes to standard error.
        EXPECT_EQ(run.errors, c.warnings + reference.errors);
        EXPECT_EQ(work.Files(), alone.Files());
    }
}

// The plain --help output is captured first and becomes the expected text for every other way of
// asking for help.
TEST(Options, HelpAndVersionPrintAndTouchNothing) {
    const Workspace work(Game());
    const std::map<std::string, Bytes> before = work.Files();
    const RunResult help = work.Run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(help.output.starts_with("Usage: murken-convert [OPTIONS] ROM\n")) << help.output;
    // Only presence anywhere in the help text is checked, not order or layout.
    for (const char* option : {"--output-dir DIR", "--jobs N", "--quiet", "--identify", "--help", "--version",
                               kHelpContentName, kHelpDataDirectory}) {
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    }
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
    };
    // Help or version is printed even with a ROM and even when "-o missing" names a directory that
    // does not exist, so these options act before any output directory is checked; "--ver" and
    // "--he" are accepted prefixes.
    const Case cases[] = {
        {{"-h"}, help.output},
        {{"-qh", "game.z64"}, help.output},
        {{"game.z64", "--version", "--help"}, help.output},
        {{"--version"}, "murken-convert " MURKEN_PROJECT_VERSION "\n"},
        {{"--ver"}, "murken-convert " MURKEN_PROJECT_VERSION "\n"},
        {{"--he"}, help.output},
        {{"game.z64", "--version", "-o", "missing"}, "murken-convert " MURKEN_PROJECT_VERSION "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const RunResult run = work.Run(c.arguments);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, "");
    }
    // One snapshot comparison after all the runs covers every case at once.
    EXPECT_EQ(work.Files(), before);
}

TEST(Options, TheOutputDirectoryInEveryFormReceivesBothFiles) {
    const Bytes game = Game();
    const Outputs reference = Reference(game);
    // A directory named with its final separator gets no second one.
    const std::string joined = OutputPath("out", "");
    // The forms are a separate value, a long option followed by a separate value, "=", an
    // abbreviated long name and an attached short value; a trailing "/" is kept as typed.
    const std::pair<std::vector<std::string>, std::string> forms[] = {
        {{"-o", "out", "game.z64"}, joined},
        {{"game.z64", "--output-dir", "out"}, joined},
        {{"--output-dir=out", "game.z64"}, joined},
        {{"--out=out", "game.z64"}, joined},
        {{"-oout", "game.z64"}, joined},
        {{"-o", "out/", "game.z64"}, "out/"},
    };
    for (const auto& [arguments, shown] : forms) {
        SCOPED_TRACE(arguments.front() + " " + arguments[1]);
        const Workspace work(game);
        // The directory must exist beforehand; a missing one stops the run, as the next test
        // shows.
        fs::create_directory(work.dir / "out");
        const RunResult run = work.Run(arguments);
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        // The console differs from the reference only in the paths: "created ./MURKEN.WAD"
        // becomes, for example, "created out/MURKEN.WAD".
        EXPECT_EQ(run.output, Replaced(reference.console, "created ./", "created " + shown));
        ExpectOutputsIn(work, "out", reference);
        // Exactly two entries, so nothing besides the two outputs lands in the directory.
        EXPECT_EQ(std::distance(fs::directory_iterator(work.dir / "out"), fs::directory_iterator()), 2);
        // The earlier outputs beside the ROM must keep their bytes once -o sends the new files
        // elsewhere.
        EXPECT_EQ(work.dir.ReadFile("MURKEN.WAD"), kEarlierOutput);
        EXPECT_EQ(work.dir.ReadFile("ROVAROD.SF2"), kEarlierOutput);
    }
}

// Standard error names what the system refused and says why, in the
// system's words (compared on POSIX systems, whose words the tests know).
void ExpectRefusal(const RunResult& run, const std::string& path, const std::string& posixReason) {
    const std::string named = "murken-convert: " + path + ": ";
    // On Windows only the shape is checked: the prefix, then a single line ending in a newline.
    if (kOnWindows) {
        EXPECT_TRUE(run.errors.starts_with(named) && run.errors.find('\n') == run.errors.size() - 1) << run.errors;
    } else {
        EXPECT_EQ(run.errors, named + posixReason + "\n");
    }
}

// Found before the ROM is read: the reason, then the error of a file that
// cannot be created, and nothing else.
TEST(Options, AnOutputDirectoryThatCannotTakeTheFilesStopsTheRunBeforeTheRomIsRead) {
    struct Case {
        std::string directory;
        std::string reason;  // the POSIX system's words
    };
    // A directory that is missing, one nested under a missing one, one whose parent is a file, and
    // a regular file given as the directory.
    const Case cases[] = {
        {"missing", "No such file or directory"},
        {"missing/deeper", "No such file or directory"},
        {"game.z64/deeper", "Not a directory"},
        {"game.z64", "Not a directory"},
    };
    const Bytes game = Game();
    for (const Case& c : cases) {
        // The results must be the same whether or not the ROM exists, which shows the directory is
        // checked first.
        for (const char* rom : {"game.z64", "absent.z64"}) {
            SCOPED_TRACE(c.directory + " " + rom);
            const Workspace work(game);
            const std::map<std::string, Bytes> before = work.Files();
            const RunResult run = work.Run({"--output-dir", c.directory, rom});
            EXPECT_EQ(run.exitStatus, 1);
            // The message names MURKEN.WAD, the first output file the program tries to create.
            EXPECT_EQ(run.output, "ERROR: File_Open: Couldn't create " + OutputPath(c.directory, "MURKEN.WAD") + "\n");
            ExpectRefusal(run, c.directory, c.reason);
            EXPECT_EQ(work.Files(), before);
        }
    }
}

// No one, root included, can make a file in kUnwritableDirectory: without
// -o, the current directory is checked as early, before a ROM that is not
// there is found missing.
TEST(Options, ACurrentDirectoryThatCannotTakeTheFilesStopsTheRunBeforeTheRomIsRead) {
    const Workspace work(Game());
    for (const char* rom : {"game.z64", "absent.z64"}) {
        SCOPED_TRACE(rom);
        // The working directory is the unwritable one, so the ROM is passed by an absolute path
        // into the workspace.
        const RunResult run = RunProgram(kFixtureExe, {(work.dir / rom).string()}, kUnwritableDirectory);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.output, "ERROR: File_Open: Couldn't create ./MURKEN.WAD\n");
        // Only the prefix is checked; the reason the system gives is left open.
        EXPECT_TRUE(run.errors.starts_with("murken-convert: .: ")) << run.errors;
    }
}

TEST(Options, QuietLeavesTheSuccessLinesAndTheErrors) {
    const Bytes game = Game();
    const Outputs reference = Reference(game);
    const Workspace work(game);
    // "-q" after the operand is still read as an option.
    const RunResult run = work.Run({"game.z64", "-q"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, "Sucessfully created ./MURKEN.WAD\nSucessfully created ./ROVAROD.SF2\n");
    ExpectOutputsIn(work, ".", reference);

    // The same workspace is reused; quiet hides neither the error on standard output nor the
    // system's refusal on standard error.
    const RunResult failed = work.Run({"--quiet", "absent.z64"});
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_EQ(failed.output, "ERROR: Couldn't read file absent.z64\n");
    ExpectRefusal(failed, "absent.z64", "No such file or directory");

    // Only the first 4096 bytes of the 8388608-byte image are kept, and the expected second line
    // reports both sizes.
    work.dir.WriteFile("trimmed.z64", Bytes(game.begin(), game.begin() + 4096));
    const RunResult refused = work.Run({"--quiet", "trimmed.z64"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.output,
              "ERROR: Rom checksum verification failed. Rom is either broken or corrupted\n"
              "  this game, but trimmed: 4096 bytes where its dumps have 8388608 (8 MiB); make a whole dump\n");
}

// The parallel conversion makes the same files and messages as one thread.
TEST(Options, TheNumberOfJobsChangesNeitherFilesNorMessages) {
    const Bytes game = Game();
    const Outputs reference = Reference(game);
    // Job counts of 1, 2 and 3, covering the separate, attached, space-separated long and "="
    // forms.
    const std::vector<std::string> forms[] = {
        {"-j", "1", "game.z64"},
        {"-j2", "game.z64"},
        {"game.z64", "--jobs", "3"},
        {"--jobs=2", "game.z64"},
    };
    for (const std::vector<std::string>& arguments : forms) {
        SCOPED_TRACE(arguments.front());
        const Workspace work(game);
        const RunResult run = work.Run(arguments);
        EXPECT_EQ(run.exitStatus, 0);
        // The console must match the reference exactly, so message order does not depend on the
        // number of threads.
        EXPECT_EQ(run.output, reference.console);
        ExpectOutputsIn(work, ".", reference);
    }
}

TEST(Options, ADoubleDashEndsTheOptionsSoThatARomNameMayBeginWithADash) {
    const Bytes game = Game();
    const Outputs reference = Reference(game);
    const Workspace work(game);
    // Only "-game.z64" exists now; without the "--" this operand is rejected as "unknown option
    // '-g'", as in the earlier case.
    fs::rename(work.dir / "game.z64", work.dir / "-game.z64");
    const RunResult run = work.Run({"-q", "--", "-game.z64"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    // Outputs byte for byte equal to the reference, so the ROM's file name does not change what is
    // written.
    ExpectOutputsIn(work, ".", reference);
}

}  // namespace
