#include <gtest/gtest.h>

#include "rom/md5.h"
#include "support/in_process.h"
#include "support/wad_reader.h"
#include "wad/output_wad.h"

namespace {

Bytes WrittenFile(const ScratchDir& dir) {
    Wad_WriteFile((dir / "OUT.WAD").string());
    return dir.ReadFile("OUT.WAD");
}

TEST(OutputWad, LaysOutLumpsWithFourBytePaddingAndSizeZeroPositions) {
    Wad_InitOutput();
    const Bytes five = {1, 2, 3, 4, 5};
    const Bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
    Wad_AddLump("S_START", 0, nullptr);
    Wad_AddLump("FIVE", 5, five.data());
    Wad_AddLump("MARK", 0, nullptr);
    Wad_AddLump("EIGHT", 8, eight.data());
    Wad_AddLump("LONGNAME9", 1, five.data());
    Wad_AddLump("\xC3LOUD", 1, five.data());
    ScratchDir dir;
    const Bytes file = WrittenFile(dir);

    EXPECT_EQ(ToHex(Bytes(file.begin(), file.begin() + 12)), "4957414406000000" "24000000");
    EXPECT_EQ(ToHex(Bytes(file.begin() + 12, file.begin() + 36)),
              "0102030405000000" "0102030405060708" "01000000" "01000000");
    const WadFile wad = ReadWad(file);
    ASSERT_EQ(wad.Names(), (std::vector<std::string>{"S_START", "FIVE", "MARK", "EIGHT", "LONGNAME", "CLOUD"}));
    const int32_t positions[] = {12, 12, 20, 20, 28, 32};
    for (size_t i = 0; i < wad.lumps.size(); ++i) {
        EXPECT_EQ(wad.lumps[i].position, positions[i]) << wad.lumps[i].name;
    }
    EXPECT_EQ(wad.Lump("FIVE").data, five);
    // A name of eight characters has no terminator in its entry.
    EXPECT_EQ(std::string(file.end() - 24, file.end() - 16), "LONGNAME");
}

TEST(OutputWad, AnEmptyIwadIsItsHeaderAlone) {
    Wad_InitOutput();
    ScratchDir dir;
    EXPECT_EQ(ToHex(WrittenFile(dir)), "49574144" "00000000" "0c000000");
}

TEST(OutputWad, EachLumpFeedsItsNameIndexAndSizeToTheChecksumWhileDigestingIsOn) {
    Wad_InitOutput();
    Md5_Init(checksumContext);
    const Bytes data = {9, 9, 9};
    Wad_AddLump("S_START", 0, nullptr);
    Wad_AddLump("\xD0LAY", 3, data.data());
    const Md5Digest digest = Md5_Final(checksumContext);
    Wad_AddLump("CHECKSUM", 16, digest.data());  // digesting is off: no effect

    const Bytes stream = FromHex("535f535441525400 00000000 00000000" "504c415900 00000001 00000003");
    Md5Context reference;
    Md5_Init(reference);
    Md5_Update(reference, stream.data(), static_cast<uint32_t>(stream.size()));
    EXPECT_EQ(digest, Md5_Final(reference));
}

TEST(OutputWad, MoreThan4096LumpsIsAnOrderlyError) {
    Wad_InitOutput();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 4096; ++i) {
        Wad_AddLump("M", 0, nullptr);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(FatalMessageOf([] { Wad_AddLump("ONEMORE", 0, nullptr); }), "Wad_AddLump: More than 4096 lumps");
}

}  // namespace
