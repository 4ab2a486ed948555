// The first stage of a conversion, seen from outside: the fixture executable
// run on synthetic images.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/byte_orders.h"
#include "support/game_builder.h"
#include "support/run_converter.h"
#include "support/wad_reader.h"

namespace {

// An image holding just what a conversion needs.
Bytes ConvertibleImage(fixture::Identity identity = fixture::kIdentities[0]) {
    return fixture::MinimalGame(identity).Build().image;
}

struct Conversion {
    ScratchDir dir;
    RunResult run;
};

void ExpectOneErrorLine(const RunResult& run, const std::string& message) {
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "ERROR: " + message + "\n");
}

RunResult ConvertIn(const ScratchDir& dir, const Bytes& image, const std::string& name) {
    dir.WriteFile(name, image);
    return RunProgram(kFixtureExe, {name}, dir.path());
}

TEST(CommandLine, WithoutAnArgumentPrintsTheUsageLineAndSucceeds) {
    ScratchDir dir;
    for (const std::string& exe : {kFixtureExe, kProductExe}) {
        const RunResult run = RunProgram(exe, {}, dir.path());
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.output, "Provide the location of the Murken Rom as a command line parameter.\n");
        EXPECT_EQ(run.errors, "");
    }
}

// The name plays no part: any file whose bytes are a supported dump
// converts, in any of the three byte orders, to the same files.
TEST(CommandLine, TheContentDecidesNotTheName) {
    const Bytes image = ConvertibleImage();
    ScratchDir reference;
    reference.WriteFile("game.z64", image);
    ASSERT_EQ(RunProgram(kFixtureExe, {"-q", "game.z64"}, reference.path()).exitStatus, 0);
    const Bytes iwad = reference.ReadFile("MURKEN.WAD");
    const Bytes soundFont = reference.ReadFile("ROVAROD.SF2");
    for (const StoredOrder order : {StoredOrder::Cartridge, StoredOrder::Swapped16, StoredOrder::Reversed32}) {
        for (const char* name : {"GAME.Z64", "Game.N64", "game.v64", "game.bin", "game.rom", "game", "rom.v64.n64"}) {
            SCOPED_TRACE(OrderName(order) + " " + name);
            ScratchDir dir;
            dir.WriteFile(name, StoreInOrder(image, order));
            const RunResult run = RunProgram(kFixtureExe, {"-q", name}, dir.path());
            ASSERT_EQ(run.exitStatus, 0) << run.output;
            EXPECT_TRUE(dir.ReadFile("MURKEN.WAD") == iwad);
            EXPECT_TRUE(dir.ReadFile("ROVAROD.SF2") == soundFont);
        }
    }
}

// The refusals of the identification are followed by a second line, which
// the dump checker's tests examine. A file the system refuses is named on
// standard error, with the system's reason.
TEST(CommandLine, RomFailuresEndWithOneErrorLine) {
    ScratchDir dir;
    const RunResult missing = RunProgram(kFixtureExe, {"missing.z64"}, dir.path());
    ExpectOneErrorLine(missing, "Couldn't read file missing.z64");
    EXPECT_TRUE(missing.errors.starts_with("murken-convert: missing.z64: ")) << missing.errors;
    std::filesystem::create_directory(dir / "folder.z64");
    const RunResult folder = RunProgram(kFixtureExe, {"folder.z64"}, dir.path());
    ExpectOneErrorLine(folder, "Couldn't read file folder.z64");
    EXPECT_TRUE(folder.errors.starts_with("murken-convert: folder.z64: ")) << folder.errors;
    ExpectOneErrorLine(ConvertIn(dir, {}, "empty.z64"), "Rom_Open: Rom file length <= 0");
    EXPECT_FALSE(dir.Exists("MURKEN.WAD"));
}

// What the system refuses an ordinary user, named with the system's reason
// before the error line: a ROM it may not read, a Content file that replaces
// a built-in one but may not be read (met in its turn), an output directory
// it may not write (met before anything is read).
TEST(CommandLine, EachRefusedFileIsNamedWithTheSystemsReason) {
    if (kOnWindows) {
        GTEST_SKIP() << "Windows has no ordinary user that the tests could run the converter as";
    }
    struct Case {
        std::string what;
        std::string directory;  // where it runs
        std::vector<std::string> arguments;
        std::string refused;  // the path named on standard error
        std::string error;
    };
    const Case cases[] = {
        {"an unreadable ROM", ".", {"-o", "out", "locked.z64"}, "locked.z64", "Couldn't read file locked.z64"},
        {"an unreadable Content file", ".", {"-o", "out", "game.z64"}, "Content/CURSOR.PNG",
         "Couldn't read file Content/CURSOR.PNG"},
        {"the current directory", "shut", {"../game.z64"}, ".", "File_Open: Couldn't create ./MURKEN.WAD"},
        {"a folder named with -o", ".", {"-o", "shut", "game.z64"}, "shut",
         "File_Open: Couldn't create shut/MURKEN.WAD"},
    };
    namespace fs = std::filesystem;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.WriteFile("game.z64", ConvertibleImage());
        dir.WriteFile("locked.z64", ConvertibleImage());
        dir.WriteFile("Content/CURSOR.PNG", {1, 2, 3});
        fs::permissions(dir / "locked.z64", fs::perms::none);
        fs::permissions(dir / "Content" / "CURSOR.PNG", fs::perms::none);
        fs::create_directory(dir / "shut");
        fs::permissions(dir / "shut", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        fs::create_directory(dir / "out");
        fs::permissions(dir / "out", fs::perms::all);
        const RunResult run = RunProgramUnprivileged(kFixtureExe, c.arguments, dir / c.directory);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.Lines().back(), "ERROR: " + c.error);
        EXPECT_EQ(run.errors, "murken-convert: " + c.refused + ": Permission denied\n");
        EXPECT_FALSE(dir.Exists("out/MURKEN.WAD"));
    }
}

// The executable needs nothing beside itself: copied alone into an empty
// folder and run from another, it converts to the same files as with the
// Content folder in the current directory, whose files are the ones built
// in. A Content file found along the search path replaces its built-in copy
// alone.
TEST(CommandLine, TheContentFilesAreBuiltInAndAFileOnTheDiskReplacesOne) {
    const Bytes image = ConvertibleImage();
    ScratchDir withContent;
    withContent.InstallContent();
    withContent.WriteFile("game.z64", image);
    ASSERT_EQ(RunProgram(kFixtureExe, {"-q", "game.z64"}, withContent.path()).exitStatus, 0);
    const WadFile reference = ReadWad(withContent.ReadFile("MURKEN.WAD"));

    ScratchDir alone;
    const std::filesystem::path executable = alone / std::filesystem::path(kFixtureExe).filename().string();
    std::filesystem::copy_file(kFixtureExe, executable);
    ScratchDir work;
    work.WriteFile("game.z64", image);
    const RunResult run = RunProgram(executable.string(), {"-q", "game.z64"}, work.path());
    ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_TRUE(work.ReadFile("MURKEN.WAD") == withContent.ReadFile("MURKEN.WAD"));
    EXPECT_TRUE(work.ReadFile("ROVAROD.SF2") == withContent.ReadFile("ROVAROD.SF2"));

    // Beside the executable, as an unpacked build may hold one.
    const Bytes cursor = {'m', 'o', 'd', 'd', 'e', 'd'};
    alone.WriteFile("Content/CURSOR.PNG", cursor);
    ASSERT_EQ(RunProgram(executable.string(), {"-q", "game.z64"}, work.path()).exitStatus, 0);
    const WadFile modded = ReadWad(work.ReadFile("MURKEN.WAD"));
    ASSERT_EQ(modded.Names(), reference.Names());
    for (size_t i = 0; i < modded.lumps.size(); ++i) {
        const std::string& name = modded.lumps[i].name;
        if (name == "CURSOR") {
            EXPECT_EQ(modded.lumps[i].data, cursor);
        } else if (name != "CHECKSUM") {
            EXPECT_TRUE(modded.lumps[i].data == reference.lumps[i].data) << name;
        }
    }
}

}  // namespace
