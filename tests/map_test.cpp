#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "maps/maps.h"
#include "rom/iwad.h"
#include "support/game_builder.h"
#include "support/in_process.h"
#include "support/map_builder.h"

namespace {

using fixture::GameContent;
using fixture::GameLump;
using fixture::Packing;

// The format's sample values, the names the tests below refer to, the ends
// of the lower-case letters and the bytes just outside them, and the ends of
// a name: its first zero byte, and the ninth byte on.
TEST(MapHashTextureName, SampleValues) {
    const std::pair<std::string, uint16_t> cases[] = {
        {"", 0xC6A7},         {"A", 0x006D},        {"a", 0x006D},          {"T_START", 0xB184},
        {"\xC1", 0x00ED},     {"z", 0x0044},        {"Z", 0x0044},          {"`", 0x004E},
        {"{", 0x01A3},        {"BRICK1", 0x6F9B},   {"brick2", 0x6F9A},     {"BRICK2", 0x6F9A},
        {"WOODWALL", 0x2FA3}, {"T_END", 0x20D3},    {"MAP01", 0x6027},      {"AB", 0x4D90},
        {std::string("AB\0CD", 5), 0x4D90},         {"LONGNAME", 0xD1E2},   {"LONGNAMEXYZ", 0xD1E2},
    };
    for (const auto& [name, hash] : cases) {
        EXPECT_EQ(maps::HashTextureName(name), hash) << name;
        EXPECT_EQ(ReferenceTextureHash(name), hash) << name;
    }
}

// A game whose textures area holds the named lumps (the map stage only
// reads their names; WOODWALL is stored compressed, so its directory name
// carries the compression flag in its first byte), with MAP01 replaced by
// `map`.
GameContent GameWithMap(const Bytes& map, Packing packing = Packing::Plain) {
    GameContent game = fixture::MinimalGame();
    for (const char* name : {"BRICK1", "brick2"}) {
        game.textures.push_back({name, {1, 2, 3, 4}});
    }
    game.textures.push_back({"WOODWALL", Bytes(64, 0), Packing::Huffman});
    game.maps[0] = {"MAP01", map, packing};
    return game;
}

// The maps of a game image, converted from a fresh Huffman window.
maps::ConvertedMaps ConvertMapsOf(const Bytes& image) {
    LoadedGame game(image);
    codec::HuffmanDecoder huffman;
    return maps::ConvertMaps(game.iwad(), huffman, game.log());
}

// The hashes of the names of the lumps from T_START on, by the texture
// number that designates them (T_START is number -1): T_START, BRICK1,
// brick2, WOODWALL (without its compression flag), T_END, MAP01.
uint16_t HashOfTexture(int number) {
    const uint16_t hashes[] = {0xB184, 0x6F9B, 0x6F9A, 0x2FA3, 0x20D3, 0x6027};
    return hashes[number + 1];
}

TEST(MapConvert, RewritesEveryTextureReferenceAsTheHashOfItsName) {
    MapContents contents;
    contents.sides = {{0, 1, 2}, {-1, 3, 4}, {2, 2, 0}};
    contents.sectors = {{0, 1}, {2, 4}};
    contents.trailingBytes = 20;  // the converted map ends in zeros instead
    contents.sectorBytesExtra = 1;  // a size of 49: two records, the last byte left alone
    const BuiltMap built = BuildMap(contents);
    const GameContent game = GameWithMap(built.lump);
    const fixture::BuiltRom rom = game.Build();
    const maps::ConvertedMaps converted = ConvertMapsOf(rom.image);

    const Bytes& map = converted[0];
    ASSERT_EQ(map.size(), built.lump.size());
    EXPECT_EQ(ToHex(map), ToHex(ExpectedConvertedMap(built, contents, HashOfTexture)));
    EXPECT_EQ(map[built.sectorRecordsAt + 48], 0xA5);
    for (size_t i = 1; i < maps::kMapCount; ++i) {
        EXPECT_EQ(converted[i].size(), fixture::EmptyMap().size());
    }
}

TEST(MapConvert, NumbersPastTheLastLumpDesignateEmptyNamesOfTheDirectoryArea) {
    MapContents contents;
    contents.sides = {{1000, -1, 0}};
    const BuiltMap built = BuildMap(contents);
    const maps::ConvertedMaps converted = ConvertMapsOf(GameWithMap(built.lump).Build().image);
    const uint8_t* record = converted[0].data() + built.sideRecordsAt;
    EXPECT_EQ(record[4] | record[5] << 8, 0xC6A7);
    EXPECT_EQ(record[6] | record[7] << 8, 0xB184);
}

// Both entries' extents are read before any reference is rewritten: here a
// side record lies over entry 8's own position and size, and entry 8 still
// rewrites the records it named.
TEST(MapConvert, EntryExtentsAreReadBeforeTheRewrite) {
    MapContents contents;
    contents.sectors = {{0, 1}};
    const BuiltMap built = BuildMap(contents);
    Bytes map = built.lump;
    const size_t entry3 = built.directoryAt + 3 * 16;
    const size_t sideRecord = built.directoryAt + 8 * 16 - 4;  // fields over entry 8's position and size
    for (int i = 0; i < 4; ++i) {
        map[entry3 + i] = static_cast<uint8_t>(sideRecord >> (8 * i));
        map[entry3 + 4 + i] = i == 0 ? 12 : 0;
    }
    maps::ConvertedMaps converted;
    ASSERT_EQ(FatalMessageOf([&] { converted = ConvertMapsOf(GameWithMap(map).Build().image); }), "");
    const uint8_t* sector = converted[0].data() + built.sectorRecordsAt;
    EXPECT_EQ(sector[4] | sector[5] << 8, 0x6F9B);  // BRICK1
    EXPECT_EQ(sector[6] | sector[7] << 8, 0x6F9A);  // brick2
}

TEST(MapConvert, MalformedMapsEndInAnOrderlyError) {
    MapContents twoSides;
    twoSides.sides = {{0, 0, 0}, {0, 0, 0}};
    struct Case {
        const char* what;
        Bytes map;
        std::string message;
    };
    std::vector<Case> cases;
    cases.push_back({"shorter than its header", {'P', 'W', 'A', 'D', 0, 0}, "Map_ConvertMap: MAP01 is too short to be a map"});
    {
        Bytes map = BuildMap(twoSides).lump;
        map[4] = 200;  // 200 entries reach past the lump
        cases.push_back({"directory past the end", map, "Map_ConvertMap: MAP01 directory lies outside the map lump"});
    }
    {
        Bytes map = BuildMap(twoSides).lump;
        map[8] = 0;  // no entries, directory at 0: the map proper would end inside its header
        map[9] = 0;
        map[4] = 0;
        cases.push_back({"directory inside the header", map, "Map_ConvertMap: MAP01 directory lies outside the map lump"});
    }
    {
        const BuiltMap built = BuildMap(twoSides);
        Bytes map = built.lump;
        map[built.directoryAt + 3 * 16 + 5] = 0x10;  // entry 3 size grows past the lump
        cases.push_back({"records past the end", map, "Map_ConvertMap: MAP01 entry 3 lies outside the map lump"});
    }
    {
        MapContents contents;
        contents.sectors = {{0, 0xFFFF}};
        cases.push_back({"texture outside the directory", BuildMap(contents).lump,
                         "Map_ConvertMap: MAP01 refers to texture 65535 outside the directory"});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(FatalMessageOf([&] { ConvertMapsOf(GameWithMap(c.map).Build().image); }), c.message) << c.what;
    }

    GameContent noMap05 = fixture::MinimalGame();
    noMap05.maps.erase(noMap05.maps.begin() + 4);
    EXPECT_EQ(FatalMessageOf([&] { ConvertMapsOf(noMap05.Build().image); }), "Wad_GetLumpNum: MAP05 not found!");
}

}  // namespace
