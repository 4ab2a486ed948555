// The SN64 bank: finding it, its layout, the values it leaves for the rest of
// the sound stage, and the orderly refusal of banks that reach outside the
// image or name records they do not have.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "music/sseq.h"
#include "sound/samples.h"
#include "sound/sn64_bank.h"
#include "sound/soundfont_builder.h"
#include "support/in_process.h"
#include "support/sound_builder.h"
#include "support/sound_stage.h"
#include "support/vadpcm_reference.h"

namespace {

using fixture::BuiltSound;
using fixture::SoundBlock;

// The bank of a sound-only image.
sound::Sn64Bank ParsedBank(const Bytes& block, size_t lead = 64, size_t tail = 64) {
    sound::SoundImage image = SoundImageOf(block, lead, tail);
    QuietLog quiet;
    return sound::ParseBank(image, quiet.log());
}

void SetBe16(Bytes& bytes, size_t at, uint32_t v) {
    bytes.at(at) = static_cast<uint8_t>(v >> 8);
    bytes.at(at + 1) = static_cast<uint8_t>(v);
}

void SetBe32(Bytes& bytes, size_t at, uint32_t v) {
    SetBe16(bytes, at, v >> 16);
    SetBe16(bytes, at + 2, v);
}

// Patches of one layer each, melodic or a drum layer.
SoundBlock BlockWithFirstLayers(std::initializer_list<uint8_t> melodic) {
    std::vector<std::vector<fixture::BankSubpatch>> patches;
    for (const uint8_t m : melodic) {
        patches.push_back({fixture::BankSubpatch{.melodic = m}});
    }
    return fixture::DefaultBlockWithPatches(patches);
}

TEST(Sn64Bank, TheFirstDrumPatchIsDecidedByFirstLayersOnly) {
    struct Case {
        std::initializer_list<uint8_t> melodic;
        int32_t firstDrumPatch;
    };
    const Case cases[] = {
        {{1, 1, 0, 1, 0}, 2},
        {{1, 1, 1}, 0},  // none
        {{0, 1}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParsedBank(BlockWithFirstLayers(c.melodic).Build().bytes).firstDrumPatch, c.firstDrumPatch);
    }
    // A melodic first layer followed by a drum layer does not make a drum patch.
    SoundBlock block = BlockWithFirstLayers({1, 1});
    block.bank.patches[0].numSubpatches = 2;
    block.bank.subpatches[1].melodic = 0;
    block.bank.patches[1].firstSubpatch = 0;
    EXPECT_EQ(ParsedBank(block.Build().bytes).firstDrumPatch, 0);
}

TEST(Sn64Bank, ReadsEveryTableWhereTheLayoutPutsIt) {
    SoundBlock block = fixture::DefaultSoundBlock();
    const BuiltSound built = block.Build();
    sound::SoundImage image = SoundImageOf(built.bytes, 128);
    QuietLog quiet;
    const sound::Sn64Bank bank = sound::ParseBank(image, quiet.log());
    EXPECT_EQ(bank.start, 128);
    EXPECT_EQ(bank.bankSpan, built.layout.sequenceBlock);
    ASSERT_EQ(bank.patches.size(), 4u);
    EXPECT_EQ(bank.patches[2].numSubpatches, 2);
    EXPECT_EQ(bank.patches[2].firstSubpatch, 3);
    ASSERT_EQ(bank.subpatches.size(), 6u);
    const sound::SubpatchEntry& high = bank.subpatches[1];
    EXPECT_EQ(high.keyLow, 60);
    EXPECT_EQ(high.bendRange, 12);
    EXPECT_EQ(high.volume, 100);
    EXPECT_EQ(high.pan, 32);
    EXPECT_EQ(high.attackTime, 10);
    EXPECT_EQ(high.releaseTime, 500);
    ASSERT_EQ(bank.waves.size(), 7u);
    for (size_t w = 0; w < 7; ++w) {
        EXPECT_EQ(bank.waves[w].waveNumber, w);  // the stored value is replaced
        EXPECT_EQ(bank.waves[w].dataLength, block.bank.waves[w].frames.size());
        EXPECT_EQ(bank.books[w], block.bank.waves[w].book);
    }
    EXPECT_EQ(bank.waves[1].tuneCents, -150);
    EXPECT_EQ(bank.waves[1].loopIndex, -1);
    ASSERT_EQ(bank.loops.size(), 23u);
    EXPECT_EQ(bank.loops[1].loopStart, 100u);
    EXPECT_EQ(bank.loops[1].loopEnd, 300u);
    EXPECT_EQ(bank.loopRecordZero.loopEnd, 500u);
    // Converted in place: the subpatch's attack time is now in host order.
    int16_t attack = 0;
    std::memcpy(&attack, image.bytes().data() + 128 + built.layout.subpatches + 20 + 12, 2);
    EXPECT_EQ(attack, 10);
}

// The books lie (2n + 2) x n + 8 bytes past the loop table: with 24 loops
// that is 1208, past the end of the loop records at 1160.
TEST(Sn64Bank, BooksFollowTheirOwnPositionRuleAndWavesDecodeWithThem) {
    SoundBlock block = fixture::DefaultSoundBlock();
    block.bank.loops.resize(24);
    const BuiltSound built = block.Build();
    EXPECT_EQ(built.layout.books - built.layout.loopTable, 1208u);
    const app::SoundResults sound = RunSoundStageOn(built.bytes);
    EXPECT_EQ(sound.bank.books[4], block.bank.waves[4].book);
    const std::vector<int16_t> expected = fixture::ReferenceDecode(block.bank.waves[4].frames, block.bank.waves[4].book);
    const sound::SampleHeader& sample = sound.soundFont.samples()[static_cast<size_t>(sound.sampleHeaderOfWave[4])];
    const auto* pcm = sound.soundFont.pool().data() + sample.start * 2;
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(static_cast<int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8), expected[i]) << i;
    }
}

TEST(Sn64Bank, TheBankSpanIsTheBodyPlusHeaderRoundedUpTo16) {
    const std::pair<uint32_t, uint32_t> cases[] = {{8, 64}, {9, 80}, {24, 80}, {23, 80}, {0, 64}};
    for (const auto& [bodySize, span] : cases) {
        BuiltSound built = fixture::DefaultSoundBlock().Build();
        SetBe32(built.bytes, 24, bodySize);
        EXPECT_EQ(ParsedBank(built.bytes).bankSpan, span) << bodySize;
    }
}

TEST(Sn64Bank, TheLastTagInTheImageWins) {
    const BuiltSound built = fixture::DefaultSoundBlock().Build();
    // A decoy bank earlier in the image is passed over.
    Bytes image = built.bytes;
    Bytes decoy = {'S', 'N', '6', '4', 0, 0, 0, 0};
    image.insert(image.begin(), decoy.begin(), decoy.end());
    const sound::Sn64Bank bank = ParsedBank(image);
    EXPECT_EQ(bank.start, 64 + 8);
    EXPECT_EQ(bank.patches.size(), 4u);
}

// The tag is looked for at every fourth offset from the end down to 4 and
// must be followed by a zero byte; offset 0 is the fallback, taken only when
// no other offset holds the tag.
TEST(Sn64Bank, TheTagIsSoughtFromTheEndDownToOffsetFourThenAtZero) {
    struct Case {
        std::vector<size_t> tags;
        std::optional<int64_t> found;
    };
    const Case cases[] = {
        {{4}, 4},
        {{0}, 0},
        {{0, 4}, 4},
        {{4, 12}, 12},
        {{6}, std::nullopt},   // not on a 4-byte step, and offset 0 holds none
        {{24}, 24},            // the last word but one, its zero byte the image's last word
    };
    for (const Case& c : cases) {
        Bytes image(32, 0);
        for (const size_t at : c.tags) {
            std::copy_n("SSEQ", 4, image.begin() + static_cast<std::ptrdiff_t>(at));
        }
        EXPECT_EQ(sound::FindTaggedBlock(sound::SoundImage(image), "SSEQ"), c.found) << c.tags.back();
    }
    // The last tag wins even when the one before it would pass.
    Bytes image(32, 0);
    std::copy_n("SSEQ", 4, image.begin() + 4);
    std::copy_n("SSEQ\x01", 5, image.begin() + 12);
    EXPECT_EQ(sound::FindTaggedBlock(sound::SoundImage(image), "SSEQ"), std::nullopt);
}

struct BadBank {
    const char* what;
    std::function<void(BuiltSound&)> spoil;
    std::string message;
};

// Each case spoils a default block, which then makes `stage` (given the
// block) fail with its message.
template <size_t N, typename Stage>
void ExpectRefusals(const BadBank (&cases)[N], Stage stage) {
    for (const BadBank& c : cases) {
        BuiltSound built = fixture::DefaultSoundBlock().Build();
        c.spoil(built);
        EXPECT_EQ(FatalMessageOf([&] { stage(built.bytes); }), c.message) << c.what;
    }
}

void ParseBankOf(const Bytes& block) {
    ParsedBank(block, 64, 0);
}

void RunSoundStageOf(const Bytes& block) {
    RunSoundStageOn(block, 64, 0);
}

// The layout's offsets within a built default block.
size_t PatchAt(size_t patch) { return 56 + 4 * patch; }

TEST(Sn64Bank, BanksThatReachOutsideTheImageOrNameMissingRecordsAreRefused) {
    const BadBank cases[] = {
        {"no tag at all", [](BuiltSound& b) { b.bytes[0] = 'X'; }, "Sound_ProcessSN64: Invalid SN64 id!"},
        {"a tag not followed by a zero byte", [](BuiltSound& b) { b.bytes[4] = 1; },
         "Sound_ProcessSN64: Invalid SN64 id!"},
        {"a later tag with a non-zero fifth byte",
         [](BuiltSound& b) {
             const Bytes later = {'S', 'N', '6', '4', 7};
             b.bytes.insert(b.bytes.end(), later.begin(), later.end());
         },
         "Sound_ProcessSN64: Invalid SN64 id!"},
        {"a header cut by the image end", [](BuiltSound& b) { b.bytes.resize(40); },
         "Sound_ProcessSN64: Header lies outside the ROM image"},
        {"a patch table past the image", [](BuiltSound& b) { SetBe16(b.bytes, 36, 0xFFFF); },
         "Sound_ProcessSN64: Patch table lies outside the ROM image"},
        {"a huge patch size", [](BuiltSound& b) { SetBe16(b.bytes, 38, 0xFFFF); },
         "Sound_ProcessSN64: Subpatch table lies outside the ROM image"},
        {"a wave table past the image", [](BuiltSound& b) { SetBe16(b.bytes, 44, 0xFFFF); },
         "Sound_ProcessSN64: Wave table lies outside the ROM image"},
        {"a loop table header past the image", [](BuiltSound& b) { SetBe16(b.bytes, 46, 0x7FFF); },
         "Sound_ProcessSN64: Loop table lies outside the ROM image"},
        {"loops past the image", [](BuiltSound& b) { SetBe16(b.bytes, b.layout.loopTable + 4, 0xFFFF); },
         "Sound_ProcessSN64: Loop table lies outside the ROM image"},
        {"books past the image", [](BuiltSound& b) { b.bytes.resize(b.layout.books + 7 * 264 - 4); },
         "Sound_ProcessSN64: Predictor book table lies outside the ROM image"},
        {"layers past the subpatch table (numSubpatches is little-endian)",
         [](BuiltSound& b) { b.bytes[PatchAt(3)] = 2; },
         "Sound_ProcessSN64: Patch 3 names subpatches 5 to 6, the bank has 6"},
        {"a first subpatch beyond the record after the table, for a patch without layers",
         [](BuiltSound& b) {
             b.bytes[PatchAt(1)] = 0;
             SetBe16(b.bytes, PatchAt(1) + 2, 7);
         },
         "Sound_ProcessSN64: Patch 1 names subpatches 7 to 7, the bank has 6"},
        {"a layer's wave past the wave table", [](BuiltSound& b) { SetBe16(b.bytes, b.layout.subpatches + 4 * 20 + 10, 7); },
         "Sound_ProcessSN64: Subpatch 4 names wave 7, the bank has 7"},
        {"a used wave's loop past the loop table", [](BuiltSound& b) { SetBe32(b.bytes, b.layout.waves + 24 + 16, 23); },
         "Sound_ProcessSN64: Wave 1 names loop 23, the bank has 23"},
        {"a negative loop other than -1", [](BuiltSound& b) { SetBe32(b.bytes, b.layout.waves + 16, 0xFFFFFFFE); },
         "Sound_ProcessSN64: Wave 0 names loop -2, the bank has 23"},
    };
    ExpectRefusals(cases, ParseBankOf);
}

// A patch without layers whose first subpatch is the subpatch count takes the
// 20 bytes right after the table as its first layer: the 4 bytes between the
// tables and the start of wave 0's record. Byte 3 of them decides whether it
// is a drum kit, and the wave it names is not a wave of the bank.
TEST(Sn64Bank, APatchWithoutLayersMayNameTheRecordAfterTheTable) {
    for (const uint8_t gapByte : {0, 1}) {
        BuiltSound built = BlockWithFirstLayers({1, 1}).Build();
        const size_t lastPatch = PatchAt(1);
        built.bytes[lastPatch] = 0;
        SetBe16(built.bytes, lastPatch + 2, 2);
        built.bytes[built.layout.waves - 1] = gapByte;
        app::SoundResults sound;
        ASSERT_EQ(FatalMessageOf([&] { sound = RunSoundStageOn(built.bytes); }), "");
        EXPECT_EQ(sound.bank.FirstLayer(sound.bank.patches[1]).melodic, gapByte);
        EXPECT_EQ(sound.bank.firstDrumPatch, gapByte == 0 ? 1 : 0);
    }
}

TEST(Sn64Bank, AWaveNoPatchUsesIsNotChecked) {
    BuiltSound built = fixture::DefaultSoundBlock().Build();
    SetBe32(built.bytes, built.layout.waves + 5 * 24 + 16, 999);  // wave 5's loop
    SetBe32(built.bytes, built.layout.waves + 5 * 24, 0x7FFFFFF0);  // and its data
    EXPECT_EQ(FatalMessageOf([&] { RunSoundStageOn(built.bytes); }), "");
}

TEST(SampleData, FramesOutsideTheImageAndPredictorsPastTheBookAreRefused) {
    const BadBank cases[] = {
        {"frames past the image end",
         [](BuiltSound& b) { b.bytes.resize(b.layout.waveData[6] + 9 * 3); },
         "Sound_DecodeWaves: Wave 6 data lies outside the ROM image"},
        {"a data offset far outside", [](BuiltSound& b) { SetBe32(b.bytes, b.layout.waves + 24 * 2, 0xFFFFFF00); },
         "Sound_DecodeWaves: Wave 2 data lies outside the ROM image"},
        {"predictor 8", [](BuiltSound& b) { b.bytes[b.layout.waveData[3] + 9 * 2] = 0x28; },
         "Sound_DecodeWaves: Wave 3 frame 2 uses predictor 8, the book has 8"},
        {"predictor 15", [](BuiltSound& b) { b.bytes[b.layout.waveData[0]] = 0x0F; },
         "Sound_DecodeWaves: Wave 0 frame 0 uses predictor 15, the book has 8"},
    };
    ExpectRefusals(cases, RunSoundStageOf);
}

// The sample data lies 32 bytes of header plus the sequence table and data,
// rounded up to 16, behind the bank's 16-aligned end.
TEST(SampleData, SequenceSpanRoundsTheTableAndTheLastSequenceUpTo16) {
    const std::pair<uint32_t, uint32_t> cases[] = {{16, 48}, {17, 64}, {32, 64}, {0, 32}};
    for (const auto& [t, span] : cases) {
        const sound::Sn64Bank bank = ParsedBank(fixture::DefaultSoundBlock().Build().bytes);
        music::SequenceBlock block;
        block.lastSequenceSize = static_cast<int32_t>(t);
        EXPECT_EQ(block.Span(), span) << t;
        EXPECT_EQ(sound::SampleBase(bank, block.Span()), bank.start + bank.bankSpan + span) << t;
    }
}

}  // namespace
