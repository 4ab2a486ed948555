// Writes a seed corpus for every fuzz target into <directory>/<target>/,
// made with the test image builder and its encoders.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/huffman_encoder.h"
#include "support/lz_encoder.h"
#include "support/map_builder.h"
#include "support/sound_builder.h"

namespace fs = std::filesystem;

namespace {

void WriteSeed(const fs::path& directory, const std::string& target, int number, const Bytes& bytes) {
    fs::create_directories(directory / target);
    std::ofstream out(directory / target / ("seed" + std::to_string(number)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes SamplePlain(size_t size, unsigned seed) {
    Bytes plain(size);
    for (size_t i = 0; i < size; ++i) {
        plain[i] = static_cast<uint8_t>((i / (3 + seed)) * (seed + 1) + (i % 37 == 0 ? i : 0));
    }
    return plain;
}

// A stored stream prefixed with its plain size, as the codec targets read it.
Bytes SizedStream(size_t plainSize, const Bytes& stored, unsigned divisor) {
    Bytes seed;
    PutBe16(seed, static_cast<uint32_t>(plainSize / divisor));
    seed.insert(seed.end(), stored.begin(), stored.end());
    return seed;
}

void CodecSeeds(const fs::path& directory) {
    int number = 0;
    for (size_t size : {16u, 200u, 3000u, 20000u}) {
        const Bytes plain = SamplePlain(size, static_cast<unsigned>(number));
        WriteSeed(directory, "fuzz_lzss", number, SizedStream(size, LzEncode(plain), 1));
        WriteSeed(directory, "fuzz_huffman", number, SizedStream(size, HuffEncode(plain), 1));
        ++number;
    }
}

void MapSeeds(const fs::path& directory) {
    MapSpec spec;
    WriteSeed(directory, "fuzz_map", 0, BuildMap(spec).lump);
    spec.sides = {{-1, 0, 1}, {2, 3, 4}};
    spec.sectors = {{0, 1}, {3, 2}};
    spec.trailingBytes = 12;
    WriteSeed(directory, "fuzz_map", 1, BuildMap(spec).lump);
    spec.sectorBytesExtra = 1;
    WriteSeed(directory, "fuzz_map", 2, BuildMap(spec).lump);
}

void SoundSeeds(const fs::path& directory) {
    WriteSeed(directory, "fuzz_sound", 0, fixture::DefaultSoundBlock().Build().bytes);
    WriteSeed(directory, "fuzz_sound", 1,
              fixture::DefaultBlockWithPatches({{fixture::BankSubpatch{}}, {fixture::BankSubpatch{}, fixture::BankSubpatch{}}}).Build().bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    const fs::path directory = argv[1];
    CodecSeeds(directory);
    MapSeeds(directory);
    SoundSeeds(directory);
    return 0;
}
