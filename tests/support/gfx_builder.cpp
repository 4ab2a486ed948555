/*
 * Builds lump bytes for sprites, graphics, skies and textures from index pictures and 16-bit
 * palettes, and the RGB colours a conversion should produce from them. Pictures and palettes come
 * from seeded formulas, so a name always yields the same content. The lump writers pack rows, swap
 * halves of odd rows in 8-byte units, pad to 8 bytes and append palettes big-endian.
 * AddMinimalImages ties these together, adding a lump to a GameContent for each graphic and HUD
 * name the game's region accepts.
 */
#include "support/gfx_builder.h"

#include <stdexcept>
#include <utility>

namespace fixture {

namespace {

void PutPalette(Bytes& out, const StoredPalette& palette) {
    for (const uint16_t entry : palette) {
        PutBe16(out, entry);
    }
}

// Exchanges the two 4-byte halves of every 8-byte unit of a stored row.
void InterleaveRow(Bytes& row) {
    // Callers keep rows whole: sprite widths are rounded up, CLOUD rows are 64 bytes, and textures
    // swap halves only at widths of 16 or more.
    if (row.size() % 8 != 0) {
        throw std::invalid_argument("an interleaved row must be a whole number of 8-byte units");
    }
    for (size_t unit = 0; unit < row.size(); unit += 8) {
        for (size_t i = 0; i < 4; ++i) {
            // Bytes 0 1 2 3 4 5 6 7 become 4 5 6 7 0 1 2 3.
            std::swap(row[unit + i], row[unit + 4 + i]);
        }
    }
}

// Two pixels a byte, the left one in the high nibble.
Bytes PackRowHighFirst(const Picture& picture, int y) {
    Bytes row;
    for (int x = 0; x < picture.width; x += 2) {
        // An odd width's last pixel is paired with 0: width 5 gives 3 bytes, the last with a low
        // nibble of 0.
        const int right = x + 1 < picture.width ? picture.At(x + 1, y) : 0;
        row.push_back(static_cast<uint8_t>(picture.At(x, y) << 4 | right));
    }
    return row;
}

Bytes RowBytes(const Picture& picture, int y) {
    return Bytes(picture.indices.begin() + static_cast<ptrdiff_t>(y) * picture.width,
                 picture.indices.begin() + static_cast<ptrdiff_t>(y + 1) * picture.width);
}

int Exponent(int side) {
    int exponent = 0;
    // Finds the smallest power of two that reaches side, then rejects any side that isn't exactly
    // it: 64 gives 6, 48 stops at 6 and throws, and 0 throws too.
    while ((1 << exponent) < side) {
        ++exponent;
    }
    if ((1 << exponent) != side) {
        throw std::invalid_argument("texture sides must be powers of two");
    }
    return exponent;
}

}  // namespace

Picture PatternPicture(int width, int height, int colours, unsigned seed) {
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With seed 0 and 16 colours, pixel (1, 1) is (7 + 13 + 0 + 1) % 16 = 5.
            picture.indices.push_back(static_cast<uint8_t>((x * 7 + y * 13 + seed * 5 + x * y) % colours));
        }
    }
    return picture;
}

Picture Padded(const Picture& picture, int width, int height) {
    // Zero-filled at the new size, with the source copied to the top left, so the new sides must
    // be at least the source's.
    Picture padded{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0)};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            padded.indices[static_cast<size_t>(y) * width + x] = picture.At(x, y);
        }
    }
    return padded;
}

StoredPalette PatternPalette(int entries, unsigned seed, bool blackFirst) {
    StoredPalette palette;
    for (int i = 0; i < entries; ++i) {
        const unsigned red = (i * 3 + seed) % 32;
        const unsigned green = (i * 5 + seed * 7 + 1) % 32;
        const unsigned blue = (i + seed * 3 + 2) % 32;
        // Red takes bits 11 to 15, green 6 to 10, blue 1 to 5, with bit 0 set; entry 0 with seed 0
        // is 1 << 6 | 2 << 1 | 1 = 0x0045.
        palette.push_back(static_cast<uint16_t>(red << 11 | green << 6 | blue << 1 | 1));
    }
    if (blackFirst && !palette.empty()) {
        palette[0] = 0x0001;
    }
    return palette;
}

Rgb ExpectedColour(uint16_t entry) {
    // Each 5-bit component is multiplied by 8, so 31 becomes 248 and bit 0 is ignored; 0x0045
    // gives (0, 8, 16).
    const auto component = [&](int shift) { return static_cast<uint8_t>(((entry >> shift) & 31) * 8); };
    return {component(11), component(6), component(1)};
}

std::vector<Rgb> ExpectedColours(const StoredPalette& palette) {
    std::vector<Rgb> colours;
    for (const uint16_t entry : palette) {
        colours.push_back(ExpectedColour(entry));
    }
    return colours;
}

std::vector<Rgb> FireRampColours() {
    // Every entry is black except each 16th, a grey of level 16k: index 32 is (32, 32, 32), index
    // 240 is (240, 240, 240).
    std::vector<Rgb> colours(256, Rgb{0, 0, 0});
    for (int k = 0; k < 16; ++k) {
        const auto level = static_cast<uint8_t>(16 * k);
        colours[static_cast<size_t>(16 * k)] = {level, level, level};
    }
    return colours;
}

int SpriteStoredWidth(const SpriteImage& sprite) {
    const int multiple = sprite.eightBit ? 8 : 16;
    // Rounds up to 8 pixels for 8-bit sprites and 16 for 4-bit ones, so each stored row is whole
    // 8-byte units: 5 pixels at 4 bits store 16 pixels in 8 bytes.
    return (sprite.picture.width + multiple - 1) / multiple * multiple;
}

Bytes SpriteLump(const SpriteImage& sprite) {
    const int width = SpriteStoredWidth(sprite);
    const Picture stored = Padded(sprite.picture, width, sprite.picture.height);
    Bytes pixels;
    for (int y = 0; y < stored.height; ++y) {
        Bytes row = sprite.eightBit ? RowBytes(stored, y) : PackRowHighFirst(stored, y);
        // Odd rows are counted from the top of each tile; a tile height of 0 counts from the
        // image's top row.
        const int positionInTile = sprite.tileHeight > 0 ? y % sprite.tileHeight : y;
        if (positionInTile % 2 == 1) {
            InterleaveRow(row);
        }
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    Bytes lump;
    // Eight big-endian 16-bit header fields: 0, 0xFFFF for 8-bit or else 0, the pixel byte count
    // for 4-bit sprites only, the two offsets, the unpadded width and height, and the tile height.
    PutBe16(lump, 0);
    PutBe16(lump, sprite.eightBit ? 0xFFFF : 0);
    PutBe16(lump, sprite.eightBit ? 0 : static_cast<uint32_t>(pixels.size()));
    PutBe16(lump, static_cast<uint16_t>(sprite.xOffset));
    PutBe16(lump, static_cast<uint16_t>(sprite.yOffset));
    PutBe16(lump, static_cast<uint32_t>(sprite.picture.width));
    PutBe16(lump, static_cast<uint32_t>(sprite.picture.height));
    PutBe16(lump, static_cast<uint16_t>(sprite.tileHeight));
    lump.insert(lump.end(), pixels.begin(), pixels.end());
    PutPalette(lump, sprite.palette);
    return lump;
}

Bytes PaletteLump(const StoredPalette& palette) {
    Bytes lump(8, 0);
    PutPalette(lump, palette);
    return lump;
}

Bytes GraphicLump(const Picture& picture, const StoredPalette& palette) {
    Bytes lump;
    PutBe16(lump, 0);
    PutBe16(lump, 0);
    PutBe16(lump, static_cast<uint32_t>(picture.width));
    PutBe16(lump, static_cast<uint32_t>(picture.height));
    lump.insert(lump.end(), picture.indices.begin(), picture.indices.end());
    // A 5 x 3 picture ends at 8 + 15 = 23 bytes and gets one zero byte before the palette.
    while (lump.size() % 8 != 0) {
        lump.push_back(0);
    }
    PutPalette(lump, palette);
    return lump;
}

Bytes CloudLump(const Picture& picture, const StoredPalette& palette) {
    if (picture.width != 64 || picture.height != 64) {
        throw std::invalid_argument("CLOUD is 64 x 64");
    }
    // The header is not read: sizes that would mislead a reader that used it.
    Bytes lump;
    PutBe16(lump, 0);
    PutBe16(lump, 0);
    PutBe16(lump, 32);
    PutBe16(lump, 16);
    // Each 64-byte row is eight units, and 8 + 64 × 64 is already a multiple of 8, so no padding
    // precedes the palette.
    for (int y = 0; y < 64; ++y) {
        Bytes row = RowBytes(picture, y);
        if (y % 2 == 1) {
            InterleaveRow(row);
        }
        lump.insert(lump.end(), row.begin(), row.end());
    }
    PutPalette(lump, palette);
    return lump;
}

Bytes TextureLump(const Picture& picture, const std::vector<StoredPalette>& palettes) {
    if (picture.width < 2) {
        throw std::invalid_argument("a texture row holds at least one byte");
    }
    Bytes lump;
    PutBe16(lump, 0);
    // The sides are stored as base-2 exponents, and Exponent also rejects sides that are not
    // powers of two.
    PutBe16(lump, static_cast<uint32_t>(palettes.size()));
    PutBe16(lump, static_cast<uint32_t>(Exponent(picture.width)));
    PutBe16(lump, static_cast<uint32_t>(Exponent(picture.height)));
    for (int y = 0; y < picture.height; ++y) {
        Bytes row = PackRowHighFirst(picture, y);
        // With power-of-two widths, 16 pixels pack into exactly 8 bytes, the smallest row whose
        // halves can be swapped.
        if (picture.width >= 16 && y % 2 == 1) {
            InterleaveRow(row);
        }
        lump.insert(lump.end(), row.begin(), row.end());
    }
    while (lump.size() % 8 != 0) {
        lump.push_back(0);
    }
    for (const StoredPalette& palette : palettes) {
        PutPalette(lump, palette);
    }
    return lump;
}

std::vector<RegionRow> GraphicRows() {
    std::vector<RegionRow> rows;
    for (const char* name : {"SYMBOLS", "USLEGAL", "TITLE", "EVIL", "FIRE", "CLOUD", "QVCRED1", "QVCRED2", "ZRTCRED1",
                             "ZRTCRED2", "FINAL"}) {
        rows.push_back({name, "EPJX"});
    }
    rows.push_back({"JPCPAK", "J"});
    rows.push_back({"PLLEGAL", "PJX"});
    rows.push_back({"JPLEGAL", "PJ"});
    rows.push_back({"JAPFONT", "J"});
    return rows;
}

std::vector<RegionRow> HudSpriteRows() {
    std::vector<RegionRow> rows;
    for (const char* name : {"SFONT", "STATUS", "SPACE", "MOUNTA", "MOUNTB", "MOUNTC"}) {
        rows.push_back({name, "EPJX"});
    }
    for (int number = 1; number <= 45; ++number) {
        if (number != 17) {
            // Gives JPMSG01 to JPMSG45 with two digits, skipping 17: 44 rows.
            rows.push_back({(number < 10 ? "JPMSG0" : "JPMSG") + std::to_string(number), "PJ"});
        }
    }
    return rows;
}

bool RegionAccepts(const std::string& filter, Identity identity) {
    // A revision 1 identity matches the letter X whatever its region; any other matches its region
    // letter.
    const char letter = identity.revision == 1 ? 'X' : identity.region;
    return filter.find(letter) != std::string::npos;
}

namespace {

unsigned NameSeed(const std::string& name) {
    unsigned seed = 0;
    for (const char c : name) {
        // Base-31 hash with unsigned wrap-around, reduced to 0 to 999.
        seed = seed * 31 + static_cast<unsigned char>(c);
    }
    return seed % 1000;
}

}  // namespace

Picture MinimalGraphicPicture(const std::string& name) {
    // CLOUD must be 64 x 64 to pass CloudLump's check; every other graphic is 5 x 3.
    if (name == "CLOUD") {
        return PatternPicture(64, 64, 256, NameSeed(name));
    }
    return PatternPicture(5, 3, 256, NameSeed(name));
}

StoredPalette MinimalPalette(const std::string& name, int entries) {
    return PatternPalette(entries, NameSeed(name));
}

SpriteImage MinimalHudSprite(const std::string& name) {
    const unsigned seed = NameSeed(name);
    // 16 colours keep each index within a nibble, matching the 16-entry palette.
    return {PatternPicture(5, 2, 16, seed), false, static_cast<int16_t>(seed % 50), -3, 0, MinimalPalette(name, 16)};
}

SpriteImage MinimalRectoSprite() {
    return {PatternPicture(8, 1, 256, 1), true, 4, 5, 2, MinimalPalette("RECTO0", 256)};
}

void AddMinimalImages(GameContent& game) {
    game.sprites.push_back({"RECTO0", SpriteLump(MinimalRectoSprite()), Packing::Plain});
    for (const RegionRow& row : GraphicRows()) {
        if (!RegionAccepts(row.filter, game.identity)) {
            continue;
        }
        const Picture picture = MinimalGraphicPicture(row.name);
        // FIRE gets no palette entries, CLOUD takes its own layout, and every other graphic gets a
        // 256-entry palette.
        const Bytes lump = row.name == "CLOUD"  ? CloudLump(picture, MinimalPalette(row.name, 256))
                           : row.name == "FIRE" ? GraphicLump(picture, {})
                                                : GraphicLump(picture, MinimalPalette(row.name, 256));
        game.images.push_back({row.name, lump, Packing::Plain});
    }
    for (const RegionRow& row : HudSpriteRows()) {
        if (RegionAccepts(row.filter, game.identity)) {
            game.images.push_back({row.name, SpriteLump(MinimalHudSprite(row.name)), Packing::Plain});
        }
    }
}

void SetBe16(Bytes& bytes, size_t offset, uint16_t value) {
    // at() throws std::out_of_range when offset + 1 is past the end, so the bytes never grow.
    bytes.at(offset) = static_cast<uint8_t>(value >> 8);
    bytes.at(offset + 1) = static_cast<uint8_t>(value);
}

}  // namespace fixture
