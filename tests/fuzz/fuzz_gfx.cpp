// Sprite, palette, texture, graphic and sky conversion: the first input byte
// chooses which lump of a game image the rest replaces (stored plain), then
// the graphics stages run and their images are encoded.

#include "app/assemble.h"
#include "common/fatal.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/load_game.h"
#include "gfx/graphics.h"
#include "gfx/sprites.h"
#include "gfx/textures.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzGame game(FuzzImageGame());
    FuzzInput input(data, size);
    const std::string& target = kFuzzImageLumps[input.Take8() % std::size(kFuzzImageLumps)];
    const Bytes lump = input.Rest();
    game.ReplaceLump(target, lump, static_cast<int32_t>(lump.size()), false);
    try {
        Gfx_ConvertSprites();
        Gfx_ConvertGraphics();
        Gfx_ConvertTextures();
        Wad_AddOutputLumps();
    } catch (const FatalError&) {
    }
    return 0;
}

// The output lumps include the Content files, looked for under Content/.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return FuzzGame::EnterContentDirectory();
}
