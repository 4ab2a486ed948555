// Graphic screens and skies: the graphics stage and its output run
// in-process, every PNG checked with an independent reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "support/game_builder.h"
#include "support/gfx_stages.h"
#include "support/in_process.h"

namespace {

using fixture::GameContent;
using fixture::GameLump;
using fixture::Packing;
using fixture::Picture;

// The minimal game with the lump `name` among the images replaced (or, when
// `lump` is null, removed).
GameContent GameWithImage(const std::string& name, const Bytes* lump, Packing packing = Packing::Plain,
                          fixture::Identity identity = fixture::kIdentities[0]) {
    // `name` must be one of the minimal game's images, because the result of find_if is used
    // without a check.
    GameContent game = fixture::MinimalGame(identity);
    const auto found = std::find_if(game.images.begin(), game.images.end(),
                                    [&](const GameLump& entry) { return entry.name == name; });
    if (lump == nullptr) {
        game.images.erase(found);
    } else {
        *found = {name, *lump, packing};
    }
    return game;
}

// Graphics expected without a tRNS chunk, so index zero stays opaque in them.
bool OpaqueBackdrop(const std::string& name) {
    return name == "FIRE" || name == "EVIL" || name == "CLOUD" || name == "FINAL";
}

TEST(GraphicScreens, PicturesComeBackPaddedToMultiplesOfFour) {
    struct Case {
        int width;
        int height;
        int writtenWidth;
        int writtenHeight;
        Packing packing;
    };
    // Each side is rounded up to a multiple of four: 318x5 becomes 320x8, 3x3 and 1x1 become 4x4,
    // 4x4 stays as it is, and the LZ case 64x9 becomes 64x12.
    const Case cases[] = {
        {318, 5, 320, 8, Packing::Plain}, {3, 3, 4, 4, Packing::Plain}, {4, 4, 4, 4, Packing::Plain},
        {1, 1, 4, 4, Packing::Plain},     {64, 9, 64, 12, Packing::Lz},
    };
    const fixture::StoredPalette palette = fixture::PatternPalette(256, 8);
    for (const Case& c : cases) {
        // The LZ case draws from only 3 distinct indices; the plain ones use all 256.
        const Picture picture = fixture::PatternPicture(c.width, c.height, c.packing == Packing::Lz ? 3 : 256, 2);
        const Bytes lump = fixture::GraphicLump(picture, palette);
        // The whole image stage runs in-process on the built cartridge, with TITLE replaced by the
        // lump under test.
        const std::vector<ImageLump> lumps = ConvertImages(GameWithImage("TITLE", &lump, c.packing).Build().image);
        const DecodedPng png = ReadPng(LumpData(lumps, "TITLE"));
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(png.bitDepth, 8);
        EXPECT_TRUE(SamePicture(png, fixture::Padded(picture, c.writtenWidth, c.writtenHeight)));
        EXPECT_TRUE(PaletteStartsWith(png, fixture::ExpectedColours(palette), 256));
        // Entry 0 is black: the padding shows through.
        EXPECT_EQ(png.ChunkTypes(), (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
    }
}

// Covers two cases: FIRE as the minimal game has it, and a FIRE lump holding its own palette. Both
// must decode with the grey ramp and no tRNS.
TEST(GraphicScreens, FireGetsAGreyRampWhateverItsLumpHolds) {
    const Picture picture = fixture::PatternPicture(5, 3, 256, 4);
    const Bytes withPalette = fixture::GraphicLump(picture, fixture::PatternPalette(256, 5, false));
    const std::vector<fixture::Rgb> ramp = fixture::FireRampColours();
    // A null pointer keeps the minimal game as it is.
    for (const Bytes* lump : {static_cast<const Bytes*>(nullptr), &withPalette}) {
        const GameContent game = lump == nullptr ? fixture::MinimalGame() : GameWithImage("FIRE", lump);
        const DecodedPng png = ReadPng(LumpData(ConvertImages(game.Build().image), "FIRE"));
        EXPECT_TRUE(PaletteStartsWith(png, ramp, 256));
        // The picture still comes from the lump, padded to 8x4; only the palette is overridden.
        EXPECT_TRUE(SamePicture(png, fixture::Padded(lump ? picture : fixture::MinimalGraphicPicture("FIRE"), 8, 4)));
        EXPECT_FALSE(png.Chunk("tRNS"));
    }
}

TEST(GraphicScreens, CloudIsSixtyFourSquareWithItsOddRowsPutBack) {
    // The pattern's rows are all different, so a row whose halves were left
    // exchanged (or exchanged in an even row) shows.
    const DecodedPng png = ReadPng(LumpData(ConvertImages(fixture::MinimalGame().Build().image), "CLOUD"));
    EXPECT_TRUE(SamePicture(png, fixture::MinimalGraphicPicture("CLOUD")));
    EXPECT_TRUE(PaletteStartsWith(png, fixture::ExpectedColours(fixture::MinimalPalette("CLOUD", 256)), 256));
    EXPECT_FALSE(png.Chunk("tRNS"));
}

// Each identity must get exactly the accepted rows, in table order, starting at SYMBOLS, with one
// progress line per row.
TEST(GraphicScreens, TheRegionChoosesTheRowsWrittenInTableOrder) {
    for (const fixture::Identity identity : fixture::kIdentities) {
        SCOPED_TRACE(fixture::IdentityName(identity));
        std::string output;
        const std::vector<ImageLump> lumps = ConvertImages(fixture::MinimalGame(identity).Build().image, &output);
        std::vector<std::string> expected;
        for (const fixture::RegionRow& row : fixture::GraphicRows()) {
            if (fixture::RegionAccepts(row.filter, identity)) {
                expected.push_back(row.name);
            }
        }
        const std::vector<std::string> names = LumpNames(lumps);
        const auto first = std::find(names.begin(), names.end(), "SYMBOLS");
        ASSERT_NE(first, names.end());
        EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(expected.size())), expected);
        size_t progressLines = 0;
        // The search restarts one character past each match, so every occurrence is counted once.
        for (size_t at = output.find("Converting GFX...\n\n"); at != std::string::npos;
             at = output.find("Converting GFX...\n\n", at + 1)) {
            ++progressLines;
        }
        EXPECT_EQ(progressLines, expected.size());
        for (const std::string& name : expected) {
            const DecodedPng png = ReadPng(LumpData(lumps, name));
            // CLOUD and FIRE have their own pictures and palettes, which the two tests above
            // check.
            if (name != "CLOUD" && name != "FIRE") {
                EXPECT_TRUE(SamePicture(png, fixture::Padded(fixture::MinimalGraphicPicture(name), 8, 4))) << name;
                EXPECT_TRUE(PaletteStartsWith(png, fixture::ExpectedColours(fixture::MinimalPalette(name, 256)), 256))
                    << name;
            }
            // Every graphic except the four backdrops carries a tRNS chunk.
            EXPECT_EQ(png.Chunk("tRNS").has_value(), !OpaqueBackdrop(name)) << name;
        }
    }
}

TEST(GraphicScreens, RefuseLumpsThatDoNotHoldWhatTheirHeadersAskFor) {
    const Bytes title = fixture::GraphicLump(fixture::PatternPicture(5, 3, 256, 1), fixture::PatternPalette(256, 1));
    const Bytes cloud =
        fixture::CloudLump(fixture::PatternPicture(64, 64, 256, 1), fixture::PatternPalette(256, 1));
    Bytes tall = title;
    // Sets the 16-bit big-endian field at byte 6 to 200. The 3 stored rows then cannot cover the
    // pixels the header asks for.
    fixture::SetBe16(tall, 6, 200);
    struct Case {
        std::string name;
        Bytes lump;
        std::string message;
    };
    // A 7-byte lump cannot hold the header. Dropping the last byte leaves the palette one byte
    // short. The shortened CLOUD lump stops inside its pixels.
    const Case cases[] = {
        {"TITLE", Bytes(7, 0), "Gfx_ConvertGraphics: header of TITLE outside the lump"},
        {"TITLE", tall, "Gfx_ConvertGraphics: pixels of TITLE outside the lump"},
        {"TITLE", Bytes(title.begin(), title.end() - 1), "Gfx_ConvertGraphics: palette of TITLE outside the lump"},
        {"CLOUD", Bytes(cloud.begin(), cloud.begin() + 4103), "Gfx_ConvertCloud: pixels of CLOUD outside the lump"},
        {"CLOUD", Bytes(cloud.begin(), cloud.end() - 1), "Gfx_ConvertCloud: palette of CLOUD outside the lump"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FatalMessageOf([&] { ConvertImages(GameWithImage(c.name, &c.lump).Build().image); }), c.message);
    }
    // Removing a required graphic fails the lookup by name instead of producing fewer images.
    EXPECT_EQ(FatalMessageOf([&] { ConvertImages(GameWithImage("QVCRED2", nullptr).Build().image); }),
              "Wad_GetLumpNum: QVCRED2 not found!");
}

}  // namespace
