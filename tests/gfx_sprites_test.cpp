// Sprites, sprite palettes and HUD sprites: the sprite stage and its output
// run in-process on synthetic images, every PNG checked with an independent
// reader against the picture it was made from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/sprites.h"
#include "support/game_builder.h"
#include "support/gfx_stages.h"
#include "support/in_process.h"

namespace {

using fixture::GameContent;
using fixture::GameLump;
using fixture::Packing;
using fixture::Picture;
using fixture::SpriteImage;
using fixture::StoredPalette;

// The minimal game with `sprites` placed between the markers ahead of RECTO0
// (so their offsets are taken as stored); `after` go behind RECTO0.
GameContent GameWithSprites(std::vector<GameLump> sprites, std::vector<GameLump> after = {},
                            fixture::Identity identity = fixture::kIdentities[0]) {
    // RECTO0 is in the minimal game's sprites, so `sprites` go before it and `after` goes behind
    // it.
    GameContent game = fixture::MinimalGame(identity);
    game.sprites.insert(game.sprites.begin(), sprites.begin(), sprites.end());
    game.sprites.insert(game.sprites.end(), after.begin(), after.end());
    return game;
}

// Marker lumps for the key sprites, looked up as soon as a 4-bit sprite lies
// between the markers.
void AddKeyMarkers(GameContent& game) {
    for (const char* name : {"RKEYA0", "YKEYA0", "BKEYA0"}) {
        // Empty plain lumps, found by name among the game's other lumps.
        game.others.push_back({name, {}, Packing::Plain});
    }
}

DecodedPng Decoded(const std::vector<ImageLump>& lumps, const std::string& name) {
    return ReadPng(LumpData(lumps, name));
}

// A stored sprite built byte by byte: every row holds the pixels 0, 1, 2, ...
// in order, so a row that is exchanged on the way out shows it directly.
Bytes CountingSprite(bool eightBit, int16_t tileHeight, int rows) {
    // Each stored row is 8 bytes: 8 pixels of one byte each, or 16 pixels of half a byte each.
    const int width = eightBit ? 8 : 16;
    Bytes lump;
    // Eight 16-bit big-endian fields, 16 bytes in all. The one at byte 4 is the pixel data size
    // (rows × 8) for 4-bit sprites; the refusal cases below show it locates the palette. Bytes 10,
    // 12 and 14 hold the width, the row count and the tile height, the last one cast through
    // uint16_t so that a negative value is kept bit for bit.
    for (const uint32_t field : {0u, eightBit ? 0xFFFFu : 0u, eightBit ? 0u : static_cast<uint32_t>(rows * 8), 0u, 0u,
                                 static_cast<uint32_t>(width), static_cast<uint32_t>(rows),
                                 static_cast<uint32_t>(static_cast<uint16_t>(tileHeight))}) {
        PutBe16(lump, field);
    }
    for (int row = 0; row < rows; ++row) {
        // Both forms are expected to decode to the indices 0 up to width − 1 in order.
        const Bytes bytes = eightBit ? FromHex("00 01 02 03 04 05 06 07") : FromHex("01 23 45 67 89 ab cd ef");
        lump.insert(lump.end(), bytes.begin(), bytes.end());
    }
    // The palette follows the pixel rows: 256 entries for 8-bit, 16 for 4-bit.
    for (const uint16_t entry : fixture::PatternPalette(eightBit ? 256 : 16, 3)) {
        PutBe16(lump, entry);
    }
    return lump;
}

TEST(SpriteInterleave, RowsAtOddPositionsOfEachTileComeOutExchanged) {
    struct Case {
        int16_t tileHeight;
        std::vector<int> exchangedRows;  // of rows 0 to 8
    };
    // Rows at odd positions within each tile are exchanged. With a tile height of 3 the tiles are
    // rows 0–2, 3–5 and 6–8, so rows 1, 4 and 7 are exchanged. With 5 the tiles are 0–4 and 5–8,
    // giving rows 1, 3, 6 and 8. A tile height of 0 or below behaves as 2 does, and 1 exchanges
    // nothing.
    const Case cases[] = {
        {0, {1, 3, 5, 7}}, {-3, {1, 3, 5, 7}}, {1, {}}, {2, {1, 3, 5, 7}},
        {3, {1, 4, 7}},    {4, {1, 3, 5, 7}},  {5, {1, 3, 6, 8}},
    };
    for (const bool eightBit : {false, true}) {
        const int width = eightBit ? 8 : 16;
        for (const Case& c : cases) {
            GameContent game = GameWithSprites({{"TILEA0", CountingSprite(eightBit, c.tileHeight, 9)}});
            AddKeyMarkers(game);
            const DecodedPng png = Decoded(ConvertImages(game.Build().image), "TILEA0");
            Picture expected{width, 9, {}};
            for (int row = 0; row < 9; ++row) {
                // Each row number appears at most once in a case, so a count of 1 means the row is
                // exchanged.
                const bool exchanged = std::count(c.exchangedRows.begin(), c.exchangedRows.end(), row) == 1;
                for (int x = 0; x < width; ++x) {
                    // 8-bit 0..7 becomes 4 5 6 7 0 1 2 3; 4-bit 0..15 becomes 8..15 0..7.
                    expected.indices.push_back(static_cast<uint8_t>(exchanged ? (x + width / 2) % width : x));
                }
            }
            EXPECT_TRUE(SamePicture(png, expected)) << (eightBit ? "8-bit" : "4-bit") << " tile " << c.tileHeight;
        }
    }
}

TEST(SpriteConversion, PicturesComeBackPaddedToTheStoredWidthWithTheirPalettes) {
    struct Case {
        bool eightBit;
        int width;
        int height;
        int16_t tileHeight;
        Packing packing;
        int storedWidth;
    };
    // Widths are padded up to the stored width. The 4-bit cases go up to a multiple of 16 (10
    // becomes 16, 33 becomes 48), and the 8-bit cases up to a multiple of 8 (10 and 13 become 16,
    // 8 stays 8). Heights never change.
    const Case cases[] = {
        {false, 10, 5, 0, Packing::Plain, 16}, {false, 16, 7, 3, Packing::Lz, 16},
        {false, 33, 6, 2, Packing::Plain, 48}, {true, 10, 4, 4, Packing::Plain, 16},
        {true, 13, 5, 1, Packing::Lz, 16},     {true, 8, 9, 3, Packing::Plain, 8},
    };
    for (const Case& c : cases) {
        const int colours = c.eightBit ? 256 : 16;
        // The width doubles as the seed, so each case has a different picture.
        const SpriteImage sprite{fixture::PatternPicture(c.width, c.height, colours, static_cast<unsigned>(c.width)),
                              c.eightBit,
                              0,
                              0,
                              c.tileHeight,
                              fixture::PatternPalette(colours, 11, false)};
        GameContent game = GameWithSprites({{"PICTA0", fixture::SpriteLump(sprite), c.packing}});
        AddKeyMarkers(game);
        const DecodedPng png = Decoded(ConvertImages(game.Build().image), "PICTA0");
        SCOPED_TRACE(testing::Message() << (c.eightBit ? "8-bit " : "4-bit ") << c.width << "x" << c.height);
        EXPECT_EQ(png.bitDepth, c.eightBit ? 8 : 4);
        EXPECT_TRUE(SamePicture(png, fixture::Padded(sprite.picture, c.storedWidth, c.height)));
        EXPECT_TRUE(PaletteStartsWith(png, fixture::ExpectedColours(sprite.palette), static_cast<size_t>(colours)));
        // Entry 0 is not black: no tRNS; the offsets come right before the image data.
        EXPECT_EQ(png.ChunkTypes(), (std::vector<std::string>{"IHDR", "PLTE", "grAb", "IDAT", "IEND"}));
    }
}

// An 8-bit sprite takes the palette lump named for its 4-letter prefix; else
// the palette already chosen for the same prefix; else its own.
TEST(SpritePalettes, EightBitSpritesChooseTheirPaletteInOutputOrder) {
    const StoredPalette troo = fixture::PatternPalette(256, 1);
    const StoredPalette boss1 = fixture::PatternPalette(256, 2);
    const StoredPalette boss2 = fixture::PatternPalette(256, 3);
    const StoredPalette boss3 = fixture::PatternPalette(256, 4);
    const StoredPalette sarg = fixture::PatternPalette(256, 5);
    const StoredPalette null = fixture::PatternPalette(256, 6);
    struct Case {
        const char* name;
        StoredPalette own;
        std::vector<fixture::Rgb> expected;
    };
    // TROO sprites carry no palette, so they take PALTROO. BOSSB1 follows BOSSA1 and keeps boss1
    // despite holding boss2. BOSSC1 follows TROOB1 and BOSSD1 follows SARGA1, so each of them
    // takes the palette it holds.
    const Case cases[] = {
        // "NULL" is the prefix chosen before any sprite: the palette chosen so
        // far (none: all black) stays.
        {"NULLA0", null, std::vector<fixture::Rgb>(256, fixture::Rgb{0, 0, 0})},
        {"TROOA1", {}, fixture::ExpectedColours(troo)},
        {"BOSSA1", boss1, fixture::ExpectedColours(boss1)},
        {"BOSSB1", boss2, fixture::ExpectedColours(boss1)},
        {"TROOB1", {}, fixture::ExpectedColours(troo)},
        {"BOSSC1", boss3, fixture::ExpectedColours(boss3)},
        {"SARGA1", sarg, fixture::ExpectedColours(sarg)},
        {"BOSSD1", boss2, fixture::ExpectedColours(boss2)},
    };
    // PALTROO is placed first among the input sprites, but the output must put it after all of
    // them.
    std::vector<GameLump> sprites = {{"PALTROO", fixture::PaletteLump(troo)}};
    for (const Case& c : cases) {
        sprites.push_back({c.name, fixture::SpriteLump({fixture::PatternPicture(8, 2, 256, 1), true, 0, 0, 0, c.own})});
    }
    const std::vector<ImageLump> lumps = ConvertImages(GameWithSprites(sprites).Build().image);
    for (const Case& c : cases) {
        EXPECT_TRUE(PaletteStartsWith(Decoded(lumps, c.name), c.expected, 256)) << c.name;
    }
    // The palette lump itself: 768 bytes of RGB, after the sprites.
    Bytes rgb;
    for (const fixture::Rgb& colour : fixture::ExpectedColours(troo)) {
        rgb.insert(rgb.end(), colour.begin(), colour.end());
    }
    // Each 16-bit colour becomes three bytes, so 256 entries make 768 bytes with no alpha.
    EXPECT_EQ(LumpData(lumps, "PALTROO"), rgb);
    const std::vector<std::string> names = LumpNames(lumps);
    // Nine lumps come before PALTROO: the eight sprites and RECTO0.
    EXPECT_EQ(std::find(names.begin(), names.end(), "PALTROO") - names.begin(), 9) << "after the nine sprites";
}

TEST(SpriteOffsets, GrabHoldsTheOffsetsShiftedForSpritesAfterRecto) {
    struct Case {
        const char* name;
        bool afterRecto;
        int16_t x;
        int16_t y;
        const char* grab;
    };
    // Sprites after RECTO0 have 160 taken from x and 208 from y, so (10, 20) becomes (−150, −188),
    // which is ffffff6a and ffffff44. The shifted value is then written sign-extended to 32 bits.
    // −32860 wraps round to 32676, which is 7fa4.
    const Case cases[] = {
        {"GRABA0", false, -3, 70, "fffffffd 00000046"},
        {"BEFOA0", false, 10, 20, "0000000a 00000014"},
        {"AFTRA0", true, 10, 20, "ffffff6a ffffff44"},
        // 16-bit arithmetic: -32700 - 160 wraps round.
        {"WRAPA0", true, -32700, 0, "00007fa4 ffffff30"},
    };
    std::vector<GameLump> before;
    std::vector<GameLump> after;
    for (const Case& c : cases) {
        const SpriteImage sprite{fixture::PatternPicture(16, 2, 16, 1), false, c.x, c.y, 0,
                              fixture::PatternPalette(16, 2)};
        (c.afterRecto ? after : before).push_back({c.name, fixture::SpriteLump(sprite)});
    }
    GameContent game = GameWithSprites(before, after);
    AddKeyMarkers(game);
    const std::vector<ImageLump> lumps = ConvertImages(game.Build().image);
    for (const Case& c : cases) {
        const DecodedPng png = Decoded(lumps, c.name);
        // In every case tRNS comes before grAb in the chunk order.
        EXPECT_EQ(png.ChunkTypes(), (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "grAb", "IDAT", "IEND"}))
            << c.name;
        EXPECT_EQ(ToHex(png.Chunk("grAb").value_or(Bytes{})), ToHex(FromHex(c.grab))) << c.name;
    }
    // RECTO0 itself keeps its offsets (4, 5).
    EXPECT_EQ(ToHex(Decoded(lumps, "RECTO0").Chunk("grAb").value_or(Bytes{})), "0000000400000005");
}

TEST(SpriteKeys, TheThreeKeySpritesGetABlackTransparentIndexZero) {
    const StoredPalette palette = fixture::PatternPalette(16, 9, false);
    std::vector<GameLump> sprites;
    for (const char* name : {"RKEYA0", "YKEYA0", "BKEYA0", "ARMRA0"}) {
        sprites.push_back({name, fixture::SpriteLump({fixture::PatternPicture(16, 2, 16, 4), false, 0, 0, 0, palette})});
    }
    const std::vector<ImageLump> lumps = ConvertImages(GameWithSprites(sprites).Build().image);
    // ARMRA0 is the control. It keeps its stored colours and gets no tRNS, while the key sprites
    // with the same palette must not.
    std::vector<fixture::Rgb> expected = fixture::ExpectedColours(palette);
    EXPECT_TRUE(PaletteStartsWith(Decoded(lumps, "ARMRA0"), expected, 16));
    EXPECT_FALSE(Decoded(lumps, "ARMRA0").Chunk("tRNS"));
    expected[0] = {0, 0, 0};
    for (const char* key : {"RKEYA0", "YKEYA0", "BKEYA0"}) {
        const DecodedPng png = Decoded(lumps, key);
        EXPECT_TRUE(PaletteStartsWith(png, expected, 16)) << key;
        EXPECT_EQ(png.Chunk("tRNS"), Bytes{0}) << key;
    }
}

// HUD sprites lie outside the markers: written with 8 bits and 256 entries
// (a 4-bit one's entries 16 to 255 black), without offsets, in table order.
TEST(HudSprites, AreWrittenEightBitInTableOrderForTheRegion) {
    for (const fixture::Identity identity : fixture::kIdentities) {
        SCOPED_TRACE(fixture::IdentityName(identity));
        const std::vector<ImageLump> lumps = ConvertImages(fixture::MinimalGame(identity).Build().image);
        std::vector<std::string> expectedOrder;
        for (const fixture::RegionRow& row : fixture::HudSpriteRows()) {
            if (fixture::RegionAccepts(row.filter, identity)) {
                expectedOrder.push_back(row.name);
            }
        }
        const std::vector<std::string> names = LumpNames(lumps);
        ASSERT_GE(names.size(), expectedOrder.size());
        // The HUD sprites are the last lumps of the whole output, in table order.
        EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(expectedOrder.size()), names.end()),
                  expectedOrder);
        // Region 'E' writes 6 HUD sprites and every other region writes 50.
        EXPECT_EQ(expectedOrder.size(), identity.region == 'E' ? 6u : 50u);
        for (const std::string& name : expectedOrder) {
            const SpriteImage sprite = fixture::MinimalHudSprite(name);
            const DecodedPng png = Decoded(lumps, name);
            std::vector<fixture::Rgb> colours = fixture::ExpectedColours(sprite.palette);
            // Entries past the sprite's own palette are expected black, up to 256.
            colours.resize(256, fixture::Rgb{0, 0, 0});
            EXPECT_EQ(png.bitDepth, 8) << name;
            EXPECT_TRUE(PaletteStartsWith(png, colours, 256)) << name;
            // Pictures are padded to width 16, the same for 4-bit and 8-bit ones.
            EXPECT_TRUE(SamePicture(png, fixture::Padded(sprite.picture, 16, sprite.picture.height))) << name;
            EXPECT_FALSE(png.Chunk("grAb")) << name;
            // Entry 0 is black: transparent, except in SPACE.
            EXPECT_EQ(png.Chunk("tRNS").has_value(), name != "SPACE") << name;
        }
    }
}

// A HUD sprite found between the markers is converted as a normal sprite is:
// an 8-bit one takes no palette of its own there, so its HUD copy has 256
// black entries, while its normal copy uses the palette in its lump.
TEST(HudSprites, AnEightBitOneBetweenTheMarkersIsWrittenWithABlackPalette) {
    GameContent game = fixture::MinimalGame(fixture::kIdentities[0]);
    // MOUNTB is moved from the images to the sprites, so its HUD copy can only come from the
    // sprite found between the markers.
    std::erase_if(game.images, [](const GameLump& lump) { return lump.name == "MOUNTB"; });
    const SpriteImage sprite{fixture::PatternPicture(8, 2, 256, 4), true, 0, 0, 0, fixture::PatternPalette(256, 4)};
    game.sprites.insert(game.sprites.begin(), GameLump{"MOUNTB", fixture::SpriteLump(sprite)});
    const std::vector<ImageLump> lumps = ConvertImages(game.Build().image);

    // The sprites are written before the HUD sprites, so the first copy is the normal one and the
    // second is the HUD one.
    std::vector<DecodedPng> copies;
    for (const ImageLump& lump : lumps) {
        if (lump.name == "MOUNTB") {
            copies.push_back(ReadPng(lump.data));
        }
    }
    ASSERT_EQ(copies.size(), 2u);
    const DecodedPng& normal = copies[0];
    const DecodedPng& hud = copies[1];
    EXPECT_TRUE(PaletteStartsWith(normal, fixture::ExpectedColours(sprite.palette), 256));
    EXPECT_TRUE(PaletteStartsWith(hud, std::vector<fixture::Rgb>(256, fixture::Rgb{0, 0, 0}), 256));
    EXPECT_EQ(hud.Chunk("tRNS"), Bytes{0});
    // Unlike the HUD sprites in the test above, this copy keeps the sprite's own width of 8
    // without padding.
    EXPECT_TRUE(SamePicture(hud, sprite.picture));
}

TEST(SpriteStage, PrintsOneLinePerLumpBetweenTheMarkersAndPerHudSprite) {
    GameContent game = GameWithSprites({{"EMPTYA0", {}},
                                        {"PALEMPT", fixture::PaletteLump(fixture::PatternPalette(256, 1))},
                                        {"ONEA0", fixture::SpriteLump({fixture::PatternPicture(8, 1, 9, 1), true, 0, 0,
                                                                       0, fixture::PatternPalette(256, 1)})}});
    LoadedGame loaded(game.Build().image);
    // Only the sprite stage runs here, so the log holds nothing but its progress lines.
    const gfx::SpriteSet sprites = gfx::ConvertSprites(loaded.iwad(), loaded.cartridge().revision(), loaded.log());
    const std::string output = loaded.messages();
    std::string expected;
    for (int i = 0; i < 4; ++i) {  // EMPTYA0, PALEMPT, ONEA0, RECTO0
        expected += "Converting Sprites...\n\n";
    }
    // One line for each of the six HUD sprites of the first identity.
    for (int i = 0; i < 6; ++i) {
        expected += "Converting Hud Sprites...\n\n";
    }
    EXPECT_EQ(output, expected);
    // The two records are ONEA0 and RECTO0; PALEMPT is counted among the palettes.
    EXPECT_EQ(sprites.normal.size(), 2u) << "the empty lump makes no record";
    EXPECT_EQ(sprites.palettes.size(), 1u);
    EXPECT_EQ(sprites.hud.size(), 6u);
}

TEST(SpriteStage, RefusesLumpsThatDoNotHoldWhatTheirHeadersAskFor) {
    const StoredPalette palette16 = fixture::PatternPalette(16, 1);
    const StoredPalette palette256 = fixture::PatternPalette(256, 1);
    const Bytes fourBit = fixture::SpriteLump({fixture::PatternPicture(16, 4, 16, 1), false, 0, 0, 0, palette16});
    const Bytes eightBit = fixture::SpriteLump({fixture::PatternPicture(8, 4, 256, 1), true, 0, 0, 0, palette256});
    const Bytes eightBitBare = fixture::SpriteLump({fixture::PatternPicture(8, 4, 256, 1), true, 0, 0, 0, {}});
    // Takes the lump by value, so every case changes its own copy and the three base lumps stay
    // intact.
    auto with = [](Bytes lump, size_t offset, uint16_t value) {
        fixture::SetBe16(lump, offset, value);
        return lump;
    };
    struct Case {
        std::string what;
        std::vector<GameLump> sprites;
        std::vector<GameLump> images;  // in place of the HUD sprite SFONT
        std::string message;
    };
    // 15 bytes is one short of the 16-byte header. The 16x4 4-bit lump holds 4 rows, not 40, and
    // the 8-bit lump 4, not 600. A width and row count of 0xFFFF must still be refused. The
    // palette offsets −17 and 33 fall before the lump and past its end. PALSHRT is one byte short
    // of 8 + 512 (256 two-byte entries).
    std::vector<Case> cases = {
        {"header cut short", {{"SHRTA0", Bytes(15, 0)}}, {}, "Gfx_ConvertSprite: header of SHRTA0 outside the lump"},
        {"4-bit rows past the end", {{"TALLA0", with(fourBit, 12, 40)}}, {},
         "Gfx_ConvertSprite: pixels of TALLA0 outside the lump"},
        {"8-bit rows past the end", {{"TALLA0", with(eightBit, 12, 600)}}, {},
         "Gfx_ConvertSprite: pixels of TALLA0 outside the lump"},
        {"largest header", {{"HUGEA0", with(with(eightBit, 10, 0xFFFF), 12, 0xFFFF)}}, {},
         "Gfx_ConvertSprite: pixels of HUGEA0 outside the lump"},
        {"palette offset before the lump", {{"PALOA0", with(fourBit, 4, static_cast<uint16_t>(-17))}}, {},
         "Gfx_ConvertSprite: palette of PALOA0 outside the lump"},
        {"palette offset past the end", {{"PALOA0", with(fourBit, 4, 33)}}, {},
         "Gfx_ConvertSprite: palette of PALOA0 outside the lump"},
        {"palette lump cut short", {{"PALSHRT", Bytes(8 + 511, 0)}}, {},
         "Gfx_ConvertSprite: palette of PALSHRT outside the lump"},
        {"8-bit sprite with neither palette", {{"BAREA0", eightBitBare}}, {},
         "Gfx_AddSprite: palette of BAREA0 outside the lump"},
        {"8-bit HUD sprite without its palette", {}, {{"SFONT", eightBitBare}},
         "Gfx_ConvertSprite: palette of SFONT outside the lump"},
    };
    // 2049 bare 8-bit sprites named S0 to S2048, one more than the table holds.
    std::vector<GameLump> manySprites(2049, GameLump{"", eightBitBare});
    for (size_t i = 0; i < manySprites.size(); ++i) {
        manySprites[i].name = "S";
        manySprites[i].name += std::to_string(i);
    }
    cases.push_back({"more sprites than the table holds", manySprites, {}, "Gfx_ConvertSprite: More than 2048 sprites"});
    std::vector<GameLump> manyPalettes;
    // 25 palette lumps, one more than the 24 the table holds.
    for (int i = 0; i < 25; ++i) {
        manyPalettes.push_back({"PALX" + std::to_string(i), fixture::PaletteLump(palette256)});
    }
    cases.push_back(
        {"more palettes than the table holds", manyPalettes, {}, "Gfx_ConvertSprite: More than 24 sprite palettes"});

    for (const Case& c : cases) {
        GameContent game = GameWithSprites(c.sprites);
        AddKeyMarkers(game);
        for (const GameLump& replacement : c.images) {
            // Swaps the HUD sprite SFONT in the images for the bare 8-bit lump. Cases with no
            // images leave the game unchanged.
            std::replace_if(
                game.images.begin(), game.images.end(),
                [&](const GameLump& lump) { return lump.name == replacement.name; }, replacement);
        }
        EXPECT_EQ(FatalMessageOf([&] { ConvertImages(game.Build().image); }), c.message) << c.what;
    }
}

}  // namespace
