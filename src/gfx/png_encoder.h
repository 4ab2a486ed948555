#pragma once

// The indexed PNG encoder shared by the texture, sprite and graphic output.
// libpng writes with its default settings, so the same image always gives
// the same bytes; each call owns its buffers and may run on any thread, and
// keeps libpng's messages for its caller to print in their turn. An image
// owns its pixels, so that it can go to whichever thread encodes it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/log.h"
#include "gfx/palette.h"

namespace gfx {

// The private "grAb" chunk: a sprite's x and y offsets, each a signed 32-bit
// big-endian number.
using GrabOffsets = std::array<uint8_t, 8>;
GrabOffsets MakeGrabOffsets(int32_t x, int32_t y);

struct IndexedImage {
    int width = 0;
    int height = 0;
    // 8: `width` bytes per row, one palette index each; 4: ceil(width / 2)
    // bytes per row, the LOW nibble of each byte being the left pixel (the
    // reverse of PNG's own order). Rows follow each other with no gap.
    int bitDepth = 8;
    std::vector<uint8_t> pixels;
    // PLTE holds the first 16 x paletteBlocks entries, alpha dropped;
    // entries past the 256th are black.
    int paletteBlocks = 0;
    Palette256 palette{};
    // A tRNS chunk that makes index 0 transparent.
    bool transparentIndexZero = false;
    std::optional<GrabOffsets> grab;
};

// Whether an image made from the lump `lumpName` shows index 0 as
// transparent: when its first PLTE entry is black, except in the sky and
// backdrop pictures whose black background belongs to the image.
bool IndexZeroTransparent(std::span<const Rgba32> palette, int paletteBlocks, std::string_view lumpName);

// A complete PNG file: signature, IHDR, PLTE, tRNS (when asked), grAb (when
// given), IDAT..., IEND. Fails with "Png_Create: %zu pixel bytes for a %ix%i
// image" when the pixels are too few, and "Png_Create: Failed on setjmp" for
// any libpng failure, such as a palette too large for the bit depth or an
// empty one. libpng's own words go to `libpngLog` as libpng prints them on
// standard error: "libpng error: <reason>" before such a failure, and
// "libpng warning: <text>".
std::vector<uint8_t> EncodePng(const IndexedImage& image, common::Log& libpngLog);

}  // namespace gfx
