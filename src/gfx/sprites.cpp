/*
 * Converts the sprite lumps between S_START and S_END, then the HUD sprites of the cartridge's
 * revision, into records of one SpriteSet. Palette lumps become SpritePalettes instead. A single
 * SpriteConverter appends to the set: it reads each image's header, unpacks the pixels to one
 * index a byte, undoes the row interleave and, for 4-bit sprites between the markers, packs them
 * two a byte again. GrabTable later looks up the normal sprites' offsets by lump index.
 * SpritePaletteChoice keeps the last palette and its prefix from one call to the next, so its
 * calls must come in output order.
 */
#include "gfx/sprites.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/byteorder.h"
#include "common/error.h"
#include "gfx/lump_bytes.h"

namespace gfx {

namespace {

// Pixels start at this offset, and a 4-bit sprite's palette offset counts from it.
constexpr int kHeaderSize = 16;
constexpr int kPaletteLumpHeaderSize = 8;
constexpr int16_t kEightBitFormat = -1;
// Sprites and palette lumps are matched on this many leading name characters; Prefix holds one
// more byte, so it always ends in a zero.
constexpr size_t kPrefixLength = 4;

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

    // Only -1 means 8 bits; every other format value is read as 4 bits.
    bool eightBit() const { return format == kEightBitFormat; }
};

struct HudSpriteRow {
    std::string name;
    const char* letters;
};

// The HUD sprites, in output order: six for every revision, then the
// Japanese messages 1 to 45 (there is no 17) for the 'P' and 'J' cartridges.
const std::vector<HudSpriteRow>& HudSpriteTable() {
    // Built once, on the first call; C++ makes this static's initialisation thread-safe. It yields
    // 6 + 44 = 50 rows.
    static const std::vector<HudSpriteRow> table = [] {
        std::vector<HudSpriteRow> rows;
        for (const char* name : {"SFONT", "STATUS", "SPACE", "MOUNTA", "MOUNTB", "MOUNTC"}) {
            // The letters are string literals, so the stored pointers stay valid for the whole
            // program.
            rows.push_back({name, "EPJX"});
        }
        for (int number = 1; number <= 45; ++number) {
            if (number != 17) {
                char name[16];
                // For example, 5 gives "JPMSG05"; push_back copies the buffer into the row's
                // std::string, so the buffer can go out of scope.
                std::snprintf(name, sizeof name, "JPMSG%02d", number);
                rows.push_back({name, "PJ"});
            }
        }
        return rows;
    }();
    return table;
}

SpriteHeader ReadSpriteHeader(const LumpBytes& lump) {
    // Offset 0 is never read. field(10) and field(12) stay unsigned, so width and height can reach
    // 65535.
    const std::span<const uint8_t> h = lump.At("Gfx_ConvertSprite", "header", 0, kHeaderSize);
    const auto field = [&](int offset) { return common::ReadBe16(h.data() + offset); };
    return {static_cast<int16_t>(field(2)), static_cast<int16_t>(field(4)),  static_cast<int16_t>(field(6)),
            static_cast<int16_t>(field(8)), field(10), field(12), static_cast<int16_t>(field(14))};
}

int32_t PaddedWidth(const SpriteHeader& header) {
    // For example, width 13 gives 16 in either format; width 20 gives 24 at 8 bits and 32 at 4
    // bits.
    return static_cast<int32_t>(RoundUp(header.width, header.eightBit() ? 8 : 16));
}

// One palette index a byte, rows still in the stored order.
std::vector<uint8_t> UnpackStoredPixels(const LumpBytes& lump, const SpriteHeader& header, int64_t pixelCount) {
    std::vector<uint8_t> pixels;
    if (header.eightBit()) {
        const auto data = lump.At("Gfx_ConvertSprite", "pixels", kHeaderSize, pixelCount);
        pixels.assign(data.begin(), data.end());
        return pixels;
    }
    // Width is a multiple of 16 here, so pixelCount is even. The high nibble comes out first
    // because it is the stored left pixel.
    const auto data = lump.At("Gfx_ConvertSprite", "pixels", kHeaderSize, pixelCount / 2);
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
    // With tileHeight 4, rows 0 to 7 sit at positions 0,1,2,3,0,1,2,3, so rows 1, 3, 5 and 7 are
    // exchanged. With tileHeight 3, rows 1 and 4 are exchanged. With tileHeight 1, no row is.
    const int32_t position = tileHeight >= 1 ? row % tileHeight : row;
    return position % 2 == 1;
}

// Undoes the row interleave: in an exchanged row the two halves of every
// 8-byte unit, 16 pixels at 4 bits or 8 pixels at 8 bits, trade places.
void Deinterleave(std::span<const uint8_t> stored, std::span<uint8_t> out, int32_t width, const SpriteHeader& header) {
    // Pixels are one a byte here, so one 8-byte stored unit covers 16 pixels at 4 bits or 8 pixels
    // at 8 bits. The padded width is a multiple of this group, so no unit runs past a row's end.
    const size_t group = header.eightBit() ? 8 : 16;
    const int32_t rows = header.height;
    for (int32_t row = 0; row < rows; ++row) {
        const size_t start = static_cast<size_t>(row) * static_cast<size_t>(width);
        const auto in = stored.subspan(start, static_cast<size_t>(width));
        const auto line = out.subspan(start, static_cast<size_t>(width));
        std::copy(in.begin(), in.end(), line.begin());
        if (RowExchanged(row, header.tileHeight)) {
            for (size_t unit = 0; unit < line.size(); unit += group) {
                // Rotating by half a group swaps the halves: at 8 bits, pixels 0..7 become
                // 4,5,6,7,0,1,2,3.
                std::rotate(line.begin() + unit, line.begin() + unit + group / 2, line.begin() + unit + group);
            }
        }
    }
}

// Packs two pixels a byte in place, the left one in the low nibble.
void PackFourBit(std::span<uint8_t> pixels) {
    // Byte i/2 is never ahead of pixel i, so each pair is read before it is overwritten; pixels 3
    // and 5 give 0x53. The vector keeps its length, and only its first half holds the packed
    // image.
    for (size_t i = 0; i + 1 < pixels.size(); i += 2) {
        pixels[i / 2] = static_cast<uint8_t>(pixels[i + 1] << 4 | pixels[i]);
    }
}

// Turns sprite lumps into the records of one set.
class SpriteConverter {
public:
    SpriteConverter(const rom::EmbeddedIwad& iwad, SpriteSet& sprites) : iwad_(iwad), sprites_(sprites) {}

    // Converts the lump read for directory entry `lump.index()` into a
    // record of `records`, or a palette lump into a sprite palette.
    void Convert(const LumpBytes& lump, std::vector<SpriteRecord>& records) {
        // Lumps whose directory size is zero yield neither a record nor a palette.
        if (iwad_.entry(lump.index()).size == 0) {
            return;
        }
        if (lump.name().view().starts_with("PAL")) {
            ConvertPalette(lump);
        } else {
            records.push_back(ConvertImage(lump));
        }
    }

private:
    void ConvertPalette(const LumpBytes& lump) {
        // The check runs before the palette is added, so 24 palettes pass and the 25th fails.
        if (sprites_.palettes.size() >= kMaxSpritePalettes) {
            common::Fail("Gfx_ConvertSprite: More than %i sprite palettes", kMaxSpritePalettes);
        }
        const auto entries = lump.At("Gfx_ConvertSprite", "palette", kPaletteLumpHeaderSize,
                                     int64_t{kFullPalette} * kRgba5551Size);
        SpritePalette& palette = sprites_.palettes.emplace_back();
        gfx::ConvertPalette(palette.colours, entries, kFullPalette);
        palette.name = iwad_.entry(lump.index()).name;
        // Choose compares this name from its fourth character on, just after "PAL".
        palette.name[0] = static_cast<char>(palette.name[0] & 0x7F);
    }

    bool InsideSpriteMarkers(int lumpIndex) const {
        // The HUD sprites' lumps lie outside the markers, so this is false for them.
        return lumpIndex >= iwad_.GetLump("S_START") && lumpIndex <= iwad_.GetLump("S_END");
    }

    // The three key sprites show their black index 0 as transparent.
    bool IsKeySprite(int lumpIndex) const {
        return lumpIndex == iwad_.GetLump("RKEYA0") || lumpIndex == iwad_.GetLump("YKEYA0") ||
               lumpIndex == iwad_.GetLump("BKEYA0");
    }

    SpriteRecord ConvertImage(const LumpBytes& lump) {
        // Normal and HUD sprites share the limit: 2048 records in all pass, and the next one
        // fails.
        if (sprites_.normal.size() + sprites_.hud.size() >= kMaxSprites) {
            common::Fail("Gfx_ConvertSprite: More than %i sprites", kMaxSprites);
        }
        const int lumpIndex = lump.index();
        const SpriteHeader header = ReadSpriteHeader(lump);
        const int32_t width = PaddedWidth(header);
        // 64 bits because a padded width of 65536 times a height of 65535 overflows int32.
        const int64_t pixelCount = int64_t{width} * header.height;
        const std::vector<uint8_t> stored = UnpackStoredPixels(lump, header, pixelCount);
        const bool inside = InsideSpriteMarkers(lumpIndex);
        // Used only in the 8-bit branches, where pixelCount is also the number of pixel bytes.
        const int64_t paletteAfterPixels = kHeaderSize + pixelCount;
        const int64_t fullPaletteBytes = int64_t{kFullPalette} * kRgba5551Size;

        SpriteRecord record;
        // A 4-bit sprite reads 16 entries at 16 + the signed offset. An 8-bit HUD sprite must hold
        // a full palette after its pixels. An 8-bit sprite between the markers keeps one only if
        // the lump holds it; otherwise `palette` stays all zero.
        if (!header.eightBit()) {
            const auto entries = lump.At("Gfx_ConvertSprite", "palette", int64_t{kHeaderSize} + header.paletteOffset,
                                         kPaletteBlock * kRgba5551Size);
            gfx::ConvertPalette(record.palette, entries, kPaletteBlock);
        } else if (!inside) {
            const auto entries = lump.At("Gfx_ConvertSprite", "palette", paletteAfterPixels, fullPaletteBytes);
            gfx::ConvertPalette(record.palette, entries, kFullPalette);
        } else if (lump.Holds(paletteAfterPixels, fullPaletteBytes)) {
            // Read now for the output, which may choose it over a palette lump.
            const auto entries = lump.At("Gfx_ConvertSprite", "palette", paletteAfterPixels, fullPaletteBytes);
            auto lumpPalette = std::make_unique<Palette256>();
            gfx::ConvertPalette(*lumpPalette, entries, kFullPalette);
            record.lumpPalette = std::move(lumpPalette);
        }
        record.lumpIndex = lumpIndex;
        record.width = width;
        record.height = header.height;
        record.xOffset = header.xOffset;
        record.yOffset = header.yOffset;
        // A 4-bit HUD sprite therefore keeps one byte a pixel and is written with 256 entries, of
        // which only the first 16 were converted.
        record.fullPalette = !inside || header.eightBit();
        // Strictly after RECTO0 in the directory, whether the sprite is normal or HUD. An x offset
        // of 10, for example, becomes -150.
        if (iwad_.GetLump("RECTO0") < lumpIndex) {
            record.xOffset = static_cast<int16_t>(record.xOffset + kRectoXShift);
            record.yOffset = static_cast<int16_t>(record.yOffset + kRectoYShift);
        }
        record.pixels = AllocPixels(pixelCount);
        // Deinterleave writes all pixelCount bytes, the size `stored` also has.
        Deinterleave(stored, record.pixels, width, header);
        if (!record.fullPalette) {
            PackFourBit(record.pixels);
            if (IsKeySprite(lumpIndex)) {
                // Setting the colour to black, with alpha kept, makes index 0 transparent through
                // IndexZeroTransparent's black-first-entry rule.
                record.palette[0] = {0, 0, 0, record.palette[0].a};
            }
        }
        return record;
    }

    const rom::EmbeddedIwad& iwad_;
    SpriteSet& sprites_;
};

using Prefix = std::array<char, kPrefixLength + 1>;

Prefix SpritePrefix(const rom::EmbeddedIwad& iwad, int lumpIndex) {
    // Zero-filled, so a name shorter than 4 characters leaves zeros after it.
    Prefix prefix{};
    const rom::LumpName name(iwad.entry(lumpIndex).name);
    const std::string_view text = name.view().substr(0, kPrefixLength);
    std::copy(text.begin(), text.end(), prefix.begin());
    return prefix;
}

}  // namespace

SpriteSet ConvertSprites(const rom::EmbeddedIwad& iwad, const rom::CartridgeRevision& revision, common::Log& log) {
    SpriteSet sprites;
    SpriteConverter converter(iwad, sprites);
    for (int lumpIndex = iwad.GetLump("S_START") + 1; lumpIndex < iwad.GetLump("S_END"); ++lumpIndex) {
        converter.Convert(LumpBytes(iwad, lumpIndex), sprites.normal);
        log.Progress("Converting Sprites...");
    }
    for (const HudSpriteRow& row : HudSpriteTable()) {
        if (rom::RowBelongsTo(row.letters, revision)) {
            converter.Convert(LumpBytes(iwad, iwad.GetLump(row.name)), sprites.hud);
            log.Progress("Converting Hud Sprites...");
        }
    }
    return sprites;
}

std::vector<uint8_t> PaletteLump(const SpritePalette& palette) {
    std::vector<uint8_t> rgb(3 * palette.colours.size());
    for (size_t i = 0; i < palette.colours.size(); ++i) {
        rgb[3 * i] = palette.colours[i].r;
        rgb[3 * i + 1] = palette.colours[i].g;
        rgb[3 * i + 2] = palette.colours[i].b;
    }
    return rgb;
}

GrabTable::GrabTable(const std::vector<SpriteRecord>& normalSprites) {
    for (const SpriteRecord& sprite : normalSprites) {
        // emplace leaves an existing key untouched, so the first sprite made from each lump
        // supplies the offsets.
        byLump_.emplace(sprite.lumpIndex, MakeGrabOffsets(sprite.xOffset, sprite.yOffset));
    }
}

std::optional<GrabOffsets> GrabTable::For(int lumpIndex) const {
    const auto found = byLump_.find(lumpIndex);
    // Lumps without a normal sprite, such as the HUD sprites' lumps, give no offsets.
    return found == byLump_.end() ? std::nullopt : std::optional(found->second);
}

const Palette256& SpritePaletteChoice::Choose(const SpriteRecord& sprite, std::span<const SpritePalette> palettes,
                                              const rom::EmbeddedIwad& iwad) {
    const Prefix prefix = SpritePrefix(iwad, sprite.lumpIndex);
    // Skips "PAL" and compares 4 characters; strncmp stops early where both names hold a zero.
    const auto shared = std::find_if(palettes.begin(), palettes.end(), [&](const SpritePalette& p) {
        return std::strncmp(p.name.data() + 3, prefix.data(), kPrefixLength) == 0;
    });
    if (shared != palettes.end()) {
        chosen_ = shared->colours;
    } else if (std::strncmp(prefix.data(), prefix_.data(), kPrefixLength) == 0) {
        return chosen_;
    } else if (sprite.lumpPalette) {
        chosen_ = *sprite.lumpPalette;
    } else {
        // Reached only when no palette lump matches, the prefix differs from the last one and the
        // lump held no palette after its pixels.
        FailOutsideLump("Gfx_AddSprite", "palette", rom::LumpName(iwad.entry(sprite.lumpIndex).name));
    }
    // Remembered so that the next sprite with the same prefix, lacking a palette lump, reuses
    // `chosen_`.
    prefix_ = prefix;
    // The reference points into this object; its contents change at the next Choose that picks a
    // new palette.
    return chosen_;
}

}  // namespace gfx
