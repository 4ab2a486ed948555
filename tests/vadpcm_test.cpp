// The VADPCM decoder: worked examples of its wraps and clamps, and whole
// waves decoded into the SoundFont's pool, checked against a decoder written
// here from the format.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "sound/soundfont_builder.h"
#include "sound/vadpcm.h"
#include "support/in_process.h"
#include "support/sound_builder.h"
#include "support/sound_stage.h"
#include "support/vadpcm_reference.h"

namespace {

struct GroupCase {
    const char* what;
    std::array<uint8_t, 4> codes;
    int scale;
    std::array<int16_t, 16> predictor;
    std::array<int16_t, 2> lastTwo;  // s6, s7
    std::array<int16_t, 8> expected;
};

TEST(VadpcmGroup, WrapsScaledCodesToSixteenBitsAndClampsTheOutput) {
    const std::array<int16_t, 16> none{};
    std::array<int16_t, 16> big{};
    big[0] = 2047;  // A[0]
    big[8] = 2047;  // B[0]
    std::array<int16_t, 16> negativeOnLast{};
    negativeOnLast[8] = -2048;
    const GroupCase cases[] = {
        {"zeros stay zero", {0, 0, 0, 0}, 0, none, {0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"0x7F at scale 0 is 7 then -1", {0x7F, 0, 0, 0}, 0, none, {0, 0}, {7, -1, 0, 0, 0, 0, 0, 0}},
        {"code -8 at scale 12 is -32768", {0x80, 0, 0, 0}, 12, none, {0, 0}, {-32768, 0, 0, 0, 0, 0, 0, 0}},
        {"code 7 at scale 13 wraps to -8192", {0x70, 0, 0, 0}, 13, none, {0, 0}, {-8192, 0, 0, 0, 0, 0, 0, 0}},
        {"code 7 at scale 15 wraps to -32768", {0x77, 0, 0, 0}, 15, none, {0, 0}, {-32768, -32768, 0, 0, 0, 0, 0, 0}},
        {"code -8 at scale 15 wraps to 0", {0x81, 0, 0, 0}, 15, none, {0, 0}, {0, -32768, 0, 0, 0, 0, 0, 0}},
        {"a large total clamps to 32767", {0, 0, 0, 0}, 0, big, {20000, 20000}, {32767, 0, 0, 0, 0, 0, 0, 0}},
        {"a large negative total clamps", {0, 0, 0, 0}, 0, big, {-20000, -20000}, {-32768, 0, 0, 0, 0, 0, 0, 0}},
        {"the shift rounds towards minus infinity", {0, 0, 0, 0}, 0, negativeOnLast, {0, 1},
         {-1, 0, 0, 0, 0, 0, 0, 0}},
        {"earlier codes feed later outputs through row B", {0x10, 0, 0, 0}, 4, negativeOnLast, {0, 0},
         {16, -16, 0, 0, 0, 0, 0, 0}},
    };
    for (const GroupCase& c : cases) {
        sound::VadpcmState state{};
        state[6] = c.lastTwo[0];
        state[7] = c.lastTwo[1];
        std::array<int16_t, 8> out{};
        sound::DecodeVadpcmGroup(c.codes, out, c.scale, c.predictor, state);
        EXPECT_EQ(out, c.expected) << c.what;
        EXPECT_TRUE(std::equal(out.begin(), out.end(), state.begin())) << c.what;
    }
}

TEST(VadpcmGroup, TotalsAreSixtyFourBit) {
    // 32767 * 32767 * 2 overflows 32 bits; 2048 * 40000 must clamp, not wrap.
    std::array<int16_t, 16> predictor{};
    predictor[0] = 32767;
    predictor[8] = 32767;
    sound::VadpcmState state{};
    state[6] = 32767;
    state[7] = 32767;
    std::array<int16_t, 8> out{};
    sound::DecodeVadpcmGroup(std::array<uint8_t, 4>{}, out, 0, predictor, state);
    EXPECT_EQ(out[0], 32767);
    state[6] = -32768;
    state[7] = -32768;
    sound::DecodeVadpcmGroup(std::array<uint8_t, 4>{}, out, 0, predictor, state);
    EXPECT_EQ(out[0], -32768);
}

// Every used wave of the default block, decoded by the stage into the pool,
// equals the reference decoding, followed by 32 silent samples; the state
// carries from group to group and frame to frame, and starts at zero per wave.
TEST(VadpcmWaves, ThePoolHoldsEachUsedWaveAsTheReferenceDecodesIt) {
    fixture::SoundBlock block = fixture::DefaultSoundBlock();
    // A wave whose length is no multiple of 9 loses its partial frame.
    block.bank.waves[2].frames.push_back(0x44);
    const fixture::BuiltSound built = block.Build();
    const app::SoundResults results = RunSoundStageOn(built.bytes);
    const sound::SoundFontBuilder& soundFont = results.soundFont;

    size_t header = 0;
    for (size_t w = 0; w < block.bank.waves.size(); ++w) {
        if (w == 5) {  // used by no patch
            EXPECT_EQ(results.sampleHeaderOfWave[w], -1);
            continue;
        }
        SCOPED_TRACE(w);
        ASSERT_EQ(results.sampleHeaderOfWave[w], static_cast<int32_t>(header));
        const std::vector<int16_t> expected = fixture::ReferenceDecode(block.bank.waves[w].frames, block.bank.waves[w].book);
        const sound::SampleHeader& sample = soundFont.samples()[header];
        ASSERT_EQ(sample.end - sample.start, expected.size());
        for (size_t i = 0; i < expected.size() + 32; ++i) {
            const size_t at = (sample.start + i) * 2;
            const auto value = static_cast<int16_t>(soundFont.pool()[at] | soundFont.pool()[at + 1] << 8);
            ASSERT_EQ(value, i < expected.size() ? expected[i] : 0) << "sample " << i;
        }
        ++header;
    }
}

}  // namespace
