#include "gfx/sprites.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/byteorder.h"
#include "common/log.h"
#include "gfx/lump_access.h"
#include "rom/identify.h"
#include "rom/iwad.h"
#include "wad/output_wad.h"

Palette256 workPalette;

namespace {

constexpr int kHeaderSize = 16;
constexpr int kPaletteLumpHeaderSize = 8;
constexpr int kPaletteLumpSize = kFullPalette * 3;
constexpr int16_t kEightBitFormat = -1;
constexpr int kPrefixLength = 4;

// Sprites after RECTO0 in the directory are drawn relative to another origin.
constexpr int16_t kRectoXShift = -160;
constexpr int16_t kRectoYShift = -208;

struct SpriteHeader {
    int16_t format;
    int16_t paletteOffset;
    int16_t xOffset;
    int16_t yOffset;
    uint16_t width;
    uint16_t height;
    int16_t tileHeight;

    bool eightBit() const { return format == kEightBitFormat; }
};

struct HudSpriteRow {
    std::string name;
    const char* filter;
};

std::vector<SpriteRecord> spriteRecords;
size_t normalSpriteCount = 0;
std::vector<SpritePalette> spritePalettes;
// The sprite prefix whose palette workPalette holds.
std::array<char, kPrefixLength + 1> lastPalettePrefix{"NULL"};

// The HUD sprites, in output order: six for every region, then the Japanese
// messages 1 to 45 (there is no 17) for the 'P' and 'J' cartridges.
const std::vector<HudSpriteRow>& HudSpriteTable() {
    static const std::vector<HudSpriteRow> table = [] {
        std::vector<HudSpriteRow> rows;
        for (const char* name : {"SFONT", "STATUS", "SPACE", "MOUNTA", "MOUNTB", "MOUNTC"}) {
            rows.push_back({name, "EPJX"});
        }
        for (int number = 1; number <= 45; ++number) {
            if (number != 17) {
                char name[16];
                std::snprintf(name, sizeof name, "JPMSG%02d", number);
                rows.push_back({name, "PJ"});
            }
        }
        return rows;
    }();
    return table;
}

SpriteHeader ReadSpriteHeader(int lumpIndex) {
    const std::span<const uint8_t> h = Gfx_LumpBytes("Gfx_ConvertSprite", "header", lumpIndex, 0, kHeaderSize);
    const auto field = [&](int offset) { return ReadBe16(h.data() + offset); };
    return {static_cast<int16_t>(field(2)), static_cast<int16_t>(field(4)),  static_cast<int16_t>(field(6)),
            static_cast<int16_t>(field(8)), field(10), field(12), static_cast<int16_t>(field(14))};
}

int32_t PaddedWidth(const SpriteHeader& header) {
    return static_cast<int32_t>(Gfx_RoundUp(header.width, header.eightBit() ? 8 : 16));
}

bool InsideSpriteMarkers(int lumpIndex) {
    return lumpIndex >= Wad_GetLumpNum("S_START") && lumpIndex <= Wad_GetLumpNum("S_END");
}

// One palette index a byte, rows still in the stored order.
std::vector<uint8_t> UnpackStoredPixels(int lumpIndex, const SpriteHeader& header, int64_t pixelCount) {
    std::vector<uint8_t> pixels;
    if (header.eightBit()) {
        const auto data = Gfx_LumpBytes("Gfx_ConvertSprite", "pixels", lumpIndex, kHeaderSize, pixelCount);
        pixels.assign(data.begin(), data.end());
        return pixels;
    }
    const auto data = Gfx_LumpBytes("Gfx_ConvertSprite", "pixels", lumpIndex, kHeaderSize, pixelCount / 2);
    pixels.reserve(static_cast<size_t>(pixelCount));
    for (const uint8_t b : data) {
        pixels.push_back(static_cast<uint8_t>(b >> 4));
        pixels.push_back(b & 0x0F);
    }
    return pixels;
}

// Within a tile of T rows the rows at odd positions are stored exchanged; a
// tile height of 0 or less never ends a tile.
bool RowExchanged(int32_t row, int16_t tileHeight) {
    const int32_t position = tileHeight >= 1 ? row % tileHeight : row;
    return position % 2 == 1;
}

// Undoes the row interleave: in an exchanged row the two halves of every
// 8-byte unit, 16 pixels at 4 bits or 8 pixels at 8 bits, trade places.
void Deinterleave(std::span<const uint8_t> stored, std::span<uint8_t> out, int32_t width, const SpriteHeader& header) {
    const size_t group = header.eightBit() ? 8 : 16;
    const int32_t rows = header.height;
    for (int32_t row = 0; row < rows; ++row) {
        const size_t start = static_cast<size_t>(row) * static_cast<size_t>(width);
        const auto in = stored.subspan(start, static_cast<size_t>(width));
        const auto line = out.subspan(start, static_cast<size_t>(width));
        std::copy(in.begin(), in.end(), line.begin());
        if (RowExchanged(row, header.tileHeight)) {
            for (size_t unit = 0; unit < line.size(); unit += group) {
                std::rotate(line.begin() + unit, line.begin() + unit + group / 2, line.begin() + unit + group);
            }
        }
    }
}

// Packs two pixels a byte in place, the left one in the low nibble.
void PackFourBit(std::span<uint8_t> pixels) {
    for (size_t i = 0; i + 1 < pixels.size(); i += 2) {
        pixels[i / 2] = static_cast<uint8_t>(pixels[i + 1] << 4 | pixels[i]);
    }
}

// The three key sprites show their black index 0 as transparent.
bool IsKeySprite(int lumpIndex) {
    return lumpIndex == Wad_GetLumpNum("RKEYA0") || lumpIndex == Wad_GetLumpNum("YKEYA0") ||
           lumpIndex == Wad_GetLumpNum("BKEYA0");
}

void ConvertSpritePalette(int lumpIndex) {
    if (spritePalettes.size() >= kMaxSpritePalettes) {
        Sys_Error("Gfx_ConvertSprite: More than %i sprite palettes", kMaxSpritePalettes);
    }
    const auto entries = Gfx_LumpBytes("Gfx_ConvertSprite", "palette", lumpIndex, kPaletteLumpHeaderSize,
                                       int64_t{kFullPalette} * kRgba5551Size);
    SpritePalette& palette = spritePalettes.emplace_back();
    Gfx_ConvertPalette(palette.colours, entries, kFullPalette);
    palette.name = iwadDirectory.entries[lumpIndex].name;
    palette.name[0] = static_cast<char>(palette.name[0] & 0x7F);
}

void ConvertSpriteImage(int lumpIndex) {
    if (spriteRecords.size() >= kMaxSprites) {
        Sys_Error("Gfx_ConvertSprite: More than %i sprites", kMaxSprites);
    }
    const SpriteHeader header = ReadSpriteHeader(lumpIndex);
    const int32_t width = PaddedWidth(header);
    const int64_t pixelCount = int64_t{width} * header.height;
    const std::vector<uint8_t> stored = UnpackStoredPixels(lumpIndex, header, pixelCount);
    const bool inside = InsideSpriteMarkers(lumpIndex);

    SpriteRecord record;
    if (!header.eightBit()) {
        const auto entries = Gfx_LumpBytes("Gfx_ConvertSprite", "palette", lumpIndex,
                                           int64_t{kHeaderSize} + header.paletteOffset, kPaletteBlock * kRgba5551Size);
        Gfx_ConvertPalette(record.palette, entries, kPaletteBlock);
    } else if (!inside) {
        const auto entries = Gfx_LumpBytes("Gfx_ConvertSprite", "palette", lumpIndex, kHeaderSize + pixelCount,
                                           int64_t{kFullPalette} * kRgba5551Size);
        Gfx_ConvertPalette(record.palette, entries, kFullPalette);
    } else if (Gfx_LumpHolds(lumpIndex, kHeaderSize + pixelCount, int64_t{kFullPalette} * kRgba5551Size)) {
        // Read now for the output, which may choose it over a palette lump.
        const auto entries = loadedLumps[lumpIndex].span().subspan(static_cast<size_t>(kHeaderSize + pixelCount));
        auto lumpPalette = std::make_unique<Palette256>();
        Gfx_ConvertPalette(*lumpPalette, entries, kFullPalette);
        record.lumpPalette = std::move(lumpPalette);
    }
    record.lumpIndex = lumpIndex;
    record.width = width;
    record.height = header.height;
    record.xOffset = header.xOffset;
    record.yOffset = header.yOffset;
    record.fullPalette = !inside || header.eightBit();
    if (Wad_GetLumpNum("RECTO0") < lumpIndex) {
        record.xOffset = static_cast<int16_t>(record.xOffset + kRectoXShift);
        record.yOffset = static_cast<int16_t>(record.yOffset + kRectoYShift);
    }
    record.pixels = Gfx_AllocPixels(pixelCount);
    Deinterleave(stored, record.pixels.span(), width, header);
    if (!record.fullPalette) {
        PackFourBit(record.pixels.span());
        if (IsKeySprite(lumpIndex)) {
            record.palette[0] = {0, 0, 0, record.palette[0].a};
        }
    }
    spriteRecords.push_back(std::move(record));
}

std::array<char, kPrefixLength + 1> SpritePrefix(int lumpIndex) {
    std::array<char, kPrefixLength + 1> prefix{};
    const LumpName name(iwadDirectory.entries[lumpIndex].name);
    const std::string_view text = name.view().substr(0, kPrefixLength);
    std::copy(text.begin(), text.end(), prefix.begin());
    return prefix;
}

// Chooses the palette of an 8-bit normal sprite into workPalette: the palette
// lump named for its prefix; else the palette already there when it was
// chosen for the same prefix; else the sprite's own.
void ChooseSpritePalette(const SpriteRecord& sprite) {
    const auto prefix = SpritePrefix(sprite.lumpIndex);
    const auto shared = std::find_if(spritePalettes.begin(), spritePalettes.end(), [&](const SpritePalette& p) {
        return std::strncmp(p.name.data() + 3, prefix.data(), kPrefixLength) == 0;
    });
    if (shared != spritePalettes.end()) {
        workPalette = shared->colours;
    } else if (std::strncmp(prefix.data(), lastPalettePrefix.data(), kPrefixLength) == 0) {
        return;
    } else if (sprite.lumpPalette) {
        workPalette = *sprite.lumpPalette;
    } else {
        Gfx_LumpBytesOutside("Gfx_AddSprite", "palette", sprite.lumpIndex);
    }
    lastPalettePrefix = prefix;
}

}  // namespace

void Gfx_ConvertSprite(int lumpIndex) {
    const LumpEntry& entry = iwadDirectory.entries[lumpIndex];
    if (entry.size == 0) {
        return;
    }
    if (LumpName(entry.name).view().starts_with("PAL")) {
        ConvertSpritePalette(lumpIndex);
    } else {
        ConvertSpriteImage(lumpIndex);
    }
}

void Gfx_ConvertSprites() {
    for (int lumpIndex = Wad_GetLumpNum("S_START") + 1; lumpIndex < Wad_GetLumpNum("S_END"); ++lumpIndex) {
        Gfx_LoadLump(lumpIndex, false);
        Gfx_ConvertSprite(lumpIndex);
        Gfx_ReleaseLump(lumpIndex);
        Log_Progress("Converting Sprites...");
    }
    normalSpriteCount = spriteRecords.size();
    for (const HudSpriteRow& row : HudSpriteTable()) {
        if (Rom_RegionMatches(row.filter)) {
            const int lumpIndex = Wad_GetLumpNum(row.name);
            Gfx_LoadLump(lumpIndex, false);
            Gfx_ConvertSprite(lumpIndex);
            Gfx_ReleaseLump(lumpIndex);
            Log_Progress("Converting Hud Sprites...");
        }
    }
}

void Gfx_AddSprite(const SpriteRecord& sprite) {
    MemBlock png;
    if (sprite.fullPalette) {
        ChooseSpritePalette(sprite);
        png = Png_Create(sprite.width, sprite.height, kFullPalette / kPaletteBlock, workPalette, 8,
                         sprite.pixels.span(), sprite.lumpIndex);
    } else {
        png = Png_Create(sprite.width, sprite.height, 1, sprite.palette, 4, sprite.pixels.span(), sprite.lumpIndex);
    }
    Gfx_AddImageLump(sprite.lumpIndex, std::move(png));
}

void Gfx_AddHudSprite(const SpriteRecord& sprite) {
    Gfx_AddImageLump(sprite.lumpIndex, Png_Create(sprite.width, sprite.height, kFullPalette / kPaletteBlock,
                                                  sprite.palette, 8, sprite.pixels.span(), sprite.lumpIndex));
}

void Gfx_AddPaletteLump(const SpritePalette& palette) {
    std::array<uint8_t, kPaletteLumpSize> rgb{};
    for (size_t i = 0; i < palette.colours.size(); ++i) {
        rgb[3 * i] = palette.colours[i].r;
        rgb[3 * i + 1] = palette.colours[i].g;
        rgb[3 * i + 2] = palette.colours[i].b;
    }
    Wad_AddLump(std::string_view(palette.name.data(), strnlen(palette.name.data(), palette.name.size())),
                kPaletteLumpSize, rgb.data());
}

std::span<const SpriteRecord> Gfx_NormalSprites() {
    return std::span<const SpriteRecord>(spriteRecords).first(normalSpriteCount);
}

std::span<const SpriteRecord> Gfx_HudSprites() {
    return std::span<const SpriteRecord>(spriteRecords).subspan(normalSpriteCount);
}

std::span<const SpritePalette> Gfx_SpritePalettes() {
    return spritePalettes;
}

const SpriteRecord* Gfx_FindNormalSprite(int lumpIndex) {
    const auto normal = Gfx_NormalSprites();
    const auto found = std::find_if(normal.begin(), normal.end(),
                                    [&](const SpriteRecord& sprite) { return sprite.lumpIndex == lumpIndex; });
    return found == normal.end() ? nullptr : &*found;
}

void Gfx_ResetSprites() {
    spriteRecords.clear();
    normalSpriteCount = 0;
    spritePalettes.clear();
    workPalette = {};
    lastPalettePrefix = {"NULL"};
}
