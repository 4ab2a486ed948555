// Map conversion: the input is MAP01 of a game image, stored plain (the
// decoders have fuzz targets of their own).

#include <cstdint>

#include "codec/huffman.h"
#include "common/error.h"
#include "fuzz/load_game.h"
#include "maps/maps.h"

namespace {

fixture::GameContent GameWithTextureNames() {
    fixture::GameContent game = fixture::MinimalGame();
    game.textures.push_back({"WALL1", {}});
    game.textures.push_back({"floor2", {}});
    return game;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzGame game(GameWithTextureNames());
    const Bytes map(data, data + size);
    try {
        LoadedGame loaded = game.WithLump("MAP01", map, static_cast<int32_t>(size), false);
        codec::HuffmanDecoder huffman;
        maps::ConvertMaps(loaded.iwad(), huffman, loaded.log());
    } catch (const common::Error&) {
    }
    return 0;
}
