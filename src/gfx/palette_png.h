#pragma once

// Palette conversion and the indexed PNG encoder shared by the texture,
// sprite and graphic stages.
//
// Palettes in the cartridge are arrays of 16-bit big-endian RGBA5551 entries:
//   bits 15-11 red, 10-6 green, 5-1 blue, bit 0 ignored.
// Converted entries are 4 bytes, red, green, blue, alpha; each 5-bit
// component lands in the top five bits of its byte (full intensity is 248).
//
// Palettes handed to the encoder are counted in blocks of 16 entries: a count
// of 1 means 16 entries, 16 means 256.

#include <array>
#include <cstdint>
#include <span>

#include "common/memory.h"

struct Rgba32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    bool operator==(const Rgba32&) const = default;
};

constexpr int kPaletteBlock = 16;
constexpr int kFullPalette = 256;
constexpr int kRgba5551Size = 2;

using Palette256 = std::array<Rgba32, kFullPalette>;

// Converts `count` stored entries from `in` into `out`; a count of 0 or less
// converts nothing. Never reads or writes past either span.
void Gfx_ConvertPalette(std::span<Rgba32> out, std::span<const uint8_t> in, int count);

// Encodes one palettised image as a complete PNG file.
//
// Pixel input, rows top to bottom with no gap between them:
//   bit depth 8: `width` bytes per row, one palette index each;
//   bit depth 4: ceil(width / 2) bytes per row, the LOW nibble of each byte
//                being the left pixel (the reverse of PNG's own order).
//
// The file holds, in this order: signature, IHDR, PLTE (16 x paletteCount
// entries, alpha dropped), tRNS (index 0 transparent, when palette entry 0 is
// black and the lump is not one of the sky and backdrop pictures), grAb (the
// offsets of the normal sprite made from lump `lumpIndex`, when there is one),
// IDAT..., IEND. Any libpng failure, such as a palette too large for the bit
// depth or an empty one, is fatal: "Png_Create: Failed on setjmp".
MemBlock Png_Create(int width, int height, int paletteCount, std::span<const Rgba32> palette, int bitDepth,
                    std::span<const uint8_t> pixels, int lumpIndex);
