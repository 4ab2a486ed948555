// A whole conversion of an image in memory, without writing the output
// files. The input is a fixture identity (one byte), the length of the
// embedded IWAD (four bytes, big-endian), the IWAD placed at the identity's
// offset, and the sound block placed after it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <span>
#include <utility>

#include "app/conversion.h"
#include "common/error.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/load_game.h"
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

    app::ConversionInput conversion;
    conversion.romFile.resize(fixture::kImageSize);
    const Bytes header = fixture::FixtureHeader(identity);
    std::copy(header.begin(), header.end(), conversion.romFile.begin());
    std::copy_n(rest.begin(), iwadBytes, conversion.romFile.begin() + static_cast<std::ptrdiff_t>(iwadOffset));
    std::copy_n(rest.begin() + static_cast<std::ptrdiff_t>(iwadBytes), soundBytes,
                conversion.romFile.begin() + static_cast<std::ptrdiff_t>(fixture::kSoundBlockOffset));
    conversion.romPath = "fuzz.z64";
    conversion.cartridges = &rom::FixtureCartridges();
    // Two threads: the stages' failures meet the pool's hand-over of results
    // and its clean-up of the tasks still queued or running.
    conversion.jobs = 2;
    common::CollectingLog messages;
    try {
        app::Convert(std::move(conversion), messages.log());
    } catch (const common::Error&) {
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return FuzzGame::EnterContentDirectory();
}
