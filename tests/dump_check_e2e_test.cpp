// The dump checker seen from outside: --identify's report on synthetic
// images of every kind a player may hold, and the same verdict on the line
// after the refusal when such an image is converted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "support/byte_orders.h"
#include "support/game_builder.h"
#include "support/run_converter.h"

namespace {

const std::string kChecksumRefusal = "Rom checksum verification failed. Rom is either broken or corrupted";
const std::string kNotARom = "RIvo_RomOpen: Not a valid n64 rom..";

struct DumpCase {
    std::string file;  // the name it is stored under
    Bytes image;
    std::string byteOrder;  // the report's "Byte order:" line, after the label
    std::string verdict;    // the report's "Verdict:" line, after the label
    std::string error;      // a conversion's "ERROR: " line, after the label; none when it converts
    std::string executable = kFixtureExe;
};

Bytes Game(fixture::Identity identity) {
    return fixture::MinimalGame(identity).Build().image;
}

Bytes Concatenated(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Bytes FirstBytes(const Bytes& image, size_t count) {
    return Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(count));
}

// Nothing but a header naming the title (padded with spaces to its 20
// bytes) and game code; no game data.
Bytes HeaderOnlyImage(std::string title, const std::string& gameCode, size_t size) {
    Bytes image = fixture::FixtureHeader(fixture::kIdentities[0]);
    title.resize(20, ' ');
    std::copy(title.begin(), title.end(), image.begin() + 0x20);
    std::copy(gameCode.begin(), gameCode.end(), image.begin() + 0x3B);
    image.resize(size, 0);
    return image;
}

Bytes WithHeaderBytes(Bytes image, size_t offset, const std::string& bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
    return image;
}

Bytes CopierHeaderBefore(const Bytes& image) {
    return Concatenated(Bytes(512, 0xAA), image);
}

std::vector<DumpCase> DumpCases() {
    const Bytes game = Game(fixture::kIdentities[0]);
    const std::string damaged = "but its header matches no known dump: damaged, modified, or a revision not supported";
    const std::string elsewhere = "this game's data is not where its dumps keep it";
    const std::string supported = "a supported dump: region E, revision 0";
    Bytes notACartridge(fixture::kImageSize, 0);
    notACartridge[0] = 0x12;
    notACartridge[1] = 0x34;
    return {
        {"e0.z64", game, "big-endian", supported, ""},
        {"e1.v64", StoreInOrder(Game(fixture::kIdentities[1]), StoredOrder::Reversed32), "32-bit word-swapped",
         "a supported dump: region E, revision 1", ""},
        {"J0.BIN", StoreInOrder(Game(fixture::kIdentities[2]), StoredOrder::Swapped16), "16-bit byte-swapped",
         "a supported dump: region J, revision 0", ""},
        {"p0", Game(fixture::kIdentities[3]), "big-endian", "a supported dump: region P, revision 0", ""},
        {"zeros.z64", notACartridge, "none (no cartridge image found)",
         "not an N64 cartridge image: it begins with 12 34 00 00, which is 80 37 12 40 in none of the three byte "
         "orders",
         kNotARom},
        {"short.z64", FirstBytes(game, 40), "none (no cartridge image found)",
         "not an N64 cartridge image: 40 bytes, shorter than a cartridge header (64 bytes)", kChecksumRefusal},
        // What the identification proves is converted, and named.
        {"my dump.v64", CopierHeaderBefore(StoreInOrder(game, StoredOrder::Swapped16)),
         "16-bit byte-swapped, after a 512-byte copier header",
         supported + "; the conversion leaves out a 512-byte copier header", ""},
        {"longer.z64", Concatenated(game, {0}), "big-endian",
         supported + "; the conversion uses the first 8388608 bytes of an 8388609-byte over-dump", ""},
        {"over.rom", Concatenated(game, game), "big-endian",
         supported + "; the conversion uses the first 8388608 bytes of a 16777216-byte over-dump", ""},
        {"both.n64", CopierHeaderBefore(Concatenated(game, Bytes(fixture::kImageSize * 3, 0xFF))),
         "big-endian, after a 512-byte copier header",
         supported + "; the conversion leaves out a 512-byte copier header and uses the first 8388608 bytes of the "
                     "33554432-byte over-dump behind it",
         ""},
        // Nothing else is guessed.
        {"other.z64", HeaderOnlyImage("OTHER GAME", "NOG", fixture::kImageSize), "big-endian",
         "another game: its header names \"OTHER GAME          \" (game code NOGE), and " + elsewhere, kChecksumRefusal},
        {"copied other.z64", Concatenated(Bytes(512, 0), HeaderOnlyImage("Other Game", "NOG", fixture::kImageSize)),
         "big-endian, after a 512-byte copier header",
         "another game: its header names \"OTHER GAME          \" (game code NOGE), and " + elsewhere, kChecksumRefusal},
        {"noise.z64", Concatenated(Bytes(512, 0xAA), Bytes(fixture::kImageSize, 0x5C)), "none (no cartridge image found)",
         "not an N64 cartridge image: it begins with aa aa aa aa, which is 80 37 12 40 in none of the three byte "
         "orders",
         kNotARom},
        {"trimmed.z64", FirstBytes(game, fixture::kImageSize / 2), "big-endian",
         "this game, but trimmed: 4194304 bytes where its dumps have 8388608 (8 MiB); make a whole dump",
         kChecksumRefusal},
        {"copied trimmed.z64", CopierHeaderBefore(FirstBytes(game, fixture::kImageSize / 2)),
         "big-endian, after a 512-byte copier header",
         "this game behind a 512-byte copier header, but trimmed: 4194304 bytes where its dumps have 8388608 (8 MiB); "
         "make a whole dump",
         kChecksumRefusal},
        // Cut before the game data: only the header tells the game.
        {"header.z64", FirstBytes(game, 4096), "big-endian",
         "this game, but trimmed: 4096 bytes where its dumps have 8388608 (8 MiB); make a whole dump",
         kChecksumRefusal},
        {"damaged over.z64", Concatenated(WithHeaderBytes(game, 0x10, "\x1c"), game), "big-endian",
         "this game, but an over-dump whose first 8 MiB match no known dump: 16777216 bytes where its dumps have "
         "8388608 (8 MiB); damaged, modified, or a revision not supported",
         kChecksumRefusal},
        {"damaged.z64", WithHeaderBytes(game, 0x10, "\x1c"), "big-endian", "this game, " + damaged, kChecksumRefusal},
        {"copied damaged.z64", CopierHeaderBefore(WithHeaderBytes(game, 0x10, "\x1c")),
         "big-endian, after a 512-byte copier header", "this game behind a 512-byte copier header, " + damaged,
         kChecksumRefusal},
        // Renamed in its header: only the game data tells the game.
        {"renamed.z64", WithHeaderBytes(game, 0x20, "Renamed"), "big-endian", "this game, " + damaged,
         kChecksumRefusal},
        // The product knows no header, only where the game keeps its data.
        {"fixture.z64", game, "big-endian", "this game, " + damaged, kChecksumRefusal, kProductExe},
    };
}

std::string ReportLine(const RunResult& run, const std::string& label) {
    for (const std::string& line : run.Lines()) {
        if (line.starts_with(label)) {
            return line.substr(12);
        }
    }
    return "(no " + label + " line)";
}

size_t FilesIn(const ScratchDir& dir) {
    const std::filesystem::directory_iterator files(dir.path());
    return static_cast<size_t>(std::distance(begin(files), end(files)));
}

TEST(DumpCheck, IdentifyReportsWhatTheDumpIsAndWritesNothing) {
    for (const DumpCase& dump : DumpCases()) {
        SCOPED_TRACE(dump.file);
        ScratchDir dir;
        dir.WriteFile(dump.file, dump.image);
        const RunResult run = RunProgram(dump.executable, {"--identify", dump.file}, dir.path());
        EXPECT_EQ(run.exitStatus, dump.error.empty() ? 0 : 1) << run.output;
        EXPECT_EQ(run.Lines().front(), "File:       " + dump.file);
        EXPECT_EQ(ReportLine(run, "Size:"), std::to_string(dump.image.size()) + " bytes");
        EXPECT_EQ(ReportLine(run, "MD5:"), Md5sumOf(dir, dump.file));
        EXPECT_EQ(ReportLine(run, "Byte order:"), dump.byteOrder);
        EXPECT_EQ(run.Lines().back(), "Verdict:    " + dump.verdict);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(FilesIn(dir), 1u);
    }
}

TEST(DumpCheck, TheReportShowsTheHeaderOfTheCartridgeImageOnly) {
    ScratchDir dir;
    dir.WriteFile("copier.n64", Concatenated(Bytes(512, 0), StoreInOrder(Game({'J', 0}), StoredOrder::Swapped16)));
    dir.WriteFile("zeros.z64", Bytes(fixture::kImageSize, 0));
    const RunResult copier = RunProgram(kFixtureExe, {"--identify", "copier.n64"}, dir.path());
    EXPECT_EQ(copier.Lines().size(), 9u) << copier.output;
    EXPECT_EQ(ReportLine(copier, "Title:"), "\"MURKEN FIXTURE      \"");
    EXPECT_EQ(ReportLine(copier, "Game code:"), "NMKJ");
    EXPECT_EQ(ReportLine(copier, "Region:"), "J");
    EXPECT_EQ(ReportLine(copier, "Revision:"), "0");
    const RunResult zeros = RunProgram(kFixtureExe, {"--identify", "zeros.z64"}, dir.path());
    EXPECT_EQ(zeros.Lines().size(), 5u) << zeros.output;
}

// The verdict and the conversion agree on every file: what the report
// refuses, a conversion refuses with the verdict on the line after its
// error; what it calls supported converts.
TEST(DumpCheck, ARefusedConversionSaysWhatTheDumpIsOnTheLineAfterTheError) {
    for (const DumpCase& dump : DumpCases()) {
        SCOPED_TRACE(dump.file);
        ScratchDir dir;
        dir.WriteFile(dump.file, dump.image);
        const RunResult run = RunProgram(dump.executable, {"-q", dump.file}, dir.path());
        if (dump.error.empty()) {
            EXPECT_EQ(run.exitStatus, 0) << run.output;
            EXPECT_TRUE(dir.Exists("MURKEN.WAD"));
            continue;
        }
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.output, "ERROR: " + dump.error + "\n  " + dump.verdict + "\n");
        EXPECT_FALSE(dir.Exists("MURKEN.WAD"));
    }
}

// A supported dump behind a copier header, at the start of an over-dump, or
// both, converts to the bare dump's files, byte for byte; the first line
// says what was left out, then come the bare dump's messages.
TEST(DumpCheck, WhatTheIdentificationProvesIsConvertedAsTheBareDump) {
    const Bytes game = Game(fixture::kIdentities[2]);
    ScratchDir bare;
    bare.WriteFile("game.z64", game);
    const RunResult reference = RunProgram(kFixtureExe, {"game.z64"}, bare.path());
    ASSERT_EQ(reference.exitStatus, 0) << reference.output;
    const Bytes surplus(fixture::kImageSize, 0xEE);
    const std::tuple<std::string, Bytes, std::string> cases[] = {
        {"header.bin", CopierHeaderBefore(StoreInOrder(game, StoredOrder::Reversed32)),
         "Leaving out a 512-byte copier header"},
        {"over.N64", StoreInOrder(Concatenated(game, surplus), StoredOrder::Swapped16),
         "Using the first 8388608 bytes of a 16777216-byte over-dump"},
        {"both", CopierHeaderBefore(Concatenated(game, surplus)),
         "Leaving out a 512-byte copier header and using the first 8388608 bytes of the 16777216-byte over-dump "
         "behind it"},
    };
    for (const auto& [file, image, line] : cases) {
        SCOPED_TRACE(file);
        ScratchDir dir;
        dir.WriteFile(file, image);
        const RunResult run = RunProgram(kFixtureExe, {file}, dir.path());
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_EQ(run.output, line + "\n" + reference.output);
        EXPECT_TRUE(dir.ReadFile("MURKEN.WAD") == bare.ReadFile("MURKEN.WAD"));
        EXPECT_TRUE(dir.ReadFile("ROVAROD.SF2") == bare.ReadFile("ROVAROD.SF2"));
    }
}

// No report, refusal or help tells a player to type a command: each says
// what to do in words, on every system alike.
TEST(DumpCheck, NothingTheConverterSaysHoldsAShellCommand) {
    std::vector<std::string> said = {RunProgram(kFixtureExe, {"--help"}, ScratchDir().path()).output};
    for (const DumpCase& dump : DumpCases()) {
        ScratchDir dir;
        dir.WriteFile(dump.file, dump.image);
        said.push_back(RunProgram(dump.executable, {"--identify", dump.file}, dir.path()).output);
    }
    for (const std::string& text : said) {
        for (const char* command : {"tail ", "head ", "dd ", " > ", "|", "$("}) {
            EXPECT_EQ(text.find(command), std::string::npos) << command << " in\n" << text;
        }
    }
}

}  // namespace
