// Every image lump of a whole conversion by the fixture executable: in its
// place in the output IWAD, decoding to the picture it was made from, and
// accepted by pngcheck.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/game_builder.h"
#include "support/gfx_builder.h"
#include "support/gfx_stages.h"
#include "support/run_converter.h"
#include "support/wad_reader.h"

namespace {

using fixture::GameContent;
using fixture::Identity;
using fixture::GameLump;
using fixture::Packing;
using fixture::Picture;
using fixture::Rgb;
using fixture::SpriteImage;
using fixture::StoredPalette;

struct ExpectedImage {
    std::string name;
    Picture picture;
    // Compared with the decoded palette by PaletteStartsWith, together with `entries`, so this
    // prefix may be shorter than the palette.
    std::vector<Rgb> colours;  // the start of the palette
    // 256 for 8-bit sprites, graphics and HUD sprites, and 16 for 4-bit sprites and textures, as
    // the builders below set it.
    size_t entries;            // palette entries in all
    bool offsets;              // a grAb chunk
};

// A game image with sprites of both depths (plain and LZ, with and without a
// palette lump), textures (plain and adaptive-Huffman), and the region's graphics and HUD sprites, with
// the images each lump must decode to, in output order per stretch.
struct ImageGame {
    // The cartridge content written to game.z64: the minimal game with the lumps below added to
    // it.
    GameContent game;
    std::vector<ExpectedImage> sprites;
    // Palette lumps expected between S_END and T_START, ahead of PALPLAY3.
    std::vector<std::string> palettes;
    std::vector<ExpectedImage> textures;
    std::vector<ExpectedImage> graphics;  // then the HUD sprites
};

// Fills the palette prefix with black up to `entries` (16 colours and 256 entries gives 240 black
// entries). A longer list would be cut to `entries` instead.
std::vector<Rgb> Padded(std::vector<Rgb> colours, size_t entries) {
    colours.resize(entries, Rgb{0, 0, 0});
    return colours;
}

// Every sprite between the markers is expected with a grAb chunk. Its picture is widened to the
// stored width at the same height, and its palette has 256 entries at 8 bits or 16 at 4 bits.
ExpectedImage ExpectedSprite(const std::string& name, const SpriteImage& sprite, std::vector<Rgb> colours) {
    const size_t entries = sprite.eightBit ? 256 : 16;
    return {name, fixture::Padded(sprite.picture, fixture::SpriteStoredWidth(sprite), sprite.picture.height),
            std::move(colours), entries, true};
}

void AddSprites(ImageGame& image) {
    // Palette lump for the TROO prefix, so TROOA1, which carries no palette of its own, is
    // expected to take these colours.
    const StoredPalette troo = fixture::PatternPalette(256, 21);
    // Fields in order: picture, eightBit, x and y offsets, tile height, palette. An empty palette
    // means the lump holds none.
    const SpriteImage trooper{fixture::PatternPicture(24, 6, 2, 1), true, 3, -4, 2, {}};
    const SpriteImage armour{fixture::PatternPicture(10, 5, 16, 2), false, -7, 9, 3, fixture::PatternPalette(16, 22)};
    // EMPTA0 is an empty lump and is never added to the expected sprites, so it must leave no
    // image in the output.
    std::vector<GameLump> sprites = {{"PALTROO", fixture::PaletteLump(troo)},
                                     {"TROOA1", fixture::SpriteLump(trooper), Packing::Lz},
                                     {"EMPTA0", {}},
                                     {"ARMRA0", fixture::SpriteLump(armour)}};
    image.sprites.push_back(ExpectedSprite("TROOA1", trooper, fixture::ExpectedColours(troo)));
    image.sprites.push_back(ExpectedSprite("ARMRA0", armour, fixture::ExpectedColours(armour.palette)));
    for (const char* key : {"RKEYA0", "YKEYA0", "BKEYA0"}) {
        // Each key sprite is LZ-packed and 4-bit, so it also needs the key marker lumps that the
        // minimal game is assumed to provide.
        const SpriteImage sprite{fixture::PatternPicture(7, 3, 16, 3), false, 0, 0, 0, fixture::PatternPalette(16, 23, false)};
        sprites.push_back({key, fixture::SpriteLump(sprite), Packing::Lz});
        std::vector<Rgb> colours = fixture::ExpectedColours(sprite.palette);
        // The three key sprites are expected with index zero turned black, whatever their stored
        // colour.
        colours[0] = {0, 0, 0};
        image.sprites.push_back(ExpectedSprite(key, sprite, colours));
    }
    const SpriteImage recto = fixture::MinimalRectoSprite();
    // RECTO0 belongs to the minimal game. The lumps above go in front of it, so it is expected
    // last among the sprites.
    image.sprites.push_back(ExpectedSprite("RECTO0", recto, fixture::ExpectedColours(recto.palette)));
    // Inserted at the front, so the minimal game's own sprites, RECTO0 among them, follow the ones
    // added here.
    image.game.sprites.insert(image.game.sprites.begin(), sprites.begin(), sprites.end());
    image.palettes = {"PALTROO"};
}

void AddTextures(ImageGame& image) {
    struct Texture {
        const char* name;
        int width;
        int height;
        int indices;  // few for a packed texture: its stream must not outgrow its data
        Packing packing;
    };
    const Texture textures[] = {{"SLIMEA", 16, 8, 16, Packing::Plain},
                                {"WALL1", 64, 32, 3, Packing::Huffman},
                                {"SLIMEB", 8, 8, 16, Packing::Plain},
                                {"WALL2", 32, 64, 2, Packing::Huffman}};
    for (const auto& [name, width, height, indices, packing] : textures) {
        // The seed is the width, so no two textures share a picture or a palette.
        const Picture picture = fixture::PatternPicture(width, height, indices, static_cast<unsigned>(width));
        const StoredPalette palette = fixture::PatternPalette(16, static_cast<unsigned>(width));
        image.game.textures.push_back({name, fixture::TextureLump(picture, {palette}), packing});
        std::vector<Rgb> colours = fixture::ExpectedColours(palette);
        // The test expects index zero of the SLIME textures to come out as {1,1,1}; the WALL
        // textures keep their stored colour.
        if (std::string_view(name).starts_with("SLIME")) {
            colours[0] = {1, 1, 1};
        }
        // Textures are expected with 16 palette entries and no grAb chunk.
        image.textures.push_back({name, picture, colours, 16, false});
    }
}

// Only rows whose filter accepts this identity are written, in table order: the graphics first,
// then the HUD sprites.
void AddGraphics(ImageGame& image, Identity identity) {
    for (const fixture::RegionRow& row : fixture::GraphicRows()) {
        if (!fixture::RegionAccepts(row.filter, identity)) {
            continue;
        }
        const Picture picture = fixture::MinimalGraphicPicture(row.name);
        // FIRE gets the grey ramp whatever its lump holds, as GraphicScreens checks in-process.
        const std::vector<Rgb> colours = row.name == "FIRE"
                                             ? fixture::FireRampColours()
                                             : fixture::ExpectedColours(fixture::MinimalPalette(row.name, 256));
        // CLOUD comes out at its own size; the other minimal graphics are padded to 8x4, the next
        // multiples of four.
        const Picture written = row.name == "CLOUD" ? picture : fixture::Padded(picture, 8, 4);
        image.graphics.push_back({row.name, written, colours, 256, false});
    }
    for (const fixture::RegionRow& row : fixture::HudSpriteRows()) {
        if (fixture::RegionAccepts(row.filter, identity)) {
            const SpriteImage sprite = fixture::MinimalHudSprite(row.name);
            // HUD sprites are written 8-bit at width 16. Their palette is padded with black to 256
            // entries and carries no offsets.
            image.graphics.push_back({row.name, fixture::Padded(sprite.picture, 16, sprite.picture.height),
                                      Padded(fixture::ExpectedColours(sprite.palette), 256), 256, false});
        }
    }
}

ImageGame BuildImageGame(Identity identity) {
    // Each builder appends to the lists and to the game, so the order of the three calls is also
    // the expected output order of the stretches.
    ImageGame image{fixture::MinimalGame(identity), {}, {}, {}, {}};
    AddSprites(image);
    AddTextures(image);
    AddGraphics(image, identity);
    return image;
}

std::vector<std::string> NamesOf(const std::vector<ExpectedImage>& images) {
    std::vector<std::string> names;
    for (const ExpectedImage& image : images) {
        names.push_back(image.name);
    }
    return names;
}

// The names from the lump after `from` up to the lump before `to`.
std::vector<std::string> Between(const WadFile& wad, const std::string& from, const std::string& to) {
    // The result runs from just after `from` up to just before `to`. With S_START, A, B, S_END it
    // gives {A, B}, and two adjacent markers give an empty list.
    const std::vector<std::string> names = wad.Names();
    return std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(wad.IndexOf(from)) + 1,
                                    names.begin() + static_cast<std::ptrdiff_t>(wad.IndexOf(to)));
}

// Decodes the lump with the same name and checks the picture, the palette prefix and whether a
// grAb chunk is present. Each failure message carries the lump name.
void ExpectImage(const WadFile& wad, const ExpectedImage& expected) {
    const DecodedPng png = ReadPng(wad.Lump(expected.name).data);
    EXPECT_TRUE(SamePicture(png, expected.picture)) << expected.name;
    EXPECT_TRUE(PaletteStartsWith(png, expected.colours, expected.entries)) << expected.name;
    EXPECT_EQ(png.Chunk("grAb").has_value(), expected.offsets) << expected.name;
}

TEST(GraphicsConversion, EveryImageLumpStandsInItsPlaceAndDecodesToItsPicture) {
    // The whole conversion is repeated for each identity, because the region decides which
    // graphics and HUD sprites are written.
    for (const Identity identity : fixture::kIdentities) {
        SCOPED_TRACE(fixture::IdentityName(identity));
        const ImageGame image = BuildImageGame(identity);
        ScratchDir dir;
        dir.InstallContent();
        dir.WriteFile("game.z64", image.game.Build().image);
        // The fixture executable runs in a fresh scratch directory with the installed content and
        // the built cartridge.
        const RunResult run = RunProgram(kFixtureExe, {"game.z64"}, dir.path());
        // ASSERT is used here because a failed run leaves no WAD to read.
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_EQ(run.errors, "");
        const WadFile wad = ReadWad(dir.ReadFile("MURKEN.WAD"));

        // Sprites appear in input order; the palette lump and the empty EMPTA0 are absent.
        EXPECT_EQ(Between(wad, "S_START", "S_END"), NamesOf(image.sprites));
        std::vector<std::string> afterSprites = image.palettes;
        afterSprites.push_back("PALPLAY3");
        EXPECT_EQ(Between(wad, "S_END", "T_START"), afterSprites);
        EXPECT_EQ(Between(wad, "T_START", "T_END"), NamesOf(image.textures));
        // The graphics stretch, with the HUD sprites after the graphics, ends just before FANCRED.
        EXPECT_EQ(Between(wad, "G_START", "FANCRED"), NamesOf(image.graphics));

        std::vector<std::string> files;
        for (const auto* stretch : {&image.sprites, &image.textures, &image.graphics}) {
            for (const ExpectedImage& expected : *stretch) {
                ExpectImage(wad, expected);
                // Every image lump is also written out as a .png file so pngcheck can read it.
                dir.WriteFile(expected.name + ".png", wad.Lump(expected.name).data);
                files.push_back(expected.name + ".png");
            }
        }
        // On Windows only the in-process PNG checks run for this identity.
        if (kOnWindows) {
            continue;
        }
        const RunResult check = RunProgram("/usr/bin/pngcheck", files, dir.path());
        EXPECT_EQ(check.exitStatus, 0) << check.output;
        // pngcheck must report that every file passed, with both counts equal to the number
        // written.
        EXPECT_NE(check.output.find("No errors were detected in " + std::to_string(files.size()) + " of the " +
                                    std::to_string(files.size()) + " files tested."),
                  std::string::npos)
            << check.output;
    }
    SKIP_WITHOUT_LINUX_PROGRAM("pngcheck");
}

TEST(GraphicsConversion, ABadImageLumpEndsTheRunWithOneErrorLineAndNoOutput) {
    struct Case {
        std::string what;
        std::vector<GameLump> sprites;
        std::vector<GameLump> textures;
        std::string lastLine;
        std::string errors;
    };
    // An 8-bit 8x2 sprite with no palette of its own.
    Bytes wideSprite = fixture::SpriteLump({fixture::PatternPicture(8, 2, 16, 1), true, 0, 0, 0, {}});
    // Sets the 16-bit big-endian field at byte 10, the width, to 400. The 2 rows of pixel data
    // then fall short of what the header asks for.
    fixture::SetBe16(wideSprite, 10, 400);
    // Each of the two textures carries two 16-entry palettes, and libpng refuses the image with
    // "Invalid palette length".
    const Bytes twoPalettes = fixture::TextureLump(fixture::PatternPicture(8, 8, 16, 1),
                                                   {fixture::PatternPalette(16, 1), fixture::PatternPalette(16, 2)});
    // `lastLine` is the last line of the program's output, and `errors` is the exact text it
    // writes to its error stream: nothing for the converter's own check, libpng's words for
    // libpng's refusal.
    const Case cases[] = {
        {"sprite wider than its data", {{"WIDEA0", wideSprite}}, {}, "ERROR: Gfx_ConvertSprite: pixels of WIDEA0 outside the lump", ""},
        {"texture with two palettes", {}, {{"SLIMEA", twoPalettes}, {"SLIMEB", twoPalettes}},
         "ERROR: Png_Create: Failed on setjmp", "libpng error: Invalid palette length\n"},
    };
    for (const Case& c : cases) {
        GameContent game = fixture::MinimalGame();
        game.sprites.insert(game.sprites.begin(), c.sprites.begin(), c.sprites.end());
        // The textures are replaced wholesale, so only the two faulty ones are converted.
        game.textures = c.textures;
        ScratchDir dir;
        dir.InstallContent();
        dir.WriteFile("game.z64", game.Build().image);
        const RunResult run = RunProgram(kFixtureExe, {"game.z64"}, dir.path());
        // Every failure must exit with status 1 and leave no MURKEN.WAD, so no partial WAD is
        // written.
        EXPECT_EQ(run.exitStatus, 1) << c.what;
        ASSERT_FALSE(run.Lines().empty());
        EXPECT_EQ(run.Lines().back(), c.lastLine) << c.what;
        EXPECT_EQ(run.errors, c.errors) << c.what;
        EXPECT_FALSE(dir.Exists("MURKEN.WAD")) << c.what;
    }
}

}  // namespace
