#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "gfx/palette_png.h"
#include "rom/iwad.h"
#include "support/gfx_builder.h"
#include "support/in_process.h"

namespace {

// The encoder reads the embedded directory (the lump's name and the sprite
// markers), so an image with a few lumps is loaded once.
int TitleLumpIndex() {
    static const std::unique_ptr<LoadedRom> rom = [] {
        fixture::RomBuilder builder;
        builder.AddMarker("S_START").AddMarker("S_END").AddMarker("TITLE");
        return std::make_unique<LoadedRom>(builder.Build().image);
    }();
    return Wad_GetLumpNum("TITLE");
}

// Images per second for the typical sizes: sprites (4-bit and 8-bit),
// textures (4-bit) and full-screen graphics (8-bit).
void BM_PngCreate(benchmark::State& state) {
    const auto width = static_cast<int>(state.range(0));
    const auto height = static_cast<int>(state.range(1));
    const auto bitDepth = static_cast<int>(state.range(2));
    const int lumpIndex = TitleLumpIndex();
    const int colours = bitDepth == 4 ? 16 : 256;
    const fixture::Picture picture = fixture::PatternPicture(width, height, colours, 3);
    Bytes pixels;
    for (size_t i = 0; i < picture.indices.size(); i += bitDepth == 4 ? 2 : 1) {
        pixels.push_back(bitDepth == 4 ? static_cast<uint8_t>(picture.indices[i + 1] << 4 | picture.indices[i])
                                       : picture.indices[i]);
    }
    std::array<Rgba32, 256> palette{};
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 7), 255};
    }
    for (auto _ : state) {
        const MemBlock png = Png_Create(width, height, colours / 16, palette, bitDepth, pixels, lumpIndex);
        benchmark::DoNotOptimize(png.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PngCreate)
    ->ArgNames({"width", "height", "bits"})
    ->Args({32, 48, 4})
    ->Args({64, 96, 8})
    ->Args({64, 64, 4})
    ->Args({128, 128, 4})
    ->Args({320, 240, 8});

}  // namespace
