#include "gfx/textures.h"

#include <algorithm>
#include <vector>

#include "common/byteorder.h"
#include "common/log.h"
#include "gfx/lump_access.h"
#include "gfx/sprites.h"
#include "rom/iwad.h"

namespace {

constexpr int kHeaderSize = 8;
constexpr int kPaletteBytes = kPaletteBlock * kRgba5551Size;
// The record's sizes are 16-bit: 2^15 is the largest that fits.
constexpr uint16_t kMaxExponent = 15;

std::vector<TextureRecord> textureRecords;

// Brings the stored pixels into the encoder's layout: the left pixel into the
// low nibble, and the odd rows' 8-byte units back in order. A unit's first
// 4-byte word has index 2u, and a row holds width / 8 words, so the units of
// odd rows are those whose word index has the width / 8 bit set (none for a
// width of 8 or less).
void RearrangePixels(std::span<uint8_t> pixels, int32_t width) {
    for (uint8_t& b : pixels) {
        b = static_cast<uint8_t>(b << 4 | b >> 4);
    }
    for (size_t unit = 0; unit * 8 + 8 <= pixels.size(); ++unit) {
        if (((2 * unit) & static_cast<size_t>(width / 8)) != 0) {
            Gfx_ExchangeUnitHalves(pixels, unit * 8);
        }
    }
}

MemBlock CopyOf(std::span<const uint8_t> bytes) {
    MemBlock block = Mem_Alloc(static_cast<int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), block.data());
    return block;
}

// SLIMEA and SLIMEB draw their black index 0: it is made (1, 1, 1) so that
// the encoder keeps it opaque.
bool IsSlime(int lumpIndex) {
    return lumpIndex == Wad_GetLumpNum("SLIMEA") || lumpIndex == Wad_GetLumpNum("SLIMEB");
}

void BuildTextureRecord(TextureRecord& record, const TextureSource& source, int lumpIndex) {
    record.width = 1 << source.header.widthExponent;
    record.height = 1 << source.header.heightExponent;
    record.paletteCount = source.header.paletteCount;
    record.pixelLength = record.width * record.height / 2;
    // What the 4-bit encoder reads: half a byte a pixel, a row of one pixel
    // taking a whole byte.
    record.pixels = Gfx_AllocPixels(Gfx_RoundUp(record.width, 2) / 2 * int64_t{record.height});
    std::copy_n(source.pixels.data(), record.pixelLength, record.pixels.data());
    const int blocks = std::min<int>(record.paletteCount, kMaxTexturePalettes);
    for (int j = 0; j < blocks; ++j) {
        Gfx_ConvertPalette(std::span(record.palettes).subspan(static_cast<size_t>(j) * kPaletteBlock),
                           source.rawPalettes.span().subspan(static_cast<size_t>(j) * kPaletteBytes), kPaletteBlock);
    }
    if (IsSlime(lumpIndex)) {
        record.palettes[0] = {1, 1, 1, record.palettes[0].a};
    }
    record.lumpIndex = lumpIndex;
}

}  // namespace

void Gfx_LoadTexture(TextureSource& source, int lumpIndex) {
    const auto h = Gfx_LumpBytes("Gfx_LoadTexture", "header", lumpIndex, 0, kHeaderSize);
    source.header = {ReadBe16(h.data() + 2), ReadBe16(h.data() + 4), ReadBe16(h.data() + 6)};
    if (source.header.widthExponent > kMaxExponent || source.header.heightExponent > kMaxExponent) {
        Sys_Error("Gfx_LoadTexture: %s is larger than %i pixels a side", Gfx_LumpName(lumpIndex).c_str(),
                  1 << kMaxExponent);
    }
    const int64_t width = int64_t{1} << source.header.widthExponent;
    const int64_t length = (width << source.header.heightExponent) / 2;
    const int64_t paddedLength = Gfx_RoundUp(length, 8);
    source.pixels = CopyOf(Gfx_LumpBytes("Gfx_LoadTexture", "pixels", lumpIndex, kHeaderSize, paddedLength));
    source.rawPalettes = CopyOf(Gfx_LumpBytes("Gfx_LoadTexture", "palettes", lumpIndex, kHeaderSize + paddedLength,
                                              int64_t{kPaletteBytes} * source.header.paletteCount));
    RearrangePixels(source.pixels.span(), static_cast<int32_t>(width));
}

void Gfx_ConvertTextures() {
    const int first = Wad_GetLumpNum("T_START") + 1;
    for (int lumpIndex = first; lumpIndex < Wad_GetLumpNum("T_END"); ++lumpIndex) {
        if (textureRecords.size() >= kMaxTextures) {
            Sys_Error("Gfx_ConvertTextures: More than %i textures", kMaxTextures);
        }
        Gfx_LoadLump(lumpIndex, true);
        // The record keeps what the output needs; the lump and the parsed
        // source are not read again.
        TextureSource source;
        Gfx_LoadTexture(source, lumpIndex);
        Gfx_ReleaseLump(lumpIndex);
        BuildTextureRecord(textureRecords.emplace_back(), source, lumpIndex);
        Log_Progress("Converting Textures...");
    }
}

// A palette count other than 1 cannot be encoded at 4 bits (libpng refuses
// an empty palette and more than 16 entries): Png_Create ends the run.
void Gfx_AddTexture(const TextureRecord& texture) {
    const size_t entries = static_cast<size_t>(std::min<int>(texture.paletteCount, kMaxTexturePalettes)) * kPaletteBlock;
    std::copy_n(texture.palettes.begin(), entries, workPalette.begin());
    Gfx_AddImageLump(texture.lumpIndex, Png_Create(texture.width, texture.height, texture.paletteCount, workPalette,
                                                   4, texture.pixels.span(), texture.lumpIndex));
}

std::span<const TextureRecord> Gfx_Textures() {
    return textureRecords;
}

void Gfx_ResetTextures() {
    textureRecords.clear();
}
