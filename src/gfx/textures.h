#pragma once

// Textures: the lumps between T_START and T_END, 4-bit images with 16-colour
// palettes in the console's layout.
//
// Texture lump (after adaptive-Huffman decompression), big-endian:
//   0  unused                     2  palette count P
//   4  width exponent             6  height exponent (sizes are powers of two)
//   8  L = width x height / 2 pixel bytes, padded with zeros to a multiple of
//      8 (L8); the HIGH nibble of each byte is the left pixel, and for widths
//      of 16 or more the odd rows have the two 4-byte halves of each 8-byte
//      unit exchanged
//   8 + L8  P palettes of 16 RGBA5551 entries

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/huffman.h"
#include "common/log.h"
#include "gfx/palette.h"
#include "rom/iwad.h"

namespace gfx {

constexpr int kMaxTextures = 800;
constexpr int kMaxTexturePalettes = 16;

struct TextureHeader {
    uint16_t paletteCount = 0;
    uint16_t widthExponent = 0;
    uint16_t heightExponent = 0;
};

struct TextureRecord {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t paletteCount = 0;
    // What the encoder reads: ceil(width / 2) bytes a row, the image's
    // width x height / 2 bytes in its 4-bit layout first (zeros follow them
    // only for a texture one pixel wide).
    std::vector<uint8_t> pixels;
    Palette256 palettes{};  // block j (16 entries) holds palette j
    int lumpIndex = 0;
};

// The texture stage: every lump between T_START and T_END, in order, read
// with `huffman`, whose window the maps then go on with. Prints one progress
// line per texture.
std::vector<TextureRecord> ConvertTextures(const rom::EmbeddedIwad& iwad, codec::HuffmanDecoder& huffman,
                                           common::Log& log);

}  // namespace gfx
