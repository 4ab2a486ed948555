/*
 * Checks the IWAD that wad::IwadBuilder writes into a memory sink. Markers and lumps are added in
 * order, then Finish appends CHECKSUM and ENDOFWAD, writes the directory and fills in the header.
 * Each test reads the joined bytes back and compares the layout, the checksum or the fatal
 * message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/md5.h"
#include "support/in_process.h"
#include "support/wad_reader.h"
#include "wad/output_wad.h"

namespace {

TEST(OutputWad, LaysOutLumpsWithFourBytePaddingAndSizeZeroPositions) {
    QuietLog quiet;
    common::MemorySink sink;
    wad::IwadBuilder builder(quiet.log(), sink);
    const Bytes five = {1, 2, 3, 4, 5};
    const Bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
    builder.AddMarker("S_START");
    builder.AddLump("FIVE", five);
    builder.AddMarker("MARK");
    builder.AddLump("EIGHT", eight);
    builder.AddLump("LONGNAME9", {1});
    builder.AddLump("\xC3LOUD", {1});
    builder.Finish();
    ASSERT_TRUE(sink.complete());
    const Bytes file = sink.Joined();

    // Eight lumps with CHECKSUM and ENDOFWAD; the directory at 52.
    EXPECT_EQ(ToHex(Bytes(file.begin(), file.begin() + 12)), "4957414408000000" "34000000");
    EXPECT_EQ(ToHex(Bytes(file.begin() + 12, file.begin() + 36)),
              "0102030405000000" "0102030405060708" "01000000" "01000000");
    const WadFile wad = ReadWad(file);
    ASSERT_EQ(wad.Names(), (std::vector<std::string>{"S_START", "FIVE", "MARK", "EIGHT", "LONGNAME", "CLOUD",
                                                     "CHECKSUM", "ENDOFWAD"}));
    // A zero-size lump takes the position where the next data starts, so S_START is at 12 and
    // ENDOFWAD is at 52.
    const int32_t positions[] = {12, 12, 20, 20, 28, 32, 36, 52};
    for (size_t i = 0; i < wad.lumps.size(); ++i) {
        EXPECT_EQ(wad.lumps[i].position, positions[i]) << wad.lumps[i].name;
    }
    EXPECT_EQ(wad.Lump("FIVE").data, five);
    EXPECT_EQ(wad.Lump("CHECKSUM").data.size(), 16u);
    // A name of eight characters has no terminator in its entry.
    EXPECT_EQ(std::string(file.end() - 56, file.end() - 48), "LONGNAME");
    EXPECT_EQ(std::string(file.end() - 8, file.end()), "ENDOFWAD");
    EXPECT_EQ(quiet.text().substr(0, 47), "Adding Lump: S_START...\n\nAdding Lump: FIVE...\n\n");
}

TEST(OutputWad, AnIwadWithoutLumpsHoldsItsChecksumOfNothing) {
    QuietLog quiet;
    common::MemorySink sink;
    wad::IwadBuilder(quiet.log(), sink).Finish();
    const Bytes file = sink.Joined();
    // Only CHECKSUM and ENDOFWAD remain, so the directory starts at 12 + 16 = 28; the digest is
    // the MD5 of empty input.
    EXPECT_EQ(ToHex(Bytes(file.begin(), file.begin() + 28)),
              "49574144" "02000000" "1c000000" "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(OutputWad, EachLumpFeedsItsNameIndexAndSizeToTheChecksum) {
    QuietLog quiet;
    common::MemorySink sink;
    wad::IwadBuilder builder(quiet.log(), sink);
    builder.AddMarker("S_START");
    builder.AddLump("\xD0LAY", {9, 9, 9});
    builder.Finish();
    const WadFile wad = ReadWad(sink.Joined());

    // Each lump gives its name zero-padded to eight bytes, with 0xD0 cleared to 'P', then its
    // index and size as big-endian words.
    const Bytes stream = FromHex("535f535441525400 00000000 00000000" "504c415900 00000001 00000003");
    common::Md5 reference;
    reference.Update(stream);
    const common::Md5Digest digest = reference.Finish();
    EXPECT_EQ(wad.Lump("CHECKSUM").data, Bytes(digest.begin(), digest.end()));
}

TEST(OutputWad, MoreThan4096LumpsIsAnOrderlyError) {
    QuietLog quiet;
    common::MemorySink sink;
    wad::IwadBuilder builder(quiet.log(), sink);
    // These 4094 lumps plus CHECKSUM and ENDOFWAD make exactly 4096, so Finish succeeds.
    for (int i = 0; i < 4094; ++i) {
        builder.AddMarker("M");
    }
    wad::IwadBuilder full = std::move(builder);
    EXPECT_EQ(FatalMessageOf([&] { full.Finish(); }), "");
    QuietLog other;
    common::MemorySink otherSink;
    wad::IwadBuilder overfull(other.log(), otherSink);
    for (int i = 0; i < 4096; ++i) {
        overfull.AddMarker("M");
    }
    EXPECT_EQ(FatalMessageOf([&] { overfull.AddMarker("ONEMORE"); }), "Wad_AddLump: More than 4096 lumps");
}

}  // namespace
