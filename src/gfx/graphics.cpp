#include "gfx/graphics.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "common/byteorder.h"
#include "common/log.h"
#include "gfx/lump_access.h"
#include "rom/identify.h"
#include "rom/iwad.h"

namespace {

struct GfxTableRow {
    std::string_view name;
    const char* filter;
};

constexpr GfxTableRow kGfxTable[] = {
    {"SYMBOLS", "EPJX"},  {"USLEGAL", "EPJX"},  {"TITLE", "EPJX"}, {"EVIL", "EPJX"},    {"FIRE", "EPJX"},
    {"CLOUD", "EPJX"},    {"QVCRED1", "EPJX"},  {"QVCRED2", "EPJX"}, {"ZRTCRED1", "EPJX"}, {"ZRTCRED2", "EPJX"},
    {"FINAL", "EPJX"},    {"JPCPAK", "J"},      {"PLLEGAL", "PJX"}, {"JPLEGAL", "PJ"},   {"JAPFONT", "J"},
};

constexpr int kHeaderSize = 8;
constexpr int64_t kPaletteBytes = int64_t{kFullPalette} * kRgba5551Size;

constexpr int kCloudSide = 64;
constexpr int kCloudPixels = kCloudSide * kCloudSide;
constexpr int kCloudPaletteOffset = kHeaderSize + kCloudPixels;

std::array<GraphicRecord, std::size(kGfxTable)> graphicRecords;

struct GraphicHeader {
    uint16_t width;
    uint16_t height;
};

// Exchanges the two 4-byte halves of every 8-byte unit of the odd rows of a
// 64-pixel-wide picture.
void ExchangeOddRowHalves(std::span<uint8_t> pixels) {
    for (size_t unit = 0; unit + 8 <= pixels.size(); unit += 8) {
        if (unit / kCloudSide % 2 == 1) {
            Gfx_ExchangeUnitHalves(pixels, unit);
        }
    }
}

// FIRE's palette: a grey ramp on entries 0, 16, ..., 240, every other entry
// clear.
void SetFireRamp(Palette256& palette) {
    palette = {};
    for (int k = 0; k < 16; ++k) {
        const auto level = static_cast<uint8_t>(16 * k);
        palette[16 * k] = {level, level, level, 255};
    }
}

void Gfx_BuildGraphic(GraphicRecord& record, const GraphicHeader& header, std::span<const uint8_t> pixels,
                      std::span<const uint8_t> paletteBytes) {
    record = GraphicRecord{};
    record.width = static_cast<int32_t>(Gfx_RoundUp(header.width, 4));
    record.height = static_cast<int32_t>(Gfx_RoundUp(header.height, 4));
    record.pixels = Gfx_AllocPixels(int64_t{record.width} * record.height);
    for (size_t y = 0; y < header.height; ++y) {
        const auto row = pixels.subspan(y * header.width, header.width);
        std::copy(row.begin(), row.end(), record.pixels.data() + y * static_cast<size_t>(record.width));
    }
    Gfx_ConvertPalette(record.palette, paletteBytes, kFullPalette);
}

void Gfx_ConvertCloud(GraphicRecord& record) {
    const int lumpIndex = Wad_GetLumpNum("CLOUD");
    Gfx_LoadLump(lumpIndex, false);
    const auto pixels = Gfx_LumpBytes("Gfx_ConvertCloud", "pixels", lumpIndex, kHeaderSize, kCloudPixels);
    const auto paletteBytes = Gfx_LumpBytes("Gfx_ConvertCloud", "palette", lumpIndex, kCloudPaletteOffset, kPaletteBytes);
    record = GraphicRecord{};
    record.width = kCloudSide;
    record.height = kCloudSide;
    record.pixels = Mem_Alloc(kCloudPixels);
    std::copy(pixels.begin(), pixels.end(), record.pixels.data());
    ExchangeOddRowHalves(record.pixels.span());
    Gfx_ConvertPalette(record.palette, paletteBytes, kFullPalette);
    record.lumpIndex = lumpIndex;
    Gfx_ReleaseLump(lumpIndex);
}

void ConvertGraphic(GraphicRecord& record, std::string_view name) {
    const int lumpIndex = Wad_GetLumpNum(name);
    Gfx_LoadLump(lumpIndex, false);
    const auto h = Gfx_LumpBytes("Gfx_ConvertGraphics", "header", lumpIndex, 0, kHeaderSize);
    const GraphicHeader header{ReadBe16(h.data() + 4), ReadBe16(h.data() + 6)};
    const int64_t paddedSize = Gfx_RoundUp(int64_t{header.width} * header.height, 8);
    const auto pixels = Gfx_LumpBytes("Gfx_ConvertGraphics", "pixels", lumpIndex, kHeaderSize, paddedSize);
    const bool fire = name == "FIRE";
    const auto paletteBytes =
        fire ? std::span<const uint8_t>{}
             : Gfx_LumpBytes("Gfx_ConvertGraphics", "palette", lumpIndex, kHeaderSize + paddedSize, kPaletteBytes);
    Gfx_BuildGraphic(record, header, pixels, paletteBytes);
    if (fire) {
        SetFireRamp(record.palette);
    }
    record.lumpIndex = lumpIndex;
    Gfx_ReleaseLump(lumpIndex);
}

}  // namespace

void Gfx_ConvertGraphics() {
    Gfx_ResetGraphics();
    for (size_t row = 0; row < std::size(kGfxTable); ++row) {
        if (!Rom_RegionMatches(kGfxTable[row].filter)) {
            continue;
        }
        if (kGfxTable[row].name == "CLOUD") {
            Gfx_ConvertCloud(graphicRecords[row]);
        } else {
            ConvertGraphic(graphicRecords[row], kGfxTable[row].name);
        }
        Log_Progress("Converting GFX...");
    }
}

void Gfx_AddGraphic(const GraphicRecord& graphic) {
    Gfx_AddImageLump(graphic.lumpIndex, Png_Create(graphic.width, graphic.height, kFullPalette / kPaletteBlock,
                                                   graphic.palette, 8, graphic.pixels.span(), graphic.lumpIndex));
}

std::span<const GraphicRecord> Gfx_Graphics() {
    return graphicRecords;
}

void Gfx_ResetGraphics() {
    for (GraphicRecord& record : graphicRecords) {
        record = GraphicRecord{};
    }
}
