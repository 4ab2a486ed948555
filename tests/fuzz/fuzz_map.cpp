// Map conversion: the input is MAP01 of a game image, stored plain (the
// decoders have fuzz targets of their own).

#include "common/fatal.h"
#include "fuzz/load_game.h"
#include "map/maps.h"

namespace {

fixture::GameContent GameWithTextureNames() {
    fixture::GameContent game = fixture::MinimalGame();
    game.textures.push_back({"WALL1", {}});
    game.textures.push_back({"floor2", {}});
    return game;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzGame game(GameWithTextureNames());
    const Bytes map(data, data + size);
    game.ReplaceLump("MAP01", map, static_cast<int32_t>(size), false);
    try {
        Map_ConvertMaps();
    } catch (const FatalError&) {
    }
    return 0;
}
