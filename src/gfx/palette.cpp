/*
 * Expands RGBA5551 entries into Rgba32, moving each 5-bit field into the top bits of its byte and
 * making every entry opaque.
 */
#include "gfx/palette.h"

#include <algorithm>

#include "common/byteorder.h"

namespace gfx {

void ConvertPalette(std::span<Rgba32> out, std::span<const uint8_t> in, int count) {
    // Only as many entries as all three limits allow are converted.
    const size_t entries = std::min({static_cast<size_t>(std::max(count, 0)), out.size(), in.size() / kRgba5551Size});
    for (size_t i = 0; i < entries; ++i) {
        const uint16_t v = common::ReadBe16(in.data() + i * kRgba5551Size);
        // For example, 0xFFFF gives 248, 248, 248, 255.
        out[i] = {static_cast<uint8_t>((v >> 8) & 0xF8), static_cast<uint8_t>((v >> 3) & 0xF8),
                  static_cast<uint8_t>((v << 2) & 0xF8), 255};
    }
}

}  // namespace gfx
