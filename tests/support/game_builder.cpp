/*
 * Assembles a whole game image for conversion tests. GameContent::Builder feeds each lump group to
 * a RomBuilder in a fixed order, and LumpNames lists the same names in that same order, so the two
 * can be compared. MinimalGame fills every group with region-filtered images, a default sound
 * block and 33 empty maps.
 */
#include "support/game_builder.h"

#include <cstdint>
#include <cstdio>

#include "support/gfx_builder.h"
#include "support/sound_builder.h"

namespace fixture {

namespace {

// Picks the RomBuilder call that matches the packing; each call gets the unpacked bytes.
void AddGameLump(RomBuilder& builder, const GameLump& lump) {
    switch (lump.packing) {
        case Packing::Plain: builder.AddLump(lump.name, lump.plain); break;
        case Packing::Lz: builder.AddLzLump(lump.name, lump.plain); break;
        case Packing::Huffman: builder.AddHuffmanLump(lump.name, lump.plain); break;
    }
}

}  // namespace

RomBuilder GameContent::Builder() const {
    RomBuilder builder(identity);
    builder.AddMarker("S_START");
    for (const GameLump& lump : sprites) {
        AddGameLump(builder, lump);
    }
    builder.AddMarker("S_END").AddMarker("T_START");
    for (const GameLump& lump : textures) {
        AddGameLump(builder, lump);
    }
    builder.AddMarker("T_END");
    for (const GameLump& lump : others) {
        AddGameLump(builder, lump);
    }
    for (const GameLump& lump : maps) {
        AddGameLump(builder, lump);
    }
    for (const GameLump& lump : images) {
        AddGameLump(builder, lump);
    }
    if (!soundBlock.empty()) {
        builder.SetSoundBlock(soundBlock, soundBlockOffset);
    }
    return builder;
}

std::vector<std::string> GameContent::LumpNames() const {
    // The markers are listed as names; the sound block is not a lump, so it has no name here.
    std::vector<std::string> names{"S_START"};
    auto append = [&](const std::vector<GameLump>& group) {
        for (const GameLump& lump : group) {
            names.push_back(lump.name);
        }
    };
    append(sprites);
    names.insert(names.end(), {"S_END", "T_START"});
    append(textures);
    names.push_back("T_END");
    append(others);
    append(maps);
    append(images);
    return names;
}

Bytes EmptyMap(int lumpCount) {
    // The header is the magic, the entry count and directory offset 12, just past the 12-byte
    // header; with the default 9 entries the lump is 12 + 9 × 16 = 156 bytes.
    Bytes map = {'P', 'W', 'A', 'D'};
    PutLe32(map, static_cast<uint32_t>(lumpCount));
    PutLe32(map, 12);
    for (int i = 0; i < lumpCount; ++i) {
        // Each entry points at offset 12 with size 0 and is named ENTRY0, ENTRY1 and so on,
        // zero-filled to 8 bytes.
        PutLe32(map, 12);
        PutLe32(map, 0);
        PutName(map, "ENTRY" + std::to_string(i), 8);
    }
    return map;
}

GameContent MinimalGame(Identity identity) {
    GameContent game;
    game.identity = identity;
    AddMinimalImages(game);
    game.soundBlock = DefaultSoundBlock().Build().bytes;
    for (int map = 1; map <= 33; ++map) {
        char name[8];
        // Eight chars hold "MAP33" and its terminator.
        std::snprintf(name, sizeof name, "MAP%02d", map);
        game.maps.push_back({name, EmptyMap(), Packing::Plain});
    }
    return game;
}

}  // namespace fixture
