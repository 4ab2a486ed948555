#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include "rom/cartridge.h"
#include "rom/cartridge_table.h"
#include "rom/iwad.h"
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

TEST(RomOpen, EveryFixtureIdentityFindsItsIwadAndEveryLumpReadsBackExactly) {
    for (const Identity identity : fixture::kIdentities) {
        RomBuilder builder(identity);
        builder.AddMarker("S_START")
            .AddLump("PLAIN", Pattern(333, 1))
            .AddLzLump("PACKED", Pattern(5000, 2))
            .AddLzLump("PACKED2", Pattern(40, 3))
            .AddLump("LONGNAME", Pattern(8, 4));
        const fixture::BuiltRom rom = builder.Build();
        const LoadedGame game(rom.image);
        SCOPED_TRACE(fixture::IdentityName(identity));
        EXPECT_EQ(game.cartridge().revision().iwadOffset, fixture::IwadOffset(identity));
        EXPECT_EQ(game.iwad().numLumps(), 5);
        const std::pair<const char*, Bytes> expected[] = {
            {"S_START", {}}, {"PLAIN", Pattern(333, 1)}, {"packed", Pattern(5000, 2)},
            {"PACKED2", Pattern(40, 3)}, {"LONGNAMEX", Pattern(8, 4)}};
        for (const auto& [name, plain] : expected) {
            EXPECT_EQ(game.iwad().ReadLump(name), plain) << name;
        }
    }
}

TEST(RomOpen, TheHeaderCopyHasItsTitleUpperCasedAndTheImageKeepsIt) {
    const LoadedGame game(RomBuilder().AddMarker("S_START").Build().image);
    EXPECT_EQ(game.cartridge().header().title(), "MURKEN FIXTURE      ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(game.cartridge().bytes().data() + 0x20), 20),
              "Murken Fixture      ");

    // Only 'a' to 'z' change, up to the first zero byte or the header's end
    // (a title without a zero byte runs over the region and revision bytes).
    const std::pair<std::string, std::string> cases[] = {
        {"az`{@AZ", "AZ`{@AZ"},
        {"\xE1\xFA\x80 x", "\xE1\xFA\x80 X"},
        {std::string("ab\0cd", 5), "AB"},
        {std::string(32, 'q'), std::string(32, 'Q')},
    };
    for (const auto& [stored, title] : cases) {
        Bytes image(64, 0);
        std::copy(stored.begin(), stored.end(), image.begin() + 0x20);
        const rom::CartridgeHeader header(image);
        EXPECT_EQ(header.title(), title) << stored;
        // What follows the title's zero byte stays as stored.
        std::string area = title + stored.substr(title.size());
        area.resize(32, '\0');
        EXPECT_EQ(std::string(header.bytes.begin() + 0x20, header.bytes.end()), area) << stored;
    }
}

// Each order turns every whole unit; the bytes after the last one stay as
// they are.
TEST(RomOpen, NormalisingTurnsEveryWholeUnit) {
    const Bytes odd = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    const Bytes whole = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    const std::tuple<rom::ByteOrder, Bytes, Bytes> cases[] = {
        {rom::ByteOrder::Cartridge, odd, {1, 2, 3, 4, 5, 6, 7}},
        {rom::ByteOrder::Swapped16, odd, {2, 1, 4, 3, 6, 5, 7}},
        {rom::ByteOrder::Reversed32, odd, {4, 3, 2, 1, 5, 6, 7}},
        {rom::ByteOrder::Swapped16, whole, {2, 1, 4, 3, 6, 5, 8, 7}},
        {rom::ByteOrder::Reversed32, whole, {4, 3, 2, 1, 8, 7, 6, 5}},
    };
    for (const auto& [order, image, normalised] : cases) {
        Bytes stored = image;
        rom::Normalise(stored, order);
        EXPECT_EQ(stored, normalised) << static_cast<int>(order);
    }
}

// The first word decides; a file that begins with the magic in none of the
// orders is no cartridge image, and one that does but is too short to hold a
// header is refused by the identification.
TEST(RomOpen, TheFirstWordDecidesWhatTheFileIs) {
    EXPECT_EQ(FatalMessageOf([] { LoadedGame game({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}); }),
              "RIvo_RomOpen: Not a valid n64 rom..");
    EXPECT_EQ(FatalMessageOf([] { LoadedGame game({0x80, 0x37, 0x12, 0x40, 0x05}); }),
              "Rom checksum verification failed. Rom is either broken or corrupted");
    const Bytes cartridge = RomBuilder().AddMarker("S_START").Build().image;
    for (StoredOrder order : {StoredOrder::Cartridge, StoredOrder::Swapped16, StoredOrder::Reversed32}) {
        const LoadedGame game(StoreInOrder(cartridge, order));
        EXPECT_TRUE(std::equal(cartridge.begin(), cartridge.end(), game.cartridge().bytes().begin()))
            << OrderName(order);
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
        {{'E', 1}, "J", false},   {{'E', 1}, "PJ", false},
    };
    for (const Case& c : cases) {
        const rom::CartridgeRevision* revision =
            rom::ProductCartridges().FindRevision(static_cast<uint8_t>(c.identity.region), c.identity.revision);
        ASSERT_NE(revision, nullptr);
        EXPECT_EQ(rom::RowBelongsTo(c.filter, *revision), c.matches)
            << c.identity.region << int(c.identity.revision) << ' ' << c.filter;
    }
}

// A dump whose digest is accepted but whose region and revision name no
// known revision has no IWAD location.
TEST(IwadLocation, RegionsWithoutAnIwadAreRefused) {
    for (const Identity identity : {Identity{'J', 1}, Identity{'U', 0}, Identity{'P', 1}}) {
        Bytes image = RomBuilder().AddMarker("S_START").Build().image;
        image[0x3E] = static_cast<uint8_t>(identity.region);
        image[0x3F] = identity.revision;
        const common::Md5Digest digest =
            rom::IdentificationDigest(rom::CartridgeHeader(image), static_cast<uint32_t>(image.size()));
        const rom::CartridgeTable table{std::span(&digest, 1), rom::ProductCartridges().revisions};
        EXPECT_EQ(FatalMessageOf([&] { rom::LoadCartridge(image, table); }),
                  "Wad_FindIwadLocation: Unable to locate IWAD. Possible invalid ROM..");
    }
}

TEST(LumpLookup, NamesAreMatchedUpToEightUpperCaseCharactersAndTheHighestIndexWins) {
    RomBuilder builder;
    builder.AddMarker("T_START").AddLzLump("CLOUD", Bytes(64, 9)).AddMarker("T_START").AddMarker("a_lower");
    const LoadedGame game(builder.Build().image);
    const rom::EmbeddedIwad& iwad = game.iwad();
    EXPECT_EQ(iwad.GetLump("T_START"), 2);
    EXPECT_EQ(iwad.GetLump("cloud"), 1);
    EXPECT_EQ(iwad.FindLump("CLOUDXXX"), -1);
    // A compressed entry is found by its own name field, flag included.
    EXPECT_EQ(iwad.GetLump(iwad.entry(1).rawName()), 1);
    EXPECT_EQ(static_cast<uint8_t>(iwad.entry(1).name[0]), 0xC3);
    // ... but a flagged query finds only flagged entries, and stored names are never upper-cased.
    EXPECT_EQ(iwad.FindLump("\xD4_START"), -1);
    EXPECT_EQ(iwad.FindLump("a_lower"), -1);
    EXPECT_EQ(FatalMessageOf([&] { iwad.ReadLump("MISSING"); }), "Wad_GetLumpNum: MISSING not found!");
    // Past the lump count every entry is empty.
    EXPECT_EQ(iwad.entry(4).rawName(), "");
}

TEST(LumpLookup, ACompressedStreamEndingEarlyLeavesZeroBytes) {
    RomBuilder builder;
    builder.AddStoredLump("SHORT", FromHex("01 00 00"), 6, true).AddStoredLump("HALF", FromHex("06 41 00 01 00 00"), 6, true);
    const LoadedGame game(builder.Build().image);
    EXPECT_EQ(ToHex(game.iwad().ReadLump("HALF")), "414141000000");
    EXPECT_EQ(ToHex(game.iwad().ReadLump("SHORT")), "000000000000");
}

}  // namespace
