/*
 * Converts the graphic lumps named by the revision's table rows into padded pictures with
 * 256-entry palettes. ConvertGraphics walks kGraphicTable in order, skips the rows that
 * rom::RowBelongsTo rejects, and sends CLOUD to ConvertCloud and every other name to
 * ConvertGraphic, which reads the header's size and has BuildGraphic place the rows. Every read of
 * a lump goes through LumpBytes::At, naming the stage and the field read.
 */
#include "gfx/graphics.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "common/byteorder.h"
#include "gfx/lump_bytes.h"

namespace gfx {

namespace {

struct GraphicTableRow {
    std::string_view name;
    const char* letters;
};

constexpr GraphicTableRow kGraphicTable[] = {
    {"SYMBOLS", "EPJX"},  {"USLEGAL", "EPJX"},  {"TITLE", "EPJX"},   {"EVIL", "EPJX"},     {"FIRE", "EPJX"},
    {"CLOUD", "EPJX"},    {"QVCRED1", "EPJX"},  {"QVCRED2", "EPJX"}, {"ZRTCRED1", "EPJX"}, {"ZRTCRED2", "EPJX"},
    {"FINAL", "EPJX"},    {"JPCPAK", "J"},      {"PLLEGAL", "PJX"},  {"JPLEGAL", "PJ"},    {"JAPFONT", "J"},
};

constexpr int kHeaderSize = 8;
constexpr int64_t kPaletteBytes = int64_t{kFullPalette} * kRgba5551Size;

constexpr int kCloudSide = 64;
constexpr int kCloudPixels = kCloudSide * kCloudSide;
// CLOUD's palette follows its pixels at once: 8 + 4096 = 4104.
constexpr int kCloudPaletteOffset = kHeaderSize + kCloudPixels;

struct GraphicHeader {
    uint16_t width;
    uint16_t height;
};

// Exchanges the two 4-byte halves of every 8-byte unit of the odd rows of a
// 64-pixel-wide picture.
void ExchangeOddRowHalves(std::span<uint8_t> pixels) {
    // A row is 64 bytes, so unit / 64 is its row: unit 64 opens row 1 and is exchanged, while unit
    // 128 opens row 2 and is kept.
    for (size_t unit = 0; unit + 8 <= pixels.size(); unit += 8) {
        if (unit / kCloudSide % 2 == 1) {
            ExchangeUnitHalves(pixels, unit);
        }
    }
}

// FIRE's palette: a grey ramp on entries 0, 16, ..., 240, every other entry
// clear.
Palette256 FireRamp() {
    Palette256 palette{};
    for (int k = 0; k < 16; ++k) {
        // k = 15 gives level 240 at entry 240; the ramp never reaches 255.
        const auto level = static_cast<uint8_t>(16 * k);
        palette[16 * k] = {level, level, level, 255};
    }
    return palette;
}

GraphicRecord BuildGraphic(const GraphicHeader& header, std::span<const uint8_t> pixels,
                           std::span<const uint8_t> paletteBytes) {
    GraphicRecord record;
    // A stored 13 x 10 picture gives a 16 x 12 record, with the 13 x 10 area copied at its top
    // left.
    record.width = static_cast<int32_t>(RoundUp(header.width, 4));
    record.height = static_cast<int32_t>(RoundUp(header.height, 4));
    record.pixels = AllocPixels(int64_t{record.width} * record.height);
    for (size_t y = 0; y < header.height; ++y) {
        // Source rows lie packed at the stored width; the padding to 8 comes only after the last
        // row.
        const auto row = pixels.subspan(y * header.width, header.width);
        std::copy(row.begin(), row.end(), record.pixels.data() + y * static_cast<size_t>(record.width));
    }
    ConvertPalette(record.palette, paletteBytes, kFullPalette);
    return record;
}

GraphicRecord ConvertCloud(const LumpBytes& lump) {
    // The header is never read: CLOUD is taken as 64 x 64 whatever it says.
    const auto pixels = lump.At("Gfx_ConvertCloud", "pixels", kHeaderSize, kCloudPixels);
    const auto paletteBytes = lump.At("Gfx_ConvertCloud", "palette", kCloudPaletteOffset, kPaletteBytes);
    GraphicRecord record;
    record.width = kCloudSide;
    record.height = kCloudSide;
    record.pixels.assign(pixels.begin(), pixels.end());
    ExchangeOddRowHalves(record.pixels);
    ConvertPalette(record.palette, paletteBytes, kFullPalette);
    return record;
}

GraphicRecord ConvertGraphic(const LumpBytes& lump, std::string_view name) {
    const auto h = lump.At("Gfx_ConvertGraphics", "header", 0, kHeaderSize);
    const GraphicHeader header{common::ReadBe16(h.data() + 4), common::ReadBe16(h.data() + 6)};
    // 13 x 10 = 130 pixel bytes pad to 136, so the palette starts at 8 + 136 = 144.
    const int64_t paddedSize = RoundUp(int64_t{header.width} * header.height, 8);
    const auto pixels = lump.At("Gfx_ConvertGraphics", "pixels", kHeaderSize, paddedSize);
    const bool fire = name == "FIRE";
    // FIRE stores no palette, so nothing past its pixels is read; FireRamp replaces whatever
    // BuildGraphic converted.
    const auto paletteBytes =
        fire ? std::span<const uint8_t>{}
             : lump.At("Gfx_ConvertGraphics", "palette", kHeaderSize + paddedSize, kPaletteBytes);
    GraphicRecord record = BuildGraphic(header, pixels, paletteBytes);
    if (fire) {
        record.palette = FireRamp();
    }
    return record;
}

}  // namespace

std::vector<GraphicRecord> ConvertGraphics(const rom::EmbeddedIwad& iwad, const rom::CartridgeRevision& revision,
                                           common::Log& log) {
    std::vector<GraphicRecord> graphics;
    for (const GraphicTableRow& row : kGraphicTable) {
        if (!rom::RowBelongsTo(row.letters, revision)) {
            continue;
        }
        const LumpBytes lump(iwad, iwad.GetLump(row.name));
        // The reference is used at once, before another emplace_back could move the vector's
        // elements.
        GraphicRecord& record = graphics.emplace_back(row.name == "CLOUD" ? ConvertCloud(lump)
                                                                           : ConvertGraphic(lump, row.name));
        record.lumpIndex = lump.index();
        log.Progress("Converting GFX...");
    }
    return graphics;
}

}  // namespace gfx
