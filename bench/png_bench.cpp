/*
 * Times gfx::EncodePng on a patterned indexed picture for each listed size and bit depth. The
 * image and its palette are built once, outside the timed loop, and the report gives images
 * encoded per second.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/png_encoder.h"
#include "support/gfx_builder.h"

namespace {

// Images per second for the typical sizes: sprites (4-bit and 8-bit),
// textures (4-bit) and full-screen graphics (8-bit).
void BM_EncodePng(benchmark::State& state) {
    const auto width = static_cast<int>(state.range(0));
    const auto height = static_cast<int>(state.range(1));
    const auto bitDepth = static_cast<int>(state.range(2));
    // A 4-bit image has 16 colours and an 8-bit one 256; paletteBlocks below is this count in
    // blocks of 16, so 1 or 16.
    const int colours = bitDepth == 4 ? 16 : 256;
    const fixture::Picture picture = fixture::PatternPicture(width, height, colours, 3);
    Bytes pixels;
    // At 4 bits two indices share a byte, the second in the high nibble: indices 3 then 5 pack to
    // 0x53.
    for (size_t i = 0; i < picture.indices.size(); i += bitDepth == 4 ? 2 : 1) {
        pixels.push_back(bitDepth == 4 ? static_cast<uint8_t>(picture.indices[i + 1] << 4 | picture.indices[i])
                                       : picture.indices[i]);
    }
    gfx::IndexedImage image;
    image.width = width;
    image.height = height;
    image.bitDepth = bitDepth;
    image.pixels = pixels;
    image.paletteBlocks = colours / 16;
    // Each palette entry gets an opaque colour made from its index: entry 2 is (2, 6, 14, 255).
    for (size_t i = 0; i < image.palette.size(); ++i) {
        image.palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 7), 255};
    }
    // libpng's messages go to a collecting log, kept out of the benchmark's printed report.
    common::CollectingLog libpngMessages;
    for (auto _ : state) {
        const std::vector<uint8_t> png = gfx::EncodePng(image, libpngMessages.log());
        benchmark::DoNotOptimize(png.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodePng)
    ->ArgNames({"width", "height", "bits"})
    ->Args({32, 48, 4})
    ->Args({64, 96, 8})
    ->Args({64, 64, 4})
    ->Args({128, 128, 4})
    ->Args({320, 240, 8});

}  // namespace
