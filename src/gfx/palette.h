#pragma once

// Palettes in the cartridge are arrays of 16-bit big-endian RGBA5551 entries:
//   bits 15-11 red, 10-6 green, 5-1 blue, bit 0 ignored.
// Converted entries are 4 bytes, red, green, blue, alpha; each 5-bit
// component lands in the top five bits of its byte (full intensity is 248).
//
// Palettes handed to the PNG encoder are counted in blocks of 16 entries: a
// count of 1 means 16 entries, 16 means 256.

#include <array>
#include <cstdint>
#include <span>

namespace gfx {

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
void ConvertPalette(std::span<Rgba32> out, std::span<const uint8_t> in, int count);

}  // namespace gfx
