// Textures: the texture stage and its output run in-process, every PNG
// checked with an independent reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/huffman.h"
#include "gfx/textures.h"
#include "support/game_builder.h"
#include "support/gfx_stages.h"
#include "support/in_process.h"

namespace {

using fixture::GameContent;
using fixture::GameLump;
using fixture::Packing;
using fixture::Picture;
using fixture::StoredPalette;

// The minimal game with these textures between the markers. SLIMEA and SLIMEB
// are looked up for every texture: markers stand in for them unless the
// textures include them.
GameContent GameWithTextures(const std::vector<GameLump>& textures) {
    GameContent game = fixture::MinimalGame();
    game.textures = textures;
    // SLIMEA and SLIMEB each get an empty plain lump among the other lumps only when no texture
    // already has that name, so neither name is added twice.
    for (const char* slime : {"SLIMEA", "SLIMEB"}) {
        if (std::none_of(textures.begin(), textures.end(), [&](const GameLump& t) { return t.name == slime; })) {
            game.others.push_back({slime, {}, Packing::Plain});
        }
    }
    return game;
}

TEST(Textures, PicturesComeBackWithTheirPalette) {
    struct Case {
        int width;
        int height;
        Packing packing;
    };
    // Sides range from 2 to 128 pixels, all powers of two. The last two cases are stored
    // Huffman-packed, so both packings pass through the stage.
    const Case cases[] = {{16, 16, Packing::Plain}, {8, 8, Packing::Plain},  {32, 4, Packing::Plain},
                          {2, 2, Packing::Plain},   {64, 2, Packing::Plain}, {4, 16, Packing::Plain},
                          {128, 8, Packing::Huffman}, {16, 32, Packing::Huffman}};
    std::vector<GameLump> textures;
    std::vector<Picture> pictures;
    const StoredPalette palette = fixture::PatternPalette(16, 3);
    for (const Case& c : cases) {
        pictures.push_back(fixture::PatternPicture(c.width, c.height, 16, static_cast<unsigned>(c.height)));
        // The name comes from the count before the push, giving TEX0, TEX1 and so on in case
        // order. This keeps pictures and textures index-aligned for the checks below.
        textures.push_back({"TEX" + std::to_string(textures.size()), fixture::TextureLump(pictures.back(), {palette}),
                            c.packing});
    }
    // The whole image is built and every image lump is converted; the textures are then found by
    // name.
    const std::vector<ImageLump> lumps = ConvertImages(GameWithTextures(textures).Build().image);
    for (size_t i = 0; i < textures.size(); ++i) {
        const DecodedPng png = ReadPng(LumpData(lumps, textures[i].name));
        SCOPED_TRACE(textures[i].name);
        // Sixteen palette entries need four bits per index, so each PNG is expected at bit depth
        // 4.
        EXPECT_EQ(png.bitDepth, 4);
        EXPECT_TRUE(SamePicture(png, pictures[i]));
        // Only the first 16 palette entries are compared, against the colours the stored palette
        // converts to.
        EXPECT_TRUE(PaletteStartsWith(png, fixture::ExpectedColours(palette), 16));
        // The exact chunk list is compared in order, so any extra, missing or reordered chunk
        // fails.
        EXPECT_EQ(png.ChunkTypes(), (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
    }
    // In directory order, right after the sprites and their palettes.
    const std::vector<std::string> names = LumpNames(lumps);
    // If TEX0 is missing, first is the end and the distance checked below is 0. The assertion then
    // stops the test before the slice is taken.
    const auto first = std::find(names.begin(), names.end(), "TEX0");
    const auto count = static_cast<std::ptrdiff_t>(textures.size());
    ASSERT_GE(names.end() - first, count) << "TEX0 and the textures after it";
    std::vector<std::string> expected;
    for (const GameLump& texture : textures) {
        expected.push_back(texture.name);
    }
    // The textures must appear consecutively and in the order they were added.
    EXPECT_EQ(std::vector<std::string>(first, first + count), expected);
}

// Stored bytes hold the left pixel in the high nibble; rows 1, 3, ... of a
// texture 16 or more pixels wide have the halves of each 8-byte unit
// exchanged, narrower ones are stored without exchange.
TEST(Textures, StoredBytesDecodeAsTheConsoleLaysThemOut) {
    struct Case {
        int width;
        int height;
        const char* stored;
        const char* rows;  // the decoded pixels as hex digits
    };
    const Case cases[] = {
        {8, 2, "12345678 9abcdef0", "12345678 9abcdef0"},
        {16, 2, "01234567 89abcdef 89abcdef 01234567", "0123456789abcdef 0123456789abcdef"},
        {16, 4, "12000000 00000000 00000000 00000012 00000000 00000012 00000000 00000012",
         "1200000000000000 0000001200000000 0000000000000012 0000001200000000"},
    };
    for (const Case& c : cases) {
        Bytes lump;
        // The four big-endian header fields are 0, a palette count of 1, and the base-2 exponents
        // of width and height. countr_zero gives the exponent of a power of two: width 16 gives 4.
        for (const uint32_t field : {0u, 1u, static_cast<uint32_t>(std::countr_zero(static_cast<unsigned>(c.width))),
                                     static_cast<uint32_t>(std::countr_zero(static_cast<unsigned>(c.height)))}) {
            PutBe16(lump, field);
        }
        const Bytes stored = FromHex(c.stored);
        lump.insert(lump.end(), stored.begin(), stored.end());
        // Pixel data is padded with zeros to a multiple of 8 bytes before the palette's 16
        // big-endian entries are appended.
        while (lump.size() % 8 != 0) {
            lump.push_back(0);
        }
        for (const uint16_t entry : fixture::PatternPalette(16, 1)) {
            PutBe16(lump, entry);
        }
        const DecodedPng png =
            ReadPng(LumpData(ConvertImages(GameWithTextures({{"WALL", lump}}).Build().image), "WALL"));
        std::string rows;
        // Rebuilds the indices as hex digits with a space after every width pixels. In the 16x2
        // case row 1 is stored as 89abcdef 01234567 and must read back as 0123456789abcdef. The
        // 8x2 case keeps its second row as stored.
        for (size_t i = 0; i < png.indices.size(); ++i) {
            if (i > 0 && i % static_cast<size_t>(c.width) == 0) {
                rows += ' ';
            }
            rows += "0123456789abcdef"[png.indices[i]];
        }
        EXPECT_EQ(rows, c.rows) << c.stored;
    }
}

TEST(Textures, SlimeTexturesKeepABlackIndexZeroOpaque) {
    const StoredPalette palette = fixture::PatternPalette(16, 7);  // entry 0 black
    const Picture picture = fixture::PatternPicture(16, 4, 16, 1);
    std::vector<GameLump> textures;
    for (const char* name : {"SLIMEA", "SLIMEB", "SLIMEC"}) {
        textures.push_back({name, fixture::TextureLump(picture, {palette})});
    }
    const std::vector<ImageLump> lumps = ConvertImages(GameWithTextures(textures).Build().image);
    std::vector<fixture::Rgb> colours = fixture::ExpectedColours(palette);
    // SLIMEC is not one of the two looked-up names, so it keeps black at index 0 and a tRNS chunk
    // like any other texture.
    EXPECT_TRUE(PaletteStartsWith(ReadPng(LumpData(lumps, "SLIMEC")), colours, 16));
    EXPECT_TRUE(ReadPng(LumpData(lumps, "SLIMEC")).Chunk("tRNS"));
    // For SLIMEA and SLIMEB, index 0 is expected as 1,1,1 instead of black and with no tRNS chunk,
    // while the pixel indices stay unchanged.
    colours[0] = {1, 1, 1};
    for (const char* slime : {"SLIMEA", "SLIMEB"}) {
        const DecodedPng png = ReadPng(LumpData(lumps, slime));
        EXPECT_TRUE(PaletteStartsWith(png, colours, 16)) << slime;
        EXPECT_FALSE(png.Chunk("tRNS")) << slime;
        EXPECT_TRUE(SamePicture(png, picture)) << slime;
    }
}

TEST(Textures, OnlyASinglePaletteCanBeEncoded) {
    const Picture picture = fixture::PatternPicture(8, 8, 16, 1);
    // Zero, two, sixteen and seventeen palettes all end in the same fatal message from PNG
    // creation, while a single palette converts in the other tests.
    for (const size_t count : {0u, 2u, 16u, 17u}) {
        const std::vector<StoredPalette> palettes(count, fixture::PatternPalette(16, 2));
        const Bytes lump = fixture::TextureLump(picture, palettes);
        EXPECT_EQ(FatalMessageOf([&] { ConvertImages(GameWithTextures({{"MULTI", lump}}).Build().image); }),
                  "Png_Create: Failed on setjmp")
            << count;
    }
}

TEST(Textures, PrintOneLinePerTexture) {
    const Bytes lump = fixture::TextureLump(fixture::PatternPicture(8, 8, 16, 1), {fixture::PatternPalette(16, 2)});
    for (const size_t count : {0u, 3u}) {
        // The three lumps share the name WALL, yet each still yields a record and a log line, so
        // duplicate names are not merged.
        LoadedGame game(GameWithTextures(std::vector<GameLump>(count, GameLump{"WALL", lump})).Build().image);
        codec::HuffmanDecoder huffman;
        // The stage runs directly, with its own fresh decoder, instead of through ConvertImages,
        // so its log and records can be inspected.
        const std::vector<gfx::TextureRecord> textures = gfx::ConvertTextures(game.iwad(), huffman, game.log());
        std::string expected;
        for (size_t i = 0; i < count; ++i) {
            // Each texture logs the same line followed by a blank line; with no textures the log
            // stays empty.
            expected += "Converting Textures...\n\n";
        }
        EXPECT_EQ(game.messages(), expected);
        EXPECT_EQ(textures.size(), count);
    }
}

TEST(Textures, RefuseLumpsThatDoNotHoldWhatTheirHeadersAskFor) {
    const Bytes wall = fixture::TextureLump(fixture::PatternPicture(16, 8, 16, 1), {fixture::PatternPalette(16, 2)});
    // Copies the valid 16x8 lump and overwrites one big-endian header field. Offset 2 is the
    // palette count, 4 the width exponent and 6 the height exponent.
    auto with = [&](size_t offset, uint16_t value) {
        Bytes lump = wall;
        fixture::SetBe16(lump, offset, value);
        return lump;
    };
    struct Case {
        std::string what;
        std::vector<GameLump> textures;
        std::string message;
    };
    // A 7-byte lump cannot hold the 8-byte header. Height exponent 5 asks for 32 rows where 8 are
    // stored. Width exponent 16 asks for 65536 pixels, over the 32768 limit. 801 copies exceed the
    // 800-entry table by one.
    std::vector<Case> cases = {
        {"header cut short", {{"WALL", Bytes(7, 0)}}, "Gfx_LoadTexture: header of WALL outside the lump"},
        {"taller than stored", {{"WALL", with(6, 5)}}, "Gfx_LoadTexture: pixels of WALL outside the lump"},
        {"more palettes than stored", {{"WALL", with(2, 3)}}, "Gfx_LoadTexture: palettes of WALL outside the lump"},
        {"largest palette count", {{"WALL", with(2, 0xFFFF)}}, "Gfx_LoadTexture: palettes of WALL outside the lump"},
        {"palette cut short", {{"WALL", Bytes(wall.begin(), wall.end() - 1)}},
         "Gfx_LoadTexture: palettes of WALL outside the lump"},
        {"side of 2^16", {{"WALL", with(4, 16)}}, "Gfx_LoadTexture: WALL is larger than 32768 pixels a side"},
        {"side of 2^65535", {{"WALL", with(6, 0xFFFF)}}, "Gfx_LoadTexture: WALL is larger than 32768 pixels a side"},
        {"more textures than the table holds", std::vector<GameLump>(801, GameLump{"WALL", wall}),
         "Gfx_ConvertTextures: More than 800 textures"},
    };
    // Each case builds its own game and compares the fatal message the conversion stops with;
    // c.what names the failing case.
    for (const Case& c : cases) {
        EXPECT_EQ(FatalMessageOf([&] { ConvertImages(GameWithTextures(c.textures).Build().image); }), c.message)
            << c.what;
    }
}

}  // namespace
