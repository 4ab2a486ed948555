#pragma once

// Sprites, sprite palettes and HUD sprites.
//
// Sprite lump (after LZ decompression), header of eight big-endian 16-bit
// fields:
//   0  unused
//   2  format: -1 (0xFFFF) 8 bits per pixel, anything else 4 bits per pixel
//   4  palette offset, signed: a 4-bit sprite's 16 entries start at 16 + this
//   6  x offset, signed          8  y offset, signed
//   10 width                     12 height
//   14 tile height, signed: rows per tile of the row interleave
// then from offset 16, H rows of W pixels, W being the width padded to a
// multiple of 16 (4-bit) or 8 (8-bit): 4-bit two pixels a byte with the HIGH
// nibble left; 8-bit one byte a pixel, followed, for a sprite with its own
// palette, by 256 RGBA5551 entries at 16 + W x H.
//
// Rows are stored in the console's layout: within each tile of T rows, the
// rows at odd positions have the two 4-byte halves of each 8-byte unit
// exchanged. A tile height of 0 or less never ends a tile (every odd row is
// exchanged); a tile height of 1 exchanges nothing.
//
// Palette lump: a lump between the sprite markers whose name begins with
// "PAL": an 8-byte header, then 256 RGBA5551 entries. An 8-bit sprite uses the
// palette lump whose name continues (after "PAL") with the sprite's 4-letter
// prefix, or else its own.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "common/log.h"
#include "gfx/palette.h"
#include "gfx/png_encoder.h"
#include "rom/cartridge_table.h"
#include "rom/iwad.h"

namespace gfx {

constexpr int kMaxSprites = 2048;
constexpr int kMaxSpritePalettes = 24;

struct SpriteRecord {
    int32_t width = 0;  // padded to the multiple of 16 (4-bit) or 8 (8-bit)
    int32_t height = 0;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    // Written with 8 bits per pixel and 256 entries; otherwise with 4 bits
    // per pixel and the 16 entries of its own palette.
    bool fullPalette = false;
    // One palette index a byte; without a full palette packed two a byte,
    // the LOW nibble being the left pixel.
    std::vector<uint8_t> pixels;
    // The palette it was converted with: its own one, except for an 8-bit
    // sprite between the markers, whose palette is chosen when it is written
    // (this one stays black).
    Palette256 palette{};
    // For an 8-bit sprite between the markers, the palette its lump holds
    // after the pixels, which its normal copy may use in place of a palette
    // lump; null when the lump does not hold it.
    std::unique_ptr<const Palette256> lumpPalette;
    int lumpIndex = 0;
};

struct SpritePalette {
    Palette256 colours{};
    std::array<char, 8> name{};  // the lump's name, compression flag cleared
};

struct SpriteSet {
    std::vector<SpriteRecord> normal;  // from the lumps between the markers, in order
    std::vector<SpriteRecord> hud;     // in table order
    std::vector<SpritePalette> palettes;
};

// The offsets of the first normal sprite made from each lump, as the "grAb"
// chunk of any image made from the lump carries them.
class GrabTable {
public:
    explicit GrabTable(const std::vector<SpriteRecord>& normalSprites);
    std::optional<GrabOffsets> For(int lumpIndex) const;

private:
    std::unordered_map<int, GrabOffsets> byLump_;
};

// A sprite palette as its output lump: 768 bytes of red, green and blue.
std::vector<uint8_t> PaletteLump(const SpritePalette& palette);

// The sprite stage: every lump between S_START and S_END, then the HUD
// sprites of the cartridge's revision. Prints one progress line per lump.
SpriteSet ConvertSprites(const rom::EmbeddedIwad& iwad, const rom::CartridgeRevision& revision, common::Log& log);

// The palette an 8-bit normal sprite is written with, chosen in output
// order: the palette lump named for its 4-letter prefix; else the palette
// chosen last, when it was chosen for the same prefix; else the sprite's
// own. Fails with "Gfx_AddSprite: palette of %s outside the lump" when it
// has none.
class SpritePaletteChoice {
public:
    const Palette256& Choose(const SpriteRecord& sprite, std::span<const SpritePalette> palettes,
                             const rom::EmbeddedIwad& iwad);

private:
    Palette256 chosen_{};
    std::array<char, 5> prefix_{"NULL"};  // the prefix `chosen_` was chosen for
};

}  // namespace gfx
