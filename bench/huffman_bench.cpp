/*
 * Times the Huffman decoder on two inputs. The first is synthetic map-like data, encoded once by
 * the test encoder and decoded over and over into one buffer. The second is the full-size
 * benchmark image's texture and map lumps, read through the embedded IWAD. Both report throughput,
 * and the synthetic data also reports its compression ratio.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_image.h"
#include "codec/huffman.h"
#include "common/input_file.h"
#include "rom/cartridge.h"
#include "rom/iwad.h"
#include "support/huffman_encoder.h"

namespace {

// Map-like data: alternating runs of 12-byte records (positions on an 8-unit
// grid, angles, a few thing types, flags) and 24-byte records (heights, light
// levels and texture names), as map lumps hold.
Bytes MapLikeData(size_t size) {
    static constexpr const char* kTextureNames[] = {"STARTAN2", "FLOOR4_8", "CEIL3_5", "NUKAGE1", "SUPPORT3", "DOOR1"};
    // A fixed seed gives the same data, encoded stream and ratio on every run.
    std::mt19937 random(11);
    Bytes plain;
    int x = 0;
    int y = 0;
    while (plain.size() < size) {
        // Each pass writes 10 to 49 twelve-byte records, then 5 to 24 twenty-four-byte ones.
        for (unsigned n = random() % 40 + 10; n > 0; --n) {
            // Steps are multiples of 8 from -32 to +32 (a draw of 0 gives -32, a draw of 8 gives
            // +32), so positions stay on the grid.
            x += static_cast<int>(random() % 9) * 8 - 32;
            y += static_cast<int>(random() % 9) * 8 - 32;
            PutLe16(plain, static_cast<uint32_t>(x));
            PutLe16(plain, static_cast<uint32_t>(y));
            PutLe16(plain, random() % 4 * 90);
            PutLe16(plain, 3000 + random() % 6);
            PutLe16(plain, random() % 3 == 0 ? 7 : 15);
            PutLe16(plain, 0);
        }
        for (unsigned n = random() % 20 + 5; n > 0; --n) {
            PutLe16(plain, random() % 16 * 8);
            PutLe16(plain, 128 + random() % 8 * 8);
            PutName(plain, kTextureNames[random() % std::size(kTextureNames)], 8);
            PutName(plain, kTextureNames[random() % std::size(kTextureNames)], 8);
            PutLe16(plain, 160 + random() % 6 * 16);
            PutLe16(plain, random() % 10 == 0 ? random() % 20 : 0);
        }
    }
    // The last pass overshoots, and resizing cuts the data to exactly `size`, possibly in the
    // middle of a record.
    plain.resize(size);
    return plain;
}

void BM_HuffDecode(benchmark::State& state) {
    const Bytes plain = MapLikeData(static_cast<size_t>(state.range(0)));
    const Bytes stored = HuffEncode(plain);
    // Sized once to the plain length, so no iteration allocates its output.
    Bytes output(plain.size());
    codec::HuffmanDecoder decoder;
    for (auto _ : state) {
        decoder.Decode(stored, output);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain.size()));
    // Stored size over plain size: 40 KiB encoded from 100 KiB gives 0.4.
    state.counters["ratio"] = static_cast<double>(stored.size()) / static_cast<double>(plain.size());
}
BENCHMARK(BM_HuffDecode)->Arg(100 << 10)->Arg(1 << 20);

// The full-size benchmark image's own adaptive-Huffman lumps, every texture
// and then every map, through one decoder as a conversion reads them.
void BM_HuffDecodeBenchImage(benchmark::State& state) {
    const std::string path = EnsureBenchImage(BenchImageSize::Full).string();
    const rom::EmbeddedIwad iwad(std::make_shared<const rom::Cartridge>(
        rom::LoadCartridge(common::ReadInputFile(path), rom::FixtureCartridges())));
    std::vector<std::string> names;
    for (int i = iwad.GetLump("T_START") + 1; i < iwad.GetLump("T_END"); ++i) {
        names.emplace_back(iwad.entry(i).rawName());
    }
    for (int map = 1; map <= 33; ++map) {
        // Map 7 gives MAP07 and map 12 gives MAP12, up to MAP33.
        names.push_back((map < 10 ? "MAP0" : "MAP") + std::to_string(map));
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        // Made inside the loop, so each iteration starts from a new decoder.
        codec::HuffmanDecoder huffman;
        for (const std::string& name : names) {
            // Summed over all iterations, since SetBytesProcessed takes the total across the run.
            bytes += static_cast<int64_t>(iwad.ReadLump(name, huffman).size());
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_HuffDecodeBenchImage)->Unit(benchmark::kMillisecond);

}  // namespace
