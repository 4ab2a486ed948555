#pragma once

// Encoders for the cartridge's image lumps, written from the stored formats:
// each takes a plain picture (one palette index per pixel) and lays it out as
// the console stores it, so that a correct conversion gives the picture back.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/game_builder.h"

namespace fixture {

// One palette index per pixel, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;

    uint8_t At(int x, int y) const { return indices.at(static_cast<size_t>(y) * width + x); }
};

// A picture with every index below `colours` used in a scattered pattern.
Picture PatternPicture(int width, int height, int colours, unsigned seed);
// The picture placed at the top left of a larger one filled with index 0.
Picture Padded(const Picture& picture, int width, int height);

// Stored palette entries: 16-bit RGBA5551 (red 15-11, green 10-6, blue 5-1).
using StoredPalette = std::vector<uint16_t>;
// `entries` distinct colours, each with bit 0 set (which must not matter);
// entry 0 is black when `blackFirst`.
StoredPalette PatternPalette(int entries, unsigned seed, bool blackFirst = true);

using Rgb = std::array<uint8_t, 3>;
// What an entry looks like once converted: each 5-bit component shifted to
// the top of its byte.
Rgb ExpectedColour(uint16_t entry);
std::vector<Rgb> ExpectedColours(const StoredPalette& palette);
// FIRE's palette as written: a grey ramp on entries 0, 16, ..., 240, every
// other entry black.
std::vector<Rgb> FireRampColours();

struct SpriteImage {
    Picture picture;
    bool eightBit = false;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t tileHeight = 0;
    // 16 entries for a 4-bit sprite (stored after the pixels); 256 for an
    // 8-bit sprite with its own palette, none for one that uses a palette lump.
    StoredPalette palette;
};

// The stored width of a sprite: padded to 16 pixels (4-bit) or 8 (8-bit).
int SpriteStoredWidth(const SpriteImage& sprite);

Bytes SpriteLump(const SpriteImage& sprite);
// A sprite palette lump ("PAL" + prefix): 8 header bytes, 256 entries.
Bytes PaletteLump(const StoredPalette& palette);
// A graphic screen: 8-byte header, pixels padded to a multiple of 8, then the
// 256-entry palette (none when `palette` is empty, as for FIRE).
Bytes GraphicLump(const Picture& picture, const StoredPalette& palette);
// CLOUD: a 64 x 64 picture with its odd rows interleaved, then its palette.
Bytes CloudLump(const Picture& picture, const StoredPalette& palette);
// A texture of power-of-two sides (width at least 2), 4 bits per pixel, with
// the given 16-entry palettes.
Bytes TextureLump(const Picture& picture, const std::vector<StoredPalette>& palettes);

// Rows of the converter's region-filtered tables: the graphic screens and
// skies, and the HUD sprites, each in output order.
struct RegionRow {
    std::string name;
    std::string filter;
};
std::vector<RegionRow> GraphicRows();
std::vector<RegionRow> HudSpriteRows();
// Whether a row with this filter belongs to the image: 'E', 'J', 'P' name
// revision 0 of that region, 'X' revision 1 of 'E'.
bool RegionAccepts(const std::string& filter, Identity identity);

// The images of the minimal game, each derived from its lump name.
Picture MinimalGraphicPicture(const std::string& name);
StoredPalette MinimalPalette(const std::string& name, int entries);
SpriteImage MinimalHudSprite(const std::string& name);
SpriteImage MinimalRectoSprite();

// Adds what the graphics stages need to convert: RECTO0 among the sprites
// (every sprite's offsets are placed relative to it), and the graphic
// screens, skies and HUD sprites of the image's region among the images.
void AddMinimalImages(GameContent& game);

// Overwrites the big-endian 16-bit field at `offset`.
void SetBe16(Bytes& bytes, size_t offset, uint16_t value);

}  // namespace fixture
