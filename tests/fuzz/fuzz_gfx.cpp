// Sprite, palette, texture, graphic and sky conversion: the first input byte
// chooses which lump of a game image the rest replaces (stored plain), then
// the graphics stages run and their images are encoded.

#include <cstdint>
#include <iterator>
#include <string>

#include "common/error.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/load_game.h"
#include "support/gfx_stages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzGame game(FuzzImageGame());
    FuzzInput input(data, size);
    const std::string& target = kFuzzImageLumps[input.Take8() % std::size(kFuzzImageLumps)];
    const Bytes lump = input.Rest();
    try {
        LoadedGame loaded = game.WithLump(target, lump, static_cast<int32_t>(lump.size()), false);
        ConvertImages(loaded);
    } catch (const common::Error&) {
    }
    return 0;
}
