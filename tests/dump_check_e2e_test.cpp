// The dump checker seen from outside: --identify's report on synthetic
// images of every kind a player may hold, and the same verdict on the line
// after the refusal when such an image is converted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/byte_orders.h"
#include "support/game_builder.h"
#include "support/run_converter.h"

namespace {

const std::string kRefusal = "ERROR: Rom checksum verification failed. Rom is either broken or corrupted";

struct DumpCase {
    std::string file;  // the name it is stored under
    Bytes image;
    std::string byteOrder;  // the report's "Byte order:" line, after the label
    std::string verdict;    // the report's "Verdict:" line, after the label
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

std::vector<DumpCase> DumpCases() {
    const Bytes game = Game(fixture::kIdentities[0]);
    const std::string damaged = "this game, but its header matches no known dump: damaged, modified, or a revision not supported";
    const std::string elsewhere = "this game's data is not where its dumps keep it";
    Bytes notACartridge(fixture::kImageSize, 0);
    notACartridge[0] = 0x12;
    notACartridge[1] = 0x34;
    return {
        {"e0.z64", game, "big-endian", "a supported dump: region E, revision 0"},
        {"e1.v64", StoreInOrder(Game(fixture::kIdentities[1]), StoredOrder::Reversed32), "32-bit word-swapped",
         "a supported dump: region E, revision 1"},
        {"j0.n64", StoreInOrder(Game(fixture::kIdentities[2]), StoredOrder::Swapped16), "16-bit byte-swapped",
         "a supported dump: region J, revision 0"},
        {"p0.z64", Game(fixture::kIdentities[3]), "big-endian", "a supported dump: region P, revision 0"},
        {"zeros.z64", notACartridge, "none (no cartridge image found)",
         "not an N64 cartridge image: it begins with 12 34 00 00, which is 80 37 12 40 in none of the three byte "
         "orders"},
        {"short.z64", FirstBytes(game, 40), "none (no cartridge image found)",
         "not an N64 cartridge image: 40 bytes, shorter than a cartridge header (64 bytes)"},
        {"my dump.v64", Concatenated(Bytes(512, 0xAA), StoreInOrder(game, StoredOrder::Swapped16)),
         "16-bit byte-swapped, after a 512-byte copier header",
         "this game, with a 512-byte copier header in front: remove it (tail -c +513 'my dump.v64' > "
         "stripped.z64) and try that file"},
        {"other.z64", HeaderOnlyImage("OTHER GAME", "NOG", fixture::kImageSize), "big-endian",
         "another game: its header names \"OTHER GAME          \" (game code NOGE), and " + elsewhere},
        {"copied other.z64", Concatenated(Bytes(512, 0), HeaderOnlyImage("Other Game", "NOG", fixture::kImageSize)),
         "big-endian, after a 512-byte copier header",
         "another game: its header names \"OTHER GAME          \" (game code NOGE), and " + elsewhere},
        {"longer.z64", Concatenated(game, {0}), "big-endian",
         "this game, but an over-dump: 8388609 bytes where its dumps have 8388608 (8 MiB); its first 8 MiB may be "
         "the dump (head -c 8388608 longer.z64 > cut.z64)"},
        {"over.z64", Concatenated(game, game), "big-endian",
         "this game, but an over-dump: 16777216 bytes where its dumps have 8388608 (8 MiB); its first 8 MiB may be "
         "the dump (head -c 8388608 over.z64 > cut.z64)"},
        {"trimmed.z64", FirstBytes(game, fixture::kImageSize / 2), "big-endian",
         "this game, but trimmed: 4194304 bytes where its dumps have 8388608 (8 MiB); make a whole dump"},
        // Cut before the game data: only the header tells the game.
        {"header.z64", FirstBytes(game, 4096), "big-endian",
         "this game, but trimmed: 4096 bytes where its dumps have 8388608 (8 MiB); make a whole dump"},
        {"damaged.z64", WithHeaderBytes(game, 0x10, "\x1c"), "big-endian", damaged},
        // Renamed in its header: only the game data tells the game.
        {"renamed.z64", WithHeaderBytes(game, 0x20, "Renamed"), "big-endian", damaged},
        // The product knows no header, only where the game keeps its data.
        {"fixture.z64", game, "big-endian", damaged, kProductExe},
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
        const bool supported = dump.verdict.starts_with("a supported dump");
        EXPECT_EQ(run.exitStatus, supported ? 0 : 1) << run.output;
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

TEST(DumpCheck, ARefusedConversionSaysWhatTheDumpIsOnTheLineAfterTheError) {
    for (const DumpCase& dump : DumpCases()) {
        if (dump.verdict.starts_with("a supported dump")) {
            continue;
        }
        SCOPED_TRACE(dump.file);
        ScratchDir dir;
        dir.InstallContent();
        dir.WriteFile(dump.file, dump.image);
        const RunResult run = RunProgram(dump.executable, {dump.file}, dir.path());
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.output, kRefusal + "\n  " + dump.verdict + "\n");
        EXPECT_FALSE(dir.Exists("MURKEN.WAD"));
    }
}

}  // namespace
