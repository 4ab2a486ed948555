/*
 * Measures how fast codec::LzssDecode unpacks LZ-encoded sprite-like data into a buffer allocated
 * once, for a 16 KiB and a 1 MiB input.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "codec/lzss.h"
#include "support/lz_encoder.h"

namespace {

// Sprite-like data: runs of colour with some noise, as graphics lumps hold.
Bytes SpriteLikeData(size_t size) {
    // A fixed seed gives every run the same bytes, so results from separate runs compare.
    std::mt19937 random(7);
    Bytes plain(size);
    uint8_t colour = 0;
    for (size_t i = 0; i < size; ++i) {
        // About one byte in 23 picks a new colour and one in 9 is noise; the rest repeat the
        // colour, leaving matches for the encoder.
        if (random() % 23 == 0) {
            colour = static_cast<uint8_t>(random());
        }
        plain[i] = random() % 9 == 0 ? static_cast<uint8_t>(random()) : colour;
    }
    return plain;
}

void BM_LzssDecode(benchmark::State& state) {
    const Bytes plain = SpriteLikeData(static_cast<size_t>(state.range(0)));
    const Bytes stored = LzEncode(plain);
    Bytes output(plain.size());
    for (auto _ : state) {
        codec::LzssDecode(stored, output);
        benchmark::DoNotOptimize(output.data());
    }
    // Throughput counts the decoded bytes, not the stored ones, so how well the data compressed
    // does not change the figure.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain.size()));
}
BENCHMARK(BM_LzssDecode)->Arg(16 << 10)->Arg(1 << 20);

}  // namespace
