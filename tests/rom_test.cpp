#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "rom/identify.h"
#include "rom/iwad.h"
#include "rom/rom_image.h"
#include "support/byte_orders.h"
#include "support/in_process.h"

namespace {

using fixture::Identity;
using fixture::RomBuilder;

Bytes Pattern(size_t size, unsigned seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>((i / 5 + seed) * 31 % 7 + (i % 97 == 0 ? i : 0));
    }
    return bytes;
}

class Quiet : public testing::Test {};

using RomOpen = Quiet;

TEST_F(RomOpen, EveryFixtureIdentityFindsItsIwadAndEveryLumpReadsBackExactly) {
    for (const Identity identity : fixture::kIdentities) {
        RomBuilder builder(identity);
        builder.AddMarker("S_START")
            .AddLump("PLAIN", Pattern(333, 1))
            .AddLzLump("PACKED", Pattern(5000, 2))
            .AddLzLump("PACKED2", Pattern(40, 3))
            .AddLump("LONGNAME", Pattern(8, 4));
        const fixture::BuiltRom rom = builder.Build();
        LoadedRom loaded(rom.image);
        SCOPED_TRACE(fixture::IdentityName(identity));
        EXPECT_EQ(iwadDirectory.offset, fixture::IwadOffset(identity));
        EXPECT_EQ(iwadDirectory.numLumps, 5);
        const std::pair<const char*, Bytes> expected[] = {
            {"S_START", {}}, {"PLAIN", Pattern(333, 1)}, {"packed", Pattern(5000, 2)},
            {"PACKED2", Pattern(40, 3)}, {"LONGNAMEX", Pattern(8, 4)}};
        for (const auto& [name, plain] : expected) {
            MemBlock lump = Wad_GetLump(name, false);
            EXPECT_EQ(Bytes(lump.span().begin(), lump.span().end()), plain) << name;
        }
    }
}

TEST_F(RomOpen, TheHeaderCopyHasItsTitleUpperCasedAndTheImageKeepsIt) {
    LoadedRom loaded(RomBuilder().AddMarker("S_START").Build().image);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(romHeader.bytes.data() + 0x20), 20),
              "MURKEN FIXTURE      ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(romImage.bytes().data() + 0x20), 20),
              "Murken Fixture      ");
}

// Without the cartridge magic in any stored order, the name decides how the
// image is normalised; such an image then fails identification.
TEST_F(RomOpen, WithoutTheMagicTheFirstExtensionInThePathDecides) {
    const Bytes image = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    const std::pair<const char*, Bytes> cases[] = {
        {"a.z64", {1, 2, 3, 4, 5, 6, 7}},
        {"a.n64", {2, 1, 4, 3, 6, 5, 7}},
        {"a.v64", {4, 3, 2, 1, 5, 6, 7}},
        {"roms.n64/a.v64", {2, 1, 4, 3, 6, 5, 7}},
        {"a.z64.bak", {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& [path, normalised] : cases) {
        const std::string name = path;
        std::string message = FatalMessageOf([&] {
            LoadedRom loaded(image, name);
        });
        EXPECT_EQ(message, "Rom checksum verification failed. Rom is either broken or corrupted");
        EXPECT_EQ(Bytes(romImage.bytes().begin(), romImage.bytes().end()), normalised) << name;
    }
}

TEST_F(RomOpen, TheMagicDecidesTheByteOrderWhateverTheName) {
    const Bytes cartridge = RomBuilder().AddMarker("S_START").Build().image;
    for (StoredOrder order : {StoredOrder::Cartridge, StoredOrder::Swapped16, StoredOrder::Reversed32}) {
        for (const char* name : {"game.z64", "game.n64", "game.v64"}) {
            LoadedRom loaded(StoreInOrder(cartridge, order), name);
            EXPECT_TRUE(std::equal(cartridge.begin(), cartridge.end(), romImage.bytes().begin()))
                << OrderName(order) << ' ' << name;
        }
    }
}

TEST(RegionFilter, RowsBelongByRegionAndRevision) {
    struct Case {
        Identity identity;
        const char* filter;
        bool matches;
    };
    const Case cases[] = {
        {{'E', 1}, "PJX", true},  {{'P', 0}, "PJX", true}, {{'E', 0}, "PJX", false},
        {{'E', 0}, "EPJX", true}, {{'E', 1}, "EPJX", true}, {{'J', 0}, "EPJX", true},
        {{'P', 0}, "EPJX", true}, {{'J', 0}, "J", true},   {{'P', 0}, "J", false},
        {{'E', 1}, "J", false},   {{'E', 1}, "PJ", false}, {{'J', 1}, "J", false},
    };
    for (const Case& c : cases) {
        romHeader.bytes[0x3E] = static_cast<uint8_t>(c.identity.region);
        romHeader.bytes[0x3F] = c.identity.revision;
        EXPECT_EQ(Rom_RegionMatches(c.filter), c.matches) << c.identity.region << int(c.identity.revision) << ' '
                                                          << c.filter;
    }
}

using IwadLocation = Quiet;

TEST_F(IwadLocation, RegionsWithoutAnIwadAreRefused) {
    for (const Identity identity : {Identity{'J', 1}, Identity{'U', 0}, Identity{'P', 1}}) {
        romHeader.bytes[0x3E] = static_cast<uint8_t>(identity.region);
        romHeader.bytes[0x3F] = identity.revision;
        EXPECT_EQ(FatalMessageOf([] { Wad_FindIwadLocation(); }),
                  "Wad_FindIwadLocation: Unable to locate IWAD. Possible invalid ROM..");
    }
}

using LumpLookup = Quiet;

TEST_F(LumpLookup, NamesAreMatchedUpToEightUpperCaseCharactersAndTheHighestIndexWins) {
    RomBuilder builder;
    builder.AddMarker("T_START").AddLzLump("CLOUD", Bytes(64, 9)).AddMarker("T_START").AddMarker("a_lower");
    LoadedRom loaded(builder.Build().image);
    EXPECT_EQ(Wad_GetLumpNum("T_START"), 2);
    EXPECT_EQ(Wad_GetLumpNum("cloud"), 1);
    EXPECT_EQ(Wad_FindLumpNum("CLOUDXXX"), -1);
    // A compressed entry is found by its own name field, flag included.
    EXPECT_EQ(Wad_GetLumpNum(iwadDirectory.entries[1].rawName()), 1);
    EXPECT_EQ(static_cast<uint8_t>(iwadDirectory.entries[1].name[0]), 0xC3);
    // ... but a flagged query finds only flagged entries, and stored names are never upper-cased.
    EXPECT_EQ(Wad_FindLumpNum("\xD4_START"), -1);
    EXPECT_EQ(Wad_FindLumpNum("a_lower"), -1);
    EXPECT_EQ(FatalMessageOf([] { Wad_GetLump("MISSING", false); }), "Wad_GetLumpNum: MISSING not found!");
}

TEST_F(LumpLookup, ACompressedStreamEndingEarlyLeavesZeroBytes) {
    RomBuilder builder;
    builder.AddStoredLump("SHORT", FromHex("01 00 00"), 6, true).AddStoredLump("HALF", FromHex("06 41 00 01 00 00"), 6, true);
    LoadedRom loaded(builder.Build().image);
    MemBlock lump = Wad_GetLump("HALF", false);
    EXPECT_EQ(ToHex(Bytes(lump.span().begin(), lump.span().end())), "414141000000");
    lump = Wad_GetLump("SHORT", false);
    EXPECT_EQ(ToHex(Bytes(lump.span().begin(), lump.span().end())), "000000000000");
}

}  // namespace
