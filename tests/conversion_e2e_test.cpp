// Whole conversions of fixture images by the fixture executable, checked
// through an independent reader of the IWAD it writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/game_builder.h"
#include "support/gfx_builder.h"
#include "support/map_builder.h"
#include "support/run_converter.h"
#include "support/structured_game.h"
#include "support/wad_reader.h"

namespace {

using fixture::GameContent;

const char* const kContentPictures[] = {"FANCRED", "CRSHAIRS", "BUTTONS", "CONFONT", "CURSOR"};
const char* const kContentFiles[] = {"PALPLAY3.ACT", "FANCRED.PNG", "CRSHAIRS.PNG", "BUTTONS.PNG", "CONFONT.PNG",
                                     "CURSOR.PNG",   "MAPINFO.TXT", "ANIMDEFS.TXT", "SKYDEFS.TXT"};

std::vector<std::string> MapNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= 33; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "MAP%02d", i);
        names.push_back(name);
    }
    return names;
}

// The fixed lump order: each inner vector is a run that must appear exactly
// so, one after another; between two runs stands a stretch that a conversion
// stage fills (sprites, palettes, textures, graphics and HUD sprites, music).
std::vector<std::vector<std::string>> FixedRuns() {
    std::vector<std::string> tail = {"DS_END"};
    for (const std::string& map : MapNames()) {
        tail.push_back(map);
    }
    tail.insert(tail.end(), {"MAPINFO", "ANIMDEFS", "SKYDEFS", "CHECKSUM", "ENDOFWAD"});
    std::vector<std::string> graphicsEnd(std::begin(kContentPictures), std::end(kContentPictures));
    graphicsEnd.insert(graphicsEnd.end(), {"G_END", "DS_START"});
    return {{"S_START"}, {"S_END"}, {"PALPLAY3", "T_START"}, {"T_END", "G_START"}, graphicsEnd, tail};
}

void ExpectFixedOrder(const std::vector<std::string>& names) {
    size_t at = 0;
    bool first = true;
    for (const auto& run : FixedRuns()) {
        const auto found = std::search(names.begin() + static_cast<std::ptrdiff_t>(at), names.end(), run.begin(),
                                       run.end());
        ASSERT_NE(found, names.end()) << "missing run starting " << run.front();
        if (first) {
            EXPECT_EQ(found, names.begin());
        }
        first = false;
        at = static_cast<size_t>(found - names.begin()) + run.size();
    }
    EXPECT_EQ(at, names.size());
}

std::string Md5sumOf(const ScratchDir& dir, const Bytes& stream) {
    dir.WriteFile("stream.bin", stream);
    return ::Md5sumOf(dir, "stream.bin");
}

Bytes ChecksumStream(const WadFile& wad) {
    Bytes stream;
    const size_t end = wad.IndexOf("CHECKSUM");
    for (size_t i = 0; i < end; ++i) {
        PutText(stream, wad.lumps[i].name);
        stream.push_back(0);
        PutBe32(stream, static_cast<uint32_t>(i));
        PutBe32(stream, static_cast<uint32_t>(wad.lumps[i].data.size()));
    }
    return stream;
}

struct ConvertedGame {
    ScratchDir dir;
    RunResult run;
    Bytes file;
    WadFile wad;
};

void Convert(ConvertedGame& out, const GameContent& game) {
    out.dir.InstallContent();
    out.dir.WriteFile("game.z64", game.Build().image);
    out.run = RunProgram(kFixtureExe, {"game.z64"}, out.dir.path());
    ASSERT_EQ(out.run.exitStatus, 0) << out.run.output;
    out.file = out.dir.ReadFile("MURKEN.WAD");
    out.wad = ReadWad(out.file);
}

// Many records referring to the first lumps after T_START: compresses well.
MapContents LargeMapContents() {
    MapContents contents;
    for (int i = 0; i < 300; ++i) {
        contents.sides.push_back({static_cast<int16_t>(i % 3 - 1), static_cast<int16_t>(i % 2), 0});
    }
    contents.sectors.assign(40, {1, 0});
    return contents;
}

// A game whose MAP01 (stored plain) and MAP02 (stored with the adaptive
// Huffman scheme) refer to the lumps that follow T_START.
GameContent GameWithReferences(fixture::Identity identity, MapContents& contents, BuiltMap& map, const BuiltMap& largeMap) {
    GameContent game = fixture::MinimalGame(identity);
    contents.sides = {{-1, 0, 1}, {2, 3, 4}};
    contents.sectors = {{0, 5}};
    contents.trailingBytes = 8;
    map = BuildMap(contents);
    game.maps[0].plain = map.lump;
    game.maps[1] = {"MAP02", largeMap.lump, fixture::Packing::Huffman};
    return game;
}

TEST(Conversion, WritesEveryLumpInItsFixedOrderWithTheChecksumOfTheLumpList) {
    for (const fixture::Identity identity : fixture::kIdentities) {
        SCOPED_TRACE(fixture::IdentityName(identity));
        MapContents contents;
        BuiltMap map;
        const MapContents largeContents = LargeMapContents();
        const BuiltMap largeMap = BuildMap(largeContents);
        const GameContent game = GameWithReferences(identity, contents, map, largeMap);
        ConvertedGame converted;
        Convert(converted, game);
        const WadFile& wad = converted.wad;
        ExpectFixedOrder(wad.Names());

        EXPECT_EQ(ToHex(wad.Lump("CHECKSUM").data), Md5sumOf(converted.dir, ChecksumStream(wad)));
        EXPECT_TRUE(wad.Lump("ENDOFWAD").data.empty());
        for (const char* file : kContentFiles) {
            std::string lump = file;
            lump.resize(lump.find('.'));
            EXPECT_EQ(wad.Lump(lump).data, converted.dir.ReadFile(std::string("Content/") + file)) << file;
        }

        // The maps: each reference replaced by the hash of the name of
        // embedded entry T_START + 1 + number; MAP02 was stored compressed.
        const std::vector<std::string> embedded = game.LumpNames();
        const size_t textureStart = static_cast<size_t>(
            std::find(embedded.begin(), embedded.end(), "T_START") - embedded.begin());
        const auto hashOfTexture = [&](int number) {
            return ReferenceTextureHash(embedded.at(textureStart + 1 + static_cast<size_t>(number)));
        };
        EXPECT_EQ(ToHex(wad.Lump("MAP01").data), ToHex(ExpectedConvertedMap(map, contents, hashOfTexture)));
        EXPECT_EQ(ToHex(wad.Lump("MAP02").data), ToHex(ExpectedConvertedMap(largeMap, largeContents, hashOfTexture)));
        for (const std::string& name : MapNames()) {
            if (name != "MAP01" && name != "MAP02") {
                EXPECT_EQ(wad.Lump(name).data, fixture::EmptyMap()) << name;
            }
        }
    }
}

TEST(Conversion, PrintsAProgressLineForEveryMapAndLumpThenTheSuccessLine) {
    ConvertedGame converted;
    Convert(converted, fixture::MinimalGame());
    const std::vector<std::string> lines = converted.run.Lines();

    std::vector<std::string> mapLines;
    std::vector<std::string> lumpLines;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with("Decompressing MAP") || lines[i].starts_with("Adding Lump: ")) {
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(lines[i + 1], "") << lines[i];
            (lines[i].starts_with("Adding") ? lumpLines : mapLines).push_back(lines[i]);
        }
    }
    std::vector<std::string> expectedMapLines;
    for (const std::string& name : MapNames()) {
        expectedMapLines.push_back("Decompressing " + name + "...");
    }
    EXPECT_EQ(mapLines, expectedMapLines);
    std::vector<std::string> expectedLumpLines;
    for (const std::string& name : converted.wad.Names()) {
        expectedLumpLines.push_back("Adding Lump: " + name + "...");
    }
    EXPECT_EQ(lumpLines, expectedLumpLines);
    const auto writing = std::find(lines.begin(), lines.end(), "Writing IWAD File...");
    ASSERT_NE(writing, lines.end());
    EXPECT_EQ(*(writing + 1), "");
    EXPECT_EQ(*(writing + 2), "Sucessfully created ./MURKEN.WAD");

    EXPECT_TRUE(IsLeftReadOnly(converted.dir / "MURKEN.WAD"));
}

TEST(Conversion, AFailedRunLeavesTheEarlierFileAndASuccessfulOneReplacesIt) {
    ScratchDir dir;
    dir.InstallContent();
    const Bytes image = fixture::MinimalGame().Build().image;
    dir.WriteFile("game.z64", image);
    const Bytes earlier = {'o', 'l', 'd'};
    dir.WriteFile("MURKEN.WAD", earlier);
    MakeReadOnly(dir / "MURKEN.WAD");

    // A directory where the file should be: the first try opens it and cannot
    // read it, so the run fails here even where an installed converter's
    // Content files would be found for a missing one.
    std::filesystem::remove(dir / "Content/CURSOR.PNG");
    std::filesystem::create_directory(dir / "Content/CURSOR.PNG");
    const RunResult failed = RunProgram(kFixtureExe, {"game.z64"}, dir.path());
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_EQ(failed.Lines().back(), "ERROR: Couldn't read file Content/CURSOR.PNG");
    EXPECT_EQ(dir.ReadFile("MURKEN.WAD"), earlier);

    std::filesystem::remove(dir / "Content/CURSOR.PNG");
    std::filesystem::copy(std::filesystem::path(MURKEN_CONTENT_DIR) / "CURSOR.PNG", dir / "Content/CURSOR.PNG");
    const RunResult first = RunProgram(kFixtureExe, {"game.z64"}, dir.path());
    ASSERT_EQ(first.exitStatus, 0) << first.output;
    const Bytes firstFile = dir.ReadFile("MURKEN.WAD");
    EXPECT_NO_THROW(ReadWad(firstFile));
    const RunResult second = RunProgram(kFixtureExe, {"game.z64"}, dir.path());
    ASSERT_EQ(second.exitStatus, 0) << second.output;
    EXPECT_EQ(dir.ReadFile("MURKEN.WAD"), firstFile) << "two runs over the same image differ";

    // Only the image, the Content files and the outputs: no temporary files.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "game.z64" || name == "Content" || name == "MURKEN.WAD" || name == "ROVAROD.SF2")
            << name;
    }
}

// Failures that only the assembly of the output meets (a sprite whose
// palette cannot be chosen, a Content file that cannot be read) come in the
// turn a run on one thread meets them: after every stage's messages and the
// lumps before theirs, and only when no earlier stage failed. The expected
// text is cut from a good conversion's, whatever the number of threads.
TEST(Conversion, AFailureMetAtAssemblyComesInItsTurnAfterTheMessagesOfOneThread) {
    const fixture::StoredPalette palette = fixture::PatternPalette(256, 7);
    const fixture::Picture picture = fixture::PatternPicture(8, 4, 256, 7);
    // An 8-bit sprite of a name no palette lump serves: with a palette of its
    // own it converts, without one its palette cannot be chosen.
    auto gameWith = [&](bool spriteHasPalette, bool map05Damaged) {
        GameContent game = fixture::StructuredGame(fixture::SmallScale());
        const Bytes sprite =
            fixture::SpriteLump({picture, true, 0, 0, 0, spriteHasPalette ? palette : fixture::StoredPalette{}});
        game.sprites.insert(game.sprites.begin() + 3, {"BAREA0", sprite, fixture::Packing::Plain});
        if (map05Damaged) {
            Bytes map = fixture::EmptyMap();
            map[4] = 200;  // the map's directory past the lump's end
            game.maps[4] = {"MAP05", map, fixture::Packing::Huffman};
        }
        return game.Build().image;
    };
    ScratchDir good;
    good.InstallContent();
    good.WriteFile("game.z64", gameWith(true, false));
    const RunResult reference = RunProgram(kFixtureExe, {"--jobs", "1", "game.z64"}, good.path());
    ASSERT_EQ(reference.exitStatus, 0) << reference.output;
    // The good run's text up to `line` (its blank line included when
    // `through`), then the error.
    auto expected = [&](const std::string& line, bool through, const std::string& error) {
        const size_t at = reference.output.find("\n" + line + "\n\n");
        EXPECT_NE(at, std::string::npos) << line;
        return reference.output.substr(0, at + 1 + (through ? line.size() + 2 : 0)) + "ERROR: " + error + "\n";
    };
    const std::string spriteError = "Gfx_AddSprite: palette of BAREA0 outside the lump";
    const std::string contentError = "Couldn't read file Content/SKYDEFS.TXT";
    const std::string mapError = "Map_ConvertMap: MAP05 directory lies outside the map lump";
    struct Case {
        std::string what;
        bool spriteHasPalette;
        bool map05Damaged;
        bool skydefsUnreadable;
        std::string console;
        bool reasonOnStandardError;  // the Content file's failure is the one reported
    };
    const Case cases[] = {
        {"a sprite without a palette", false, false, false, expected("Adding Lump: BAREA0...", false, spriteError),
         false},
        {"the last Content file unreadable", true, false, true,
         expected("Adding Lump: SKYDEFS...", false, contentError), true},
        {"both", false, false, true, expected("Adding Lump: BAREA0...", false, spriteError), false},
        // A map converts before its line: MAP05 fails after MAP04's.
        {"both, and a damaged map", false, true, true, expected("Decompressing MAP04...", true, mapError), false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.InstallContent();
        // A folder where the file should be: found, but it cannot be read.
        if (c.skydefsUnreadable) {
            std::filesystem::remove(dir / "Content" / "SKYDEFS.TXT");
            std::filesystem::create_directory(dir / "Content" / "SKYDEFS.TXT");
        }
        dir.WriteFile("game.z64", gameWith(c.spriteHasPalette, c.map05Damaged));
        for (const char* jobs : {"1", "2", "8"}) {
            SCOPED_TRACE(c.what + ", " + jobs + " jobs");
            const RunResult run = RunProgram(kFixtureExe, {"--jobs", jobs, "game.z64"}, dir.path());
            EXPECT_EQ(run.exitStatus, 1);
            EXPECT_EQ(run.output, c.console);
            EXPECT_EQ(run.errors.starts_with("murken-convert: Content/SKYDEFS.TXT: "), c.reasonOnStandardError)
                << run.errors;
            EXPECT_FALSE(dir.Exists("MURKEN.WAD"));
            EXPECT_FALSE(dir.Exists("ROVAROD.SF2"));
        }
    }
}

}  // namespace
