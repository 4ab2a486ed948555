#pragma once

// A whole game image for end-to-end conversions: lumps grouped the way the
// embedded IWAD groups them, and the sound block. MinimalGame holds the least
// that every stage of a conversion requires; tests add what they examine.

#include <cstdint>
#include <string>
#include <vector>

#include "support/rom_builder.h"

namespace fixture {

enum class Packing { Plain, Lz, Huffman };

struct GameLump {
    std::string name;
    Bytes plain;
    Packing packing = Packing::Plain;
};

struct GameContent {
    Identity identity = kIdentities[0];
    std::vector<GameLump> sprites;   // between S_START and S_END
    std::vector<GameLump> textures;  // between T_START and T_END
    std::vector<GameLump> others;    // graphics, HUD sprites and anything else
    std::vector<GameLump> maps;      // MAP01 to MAP33 in order, after the others
    std::vector<GameLump> images;    // graphic screens, skies, HUD sprites, after the maps
    Bytes soundBlock;                // bank, sequences and samples
    uint32_t soundBlockOffset = kSoundBlockOffset;

    // S_START, sprites, S_END, T_START, textures, T_END, others, maps, images.
    RomBuilder Builder() const;
    // The names of the embedded directory's entries, in that order.
    std::vector<std::string> LumpNames() const;
    BuiltRom Build() const { return Builder().Build(); }
};

GameContent MinimalGame(Identity identity = kIdentities[0]);

// A map lump with `lumpCount` directory entries (each of size 0) and no
// texture references.
Bytes EmptyMap(int lumpCount = 9);

}  // namespace fixture
