#include "gfx/textures.h"

#include <algorithm>

#include "common/byteorder.h"
#include "common/error.h"
#include "gfx/lump_bytes.h"

namespace gfx {

namespace {

constexpr int kHeaderSize = 8;
constexpr int kPaletteBytes = kPaletteBlock * kRgba5551Size;
// The record's sizes are 16-bit: 2^15 is the largest that fits.
constexpr uint16_t kMaxExponent = 15;

// A texture lump taken apart, its pixels already in the encoder's layout.
struct TextureSource {
    TextureHeader header;
    std::vector<uint8_t> pixels;       // L8 bytes: LOW nibble left, no row exchange
    std::span<const uint8_t> rawPalettes;  // 32 x P bytes of RGBA5551, inside the lump
};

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
            ExchangeUnitHalves(pixels, unit * 8);
        }
    }
}

TextureSource ReadTexture(const LumpBytes& lump) {
    TextureSource source;
    const auto h = lump.At("Gfx_LoadTexture", "header", 0, kHeaderSize);
    source.header = {common::ReadBe16(h.data() + 2), common::ReadBe16(h.data() + 4), common::ReadBe16(h.data() + 6)};
    if (source.header.widthExponent > kMaxExponent || source.header.heightExponent > kMaxExponent) {
        common::Fail("Gfx_LoadTexture: %s is larger than %i pixels a side", lump.name().c_str(), 1 << kMaxExponent);
    }
    const int64_t width = int64_t{1} << source.header.widthExponent;
    const int64_t length = (width << source.header.heightExponent) / 2;
    const int64_t paddedLength = RoundUp(length, 8);
    const auto pixels = lump.At("Gfx_LoadTexture", "pixels", kHeaderSize, paddedLength);
    source.pixels.assign(pixels.begin(), pixels.end());
    source.rawPalettes = lump.At("Gfx_LoadTexture", "palettes", kHeaderSize + paddedLength,
                                 int64_t{kPaletteBytes} * source.header.paletteCount);
    RearrangePixels(source.pixels, static_cast<int32_t>(width));
    return source;
}

// SLIMEA and SLIMEB draw their black index 0: it is made (1, 1, 1) so that
// the encoder keeps it opaque.
bool IsSlime(const rom::EmbeddedIwad& iwad, int lumpIndex) {
    return lumpIndex == iwad.GetLump("SLIMEA") || lumpIndex == iwad.GetLump("SLIMEB");
}

TextureRecord BuildTextureRecord(const rom::EmbeddedIwad& iwad, const TextureSource& source, int lumpIndex) {
    TextureRecord record;
    record.width = 1 << source.header.widthExponent;
    record.height = 1 << source.header.heightExponent;
    record.paletteCount = source.header.paletteCount;
    const int32_t pixelLength = record.width * record.height / 2;
    // What the 4-bit encoder reads: half a byte a pixel, a row of one pixel
    // taking a whole byte.
    record.pixels = AllocPixels(RoundUp(record.width, 2) / 2 * int64_t{record.height});
    std::copy_n(source.pixels.data(), pixelLength, record.pixels.data());
    const int blocks = std::min<int>(record.paletteCount, kMaxTexturePalettes);
    for (int j = 0; j < blocks; ++j) {
        gfx::ConvertPalette(std::span(record.palettes).subspan(static_cast<size_t>(j) * kPaletteBlock),
                            source.rawPalettes.subspan(static_cast<size_t>(j) * kPaletteBytes), kPaletteBlock);
    }
    if (IsSlime(iwad, lumpIndex)) {
        record.palettes[0] = {1, 1, 1, record.palettes[0].a};
    }
    record.lumpIndex = lumpIndex;
    return record;
}

}  // namespace

std::vector<TextureRecord> ConvertTextures(const rom::EmbeddedIwad& iwad, codec::HuffmanDecoder& huffman,
                                           common::Log& log) {
    std::vector<TextureRecord> textures;
    const int first = iwad.GetLump("T_START") + 1;
    for (int lumpIndex = first; lumpIndex < iwad.GetLump("T_END"); ++lumpIndex) {
        if (textures.size() >= kMaxTextures) {
            common::Fail("Gfx_ConvertTextures: More than %i textures", kMaxTextures);
        }
        const LumpBytes lump(iwad, lumpIndex, huffman);
        textures.push_back(BuildTextureRecord(iwad, ReadTexture(lump), lumpIndex));
        log.Progress("Converting Textures...");
    }
    return textures;
}

}  // namespace gfx
