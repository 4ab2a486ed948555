// A whole conversion of an image in memory, without writing the output
// files. The input is a fixture identity (one byte), the length of the
// embedded IWAD (four bytes, big-endian), the IWAD placed at the identity's
// offset, and the sound block placed after it.

#include <algorithm>
#include <cstring>

#include "app/assemble.h"
#include "app/convert.h"
#include "common/fatal.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/load_game.h"
#include "rom/rom_image.h"
#include "support/rom_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const fixture::Identity identity = fixture::kIdentities[input.Take8() % std::size(fixture::kIdentities)];
    const uint32_t lengthHigh = input.Take16();
    const uint32_t iwadLength = lengthHigh << 16 | input.Take16();
    const std::span<const uint8_t> rest = input.RestSpan();
    const size_t iwadOffset = fixture::IwadOffset(identity);
    const size_t iwadBytes = std::min<size_t>({iwadLength, rest.size(), fixture::kSoundBlockOffset - iwadOffset});
    const size_t soundBytes = std::min(rest.size() - iwadBytes, fixture::kImageSize - fixture::kSoundBlockOffset);

    Convert_Reset();
    MemBlock image = Mem_Alloc(static_cast<int32_t>(fixture::kImageSize));
    const Bytes header = fixture::FixtureHeader(identity);
    std::copy(header.begin(), header.end(), image.data());
    std::copy_n(rest.begin(), iwadBytes, image.data() + iwadOffset);
    std::copy_n(rest.begin() + static_cast<std::ptrdiff_t>(iwadBytes), soundBytes,
                image.data() + fixture::kSoundBlockOffset);
    try {
        Rom_Load(std::move(image), "fuzz.z64");
        Convert_Stages();
        Wad_AddOutputLumps();
    } catch (const FatalError&) {
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return FuzzGame::EnterContentDirectory();
}
