// Writes a seed corpus for every fuzz target into <directory>/<target>/,
// made with the test image builder and its encoders.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/load_game.h"
#include "support/huffman_encoder.h"
#include "support/lz_encoder.h"
#include "support/map_builder.h"
#include "support/sound_builder.h"

namespace fs = std::filesystem;

namespace {

// Creates the target's subdirectory on every call; seeds are named seed0, seed1 and so on, and an
// existing file of that name is replaced.
void WriteSeed(const fs::path& directory, const std::string& target, int number, const Bytes& bytes) {
    fs::create_directories(directory / target);
    std::ofstream out(directory / target / ("seed" + std::to_string(number)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Deterministic data with runs of length 3+seed and a spike every 37th byte, giving both repeats
// and varied symbols: for seed 0, bytes 0 to 2 are 0, bytes 3 to 5 are 1, and byte 37 is 12 + 37 =
// 49.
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
    // The plain size is divided by divisor before being written as the two-byte size the codec
    // targets read first; every caller here passes 1.
    PutBe16(seed, static_cast<uint32_t>(plainSize / divisor));
    seed.insert(seed.end(), stored.begin(), stored.end());
    return seed;
}

// Two lumps for the Huffman target: both plain sizes, the first stream's
// length, then both streams.
Bytes TwoHuffmanLumps(const Bytes& first, const Bytes& second) {
    const Bytes firstStored = HuffEncode(first);
    Bytes seed;
    PutBe16(seed, static_cast<uint32_t>(first.size()));
    PutBe16(seed, static_cast<uint32_t>(second.size()));
    // The target splits the streams at this length, clamped to the bytes present, and decodes the
    // second with the state the first left.
    PutBe16(seed, static_cast<uint32_t>(firstStored.size()));
    seed.insert(seed.end(), firstStored.begin(), firstStored.end());
    const Bytes secondStored = HuffEncode(second);
    seed.insert(seed.end(), secondStored.begin(), secondStored.end());
    return seed;
}

void CodecSeeds(const fs::path& directory) {
    int number = 0;
    // Each size yields one LZ and one Huffman seed with the same number, and number also varies
    // the plain pattern; the Huffman second lump is size/2 + 5 bytes, 13 for size 16, with pattern
    // 9.
    for (size_t size : {16u, 200u, 3000u, 20000u}) {
        const Bytes plain = SamplePlain(size, static_cast<unsigned>(number));
        WriteSeed(directory, "fuzz_lzss", number, SizedStream(size, LzEncode(plain), 1));
        WriteSeed(directory, "fuzz_huffman", number, TwoHuffmanLumps(plain, SamplePlain(size / 2 + 5, 9)));
        ++number;
    }
}

void MapSeeds(const fs::path& directory) {
    MapContents contents;
    WriteSeed(directory, "fuzz_map", 0, BuildMap(contents).lump);
    // contents carries over, so the second seed adds two sides, two sectors and 12 trailing bytes,
    // and the third adds the extra sector byte on top of those.
    contents.sides = {{-1, 0, 1}, {2, 3, 4}};
    contents.sectors = {{0, 1}, {3, 2}};
    contents.trailingBytes = 12;
    WriteSeed(directory, "fuzz_map", 1, BuildMap(contents).lump);
    contents.sectorBytesExtra = 1;
    WriteSeed(directory, "fuzz_map", 2, BuildMap(contents).lump);
}

void SoundSeeds(const fs::path& directory) {
    // One seed from the default sound block and one whose two patches hold one and two subpatches.
    WriteSeed(directory, "fuzz_sound", 0, fixture::DefaultSoundBlock().Build().bytes);
    WriteSeed(directory, "fuzz_sound", 1,
              fixture::DefaultBlockWithPatches({{fixture::BankSubpatch{}}, {fixture::BankSubpatch{}, fixture::BankSubpatch{}}}).Build().bytes);
}

// Searches sprites, textures, others and images in that order and returns the first lump with the
// name, or nullptr.
const fixture::GameLump* FindLump(const fixture::GameContent& game, const std::string& name) {
    for (const auto* group : {&game.sprites, &game.textures, &game.others, &game.images}) {
        for (const fixture::GameLump& lump : *group) {
            if (lump.name == name) {
                return &lump;
            }
        }
    }
    return nullptr;
}

void GfxSeeds(const fs::path& directory) {
    const fixture::GameContent game = FuzzImageGame();
    for (size_t i = 0; i < std::size(kFuzzImageLumps); ++i) {
        const fixture::GameLump* lump = FindLump(game, kFuzzImageLumps[i]);
        // The leading byte i selects kFuzzImageLumps[i] in fuzz_gfx, since i is below the table's
        // size and the modulo leaves it unchanged; the lump's plain bytes follow.
        Bytes seed = {static_cast<uint8_t>(i)};
        seed.insert(seed.end(), lump->plain.begin(), lump->plain.end());
        WriteSeed(directory, "fuzz_gfx", static_cast<int>(i), seed);
    }
}

void ConversionSeeds(const fs::path& directory) {
    for (size_t i = 0; i < std::size(fixture::kIdentities); ++i) {
        const fixture::GameContent game = fixture::MinimalGame(fixture::kIdentities[i]);
        const fixture::BuiltRom rom = game.Build();
        const size_t lumpCount = game.LumpNames().size();
        // The IWAD is cut right after its directory: a directory at 0x1000 with 10 lumps gives
        // 0x1000 + 160 = 0x10A0 bytes.
        const size_t iwadLength = rom.directoryOffset + 16 * lumpCount;
        // Byte i picks identity i in FuzzConversion, and the four-byte length is read back as two
        // big-endian halves; the same seed serves both conversion targets.
        Bytes seed = {static_cast<uint8_t>(i)};
        PutBe32(seed, static_cast<uint32_t>(iwadLength));
        seed.insert(seed.end(), rom.image.begin() + rom.iwadOffset, rom.image.begin() + rom.iwadOffset + iwadLength);
        seed.insert(seed.end(), game.soundBlock.begin(), game.soundBlock.end());
        for (const char* target : {"fuzz_convert", "fuzz_jobs"}) {
            WriteSeed(directory, target, static_cast<int>(i), seed);
        }
    }
}

}  // namespace

// Exit status 2 marks a wrong argument count; the corpus directory may or may not exist already.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    const fs::path directory = argv[1];
    CodecSeeds(directory);
    MapSeeds(directory);
    SoundSeeds(directory);
    GfxSeeds(directory);
    ConversionSeeds(directory);
    return 0;
}
