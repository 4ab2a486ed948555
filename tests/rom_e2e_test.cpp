// The first stage of a conversion, seen from outside: the fixture executable
// run on synthetic images.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/game_builder.h"
#include "support/run_converter.h"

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

// The refusals of the identification are followed by a second line, which
// the dump checker's tests examine.
TEST(CommandLine, RomFailuresEndWithOneErrorLine) {
    ScratchDir dir;
    const Bytes good = ConvertibleImage();

    ExpectOneErrorLine(RunProgram(kFixtureExe, {"missing.z64"}, dir.path()), "Couldn't read file missing.z64");
    ExpectOneErrorLine(ConvertIn(dir, {}, "empty.z64"), "Rom_Open: Rom file length <= 0");
    ExpectOneErrorLine(ConvertIn(dir, good, "game.Z64"), "RIvo_RomOpen: Not a valid n64 rom..");
    ExpectOneErrorLine(ConvertIn(dir, good, "game.bin"), "RIvo_RomOpen: Not a valid n64 rom..");
    EXPECT_FALSE(dir.Exists("MURKEN.WAD"));
}

TEST(CommandLine, AnAcceptedImageWithoutItsIwadIsRefused) {
    ScratchDir dir;
    Bytes image = ConvertibleImage();
    image[fixture::IwadOffset(fixture::kIdentities[0])] = 'P';
    ExpectOneErrorLine(ConvertIn(dir, image, "game.z64"), "Rom_GetIwad: IWAD header not found..");
}

TEST(CommandLine, ABadEmbeddedDirectoryIsRefused) {
    const fixture::BuiltRom rom = fixture::MinimalGame().Build();
    struct Case {
        uint32_t lumpCount;
        uint32_t directoryOffset;
        std::string message;
    };
    const Case cases[] = {
        {4097, rom.directoryOffset, "Wad_FindIwadLocation: Bad lump count 4097"},
        {0xFFFFFFFF, rom.directoryOffset, "Wad_FindIwadLocation: Bad lump count -1"},
        {40, 0x7FFFFFF0, "Wad_FindIwadLocation: Directory lies outside the ROM image"},
        {40, 0x800000 - rom.iwadOffset - 16 * 39, "Wad_FindIwadLocation: Directory lies outside the ROM image"},
        {40, 0 - rom.iwadOffset - 16, "Wad_FindIwadLocation: Directory lies outside the ROM image"},
    };
    for (const Case& c : cases) {
        Bytes image = rom.image;
        for (int i = 0; i < 4; ++i) {
            image[rom.iwadOffset + 4 + i] = static_cast<uint8_t>(c.lumpCount >> (8 * i));
            image[rom.iwadOffset + 8 + i] = static_cast<uint8_t>(c.directoryOffset >> (8 * i));
        }
        ScratchDir dir;
        ExpectOneErrorLine(ConvertIn(dir, image, "game.z64"), c.message);
    }
}

TEST(CommandLine, OutputsGoToTheWorkingDirectory) {
    ScratchDir work;
    work.InstallContent();
    ScratchDir roms;
    roms.WriteFile("game.z64", ConvertibleImage());
    const RunResult run = RunProgram(kFixtureExe, {(roms / "game.z64").string()}, work.path());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(work.Exists("MURKEN.WAD"));
    EXPECT_FALSE(roms.Exists("MURKEN.WAD"));
}

// An unpacked build (the Windows zip, a static Linux tarball) keeps Content
// beside the executable and is run from wherever the user is: the ROM and
// the Content files are looked for there after the path given.
TEST(CommandLine, TheRomAndTheContentFilesAreFoundBesideTheExecutable) {
    ScratchDir unpacked;
    unpacked.InstallContent();
    unpacked.WriteFile("game.z64", ConvertibleImage());
    const std::filesystem::path executable = unpacked / std::filesystem::path(kFixtureExe).filename().string();
    std::filesystem::copy_file(kFixtureExe, executable);
    ScratchDir work;
    const RunResult run = RunProgram(executable.string(), {"-q", "game.z64"}, work.path());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(work.Exists("MURKEN.WAD"));
    EXPECT_FALSE(work.Exists("Content"));
}

}  // namespace
