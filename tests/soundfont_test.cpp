// The SoundFont: generator amounts, presets and banks, sample headers and
// their pool positions, every chunk size, and the written file read back by
// an independent reader.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sound/soundfont_builder.h"
#include "sound/soundfont_presets.h"
#include "sound/soundfont_writer.h"
#include "support/in_process.h"
#include "support/sf2_reader.h"
#include "support/sound_builder.h"
#include "support/sound_stage.h"

namespace {

using fixture::BankSubpatch;
using fixture::SoundBlock;

// Amounts at the edges, on every machine. Among them whole exact values
// (volume 0, pans that are multiples of 16, times of 125 * 2^k ms), where
// extended precision can land one step nearer zero, and the times nearest a
// whole amount from either side (18053 ms just above, 29429 ms just below),
// which a logarithm of too little precision gets wrong.
TEST(SoundFontAmounts, AreTheDoubleFormulasTruncatedTowardsZero) {
    const std::pair<uint8_t, int32_t> attenuation[] = {{126, 7}, {100, 191}, {64, 446}, {0, 900}};
    for (const auto& [volume, amount] : attenuation) {
        EXPECT_EQ(sound::AttenuationAmount(volume), amount) << int{volume};
    }
    const std::pair<uint8_t, int32_t> pan[] = {{0, -500}, {32, -250}, {63, -7}, {65, 7}, {127, 492}, {240, 1375}};
    for (const auto& [position, amount] : pan) {
        EXPECT_EQ(sound::PanAmount(position), amount) << int{position};
    }
    const std::pair<int16_t, int32_t> envelope[] = {
        {2, -10758},  {10, -7972},   {100, -3986},  {125, -3600},  {1000, 0},     {5000, 2786},
        {16000, 4800}, {18053, 5009}, {29429, 5854}, {32000, 6000}, {32767, 6041}};
    for (const auto& [milliseconds, amount] : envelope) {
        EXPECT_EQ(sound::EnvelopeAmount(milliseconds), amount) << milliseconds;
    }
    const std::tuple<uint8_t, int32_t, int32_t> rootKey[] = {
        {60, 150, 59}, {60, -150, 61}, {60, 99, 60}, {60, -1200, 72}, {60, -99, 60}};
    for (const auto& [key, cents, amount] : rootKey) {
        EXPECT_EQ(sound::RootKeyAmount(key, cents), amount) << cents;
    }
}

// The amounts of record are those of double arithmetic that rounds every step
// to double, as x86-64 does (SSE2), with its C library's log10: there the
// integer computation must agree with the formulas for every input.
TEST(SoundFontAmounts, AgreeWithDoubleArithmeticForEveryInput) {
#if defined(__x86_64__)
    for (int volume = 0; volume <= UINT8_MAX; ++volume) {
        const double amount = (((127 - volume) * 45) / 63.5) / 0.1;
        ASSERT_EQ(sound::AttenuationAmount(static_cast<uint8_t>(volume)), static_cast<int32_t>(std::trunc(amount)))
            << volume;
    }
    for (int pan = 0; pan <= UINT8_MAX; ++pan) {
        const double amount = ((pan * 25 - 1600) * 0.03125) / 0.1;
        ASSERT_EQ(sound::PanAmount(static_cast<uint8_t>(pan)), static_cast<int32_t>(std::trunc(amount))) << pan;
    }
    for (int milliseconds = 2; milliseconds <= INT16_MAX; ++milliseconds) {
        const double amount = std::log10(milliseconds / 1000.0) / 0.3010299956639812 * 1200;
        ASSERT_EQ(sound::EnvelopeAmount(static_cast<int16_t>(milliseconds)), static_cast<int32_t>(std::trunc(amount)))
            << milliseconds;
    }
#else
    GTEST_SKIP() << "the amounts of record are those of double arithmetic as x86-64 does it, "
                    "which this machine's floating point or C library need not match";
#endif
}

// Patches with the given layer counts, each layer its own, on waves 0 to 3 in turn.
SoundBlock BlockWithLayerCounts(std::initializer_list<uint16_t> counts) {
    std::vector<std::vector<BankSubpatch>> patches;
    uint16_t wave = 0;
    for (const uint16_t count : counts) {
        std::vector<BankSubpatch>& layers = patches.emplace_back();
        for (uint16_t i = 0; i < count; ++i) {
            layers.push_back(BankSubpatch{.waveIndex = static_cast<uint16_t>(wave++ % 4)});
        }
    }
    return fixture::DefaultBlockWithPatches(patches);
}

TEST(SoundFontPresets, MelodicPatchesAreBankZeroAndEveryPatchFromTheFirstDrumKitOnIsBankOne) {
    SoundBlock block = BlockWithLayerCounts({1, 1, 1, 1, 1, 1, 1});
    block.bank.subpatches[5].melodic = 0;
    const app::SoundResults results = RunSoundStageOn(block.Build().bytes);
    const sound::SoundFontBuilder& soundFont = results.soundFont;
    const std::tuple<const char*, uint16_t, uint16_t> expected[] = {
        {"PRESET_000", 0, 0}, {"PRESET_001", 1, 0}, {"PRESET_002", 2, 0}, {"PRESET_003", 3, 0},
        {"PRESET_004", 4, 0}, {"PRESET_005", 0, 1}, {"PRESET_006", 1, 1}, {"EOP", 2, 0}};
    ASSERT_EQ(soundFont.presets().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& [name, preset, bank] = expected[i];
        EXPECT_EQ(std::string(soundFont.presets()[i].name.data()), name);
        EXPECT_EQ(soundFont.presets()[i].preset, preset) << name;
        EXPECT_EQ(soundFont.presets()[i].bank, bank) << name;
    }

    EXPECT_EQ(RunSoundStageOn(BlockWithLayerCounts({1, 1}).Build().bytes).soundFont.presets().back().preset,
              1);  // "EOP" without a drum kit
}

TEST(SoundFontPresets, EachLayerIsAPresetZoneWithItsOwnInstrument) {
    const app::SoundResults results = RunSoundStageOn(BlockWithLayerCounts({2, 1, 0, 3}).Build().bytes);
    const sound::SoundFontBuilder& soundFont = results.soundFont;
    std::vector<uint16_t> presetBags;
    for (const sound::PresetHeader& preset : soundFont.presets()) {
        presetBags.push_back(preset.bagIndex);
    }
    // The patch without layers has no zone: its bag index equals the next one's.
    EXPECT_EQ(presetBags, (std::vector<uint16_t>{0, 2, 3, 3, 6}));
    ASSERT_EQ(soundFont.instruments().size(), 7u);
    for (uint16_t i = 0; i < 6; ++i) {
        EXPECT_EQ(soundFont.instruments()[i].bagIndex, i);
        EXPECT_EQ(soundFont.presetGenerators()[i].number, sound::kGenInstrument);
        EXPECT_EQ(soundFont.presetGenerators()[i].amount, i);
        EXPECT_EQ(soundFont.presetBags()[i].generatorIndex, i);
    }
    EXPECT_EQ(std::string(soundFont.instruments()[5].name.data()), "INST_005");
    EXPECT_EQ(std::string(soundFont.instruments()[6].name.data()), "EOI");
    EXPECT_EQ(soundFont.instruments()[6].bagIndex, 6);
    // The terminal bags and generators.
    EXPECT_EQ(soundFont.presetBags().size(), 7u);
    EXPECT_EQ(soundFont.presetBags()[6].generatorIndex, 6);
    EXPECT_EQ(soundFont.presetGenerators()[6].number, sound::kGenInstrument);
    EXPECT_EQ(soundFont.presetGenerators()[6].amount, 0);
    EXPECT_EQ(soundFont.instrumentBags().back().generatorIndex, soundFont.instrumentGenerators().size() - 1);
    EXPECT_EQ(soundFont.instrumentGenerators().back().number, sound::kGenSampleId);
    EXPECT_EQ(soundFont.instrumentGenerators().back().amount, 0);
}

using Zone = std::vector<std::pair<uint16_t, int16_t>>;

// The generators of an instrument's zone: number and amount.
Zone ZoneOf(const sound::SoundFontBuilder& soundFont, size_t instrument) {
    const size_t first = soundFont.instrumentBags()[instrument].generatorIndex;
    const size_t last = soundFont.instrumentBags()[instrument + 1].generatorIndex;
    Zone generators;
    for (size_t g = first; g < last; ++g) {
        generators.emplace_back(soundFont.instrumentGenerators()[g].number,
                                static_cast<int16_t>(soundFont.instrumentGenerators()[g].amount));
    }
    return generators;
}

TEST(SoundFontPresets, ZoneGeneratorsFollowTheLayerInTheirFixedOrder) {
    const app::SoundResults results = RunSoundStageOn(fixture::DefaultSoundBlock().Build().bytes);
    const sound::SoundFontBuilder& soundFont = results.soundFont;
    auto zone = [&](size_t instrument) { return ZoneOf(soundFont, instrument); };
    // Keys 0 to 59, full volume, centred, no envelope, looped wave 0.
    EXPECT_EQ(zone(0), (Zone{{43, 59 << 8}, {54, 1}, {58, 60}, {53, 0}}));
    // Keys 60 up: volume 100, pan 32, attack 10, release 500, wave 1 tuned -150 cents.
    EXPECT_EQ(zone(1), (Zone{{43, 127 << 8 | 60}, {48, 191}, {17, -250}, {34, -7972}, {38, -1200}, {58, 61}, {53, 1}}));
    // Root key 48, wave 2 tuned +150 cents, looped.
    EXPECT_EQ(zone(2), (Zone{{43, 127 << 8}, {48, 446}, {17, 281}, {34, 0}, {38, 2786}, {54, 1}, {58, 47}, {53, 2}}));
    // Wave 4 is used only by this later layer; wave 5 by none, so wave 6 has
    // the sample header 5.
    EXPECT_EQ(zone(4), (Zone{{43, 40 << 8 | 38}, {58, 38}, {53, 4}}));
    EXPECT_EQ(zone(5), (Zone{{43, 127 << 8}, {48, 7}, {17, -500}, {38, -10758}, {54, 1}, {58, 60}, {53, 5}}));
}

// Envelope times of 2 milliseconds and more have a generator; 1, 0 and
// negative times have none.
TEST(SoundFontPresets, EnvelopeGeneratorsStartAtTwoMilliseconds) {
    struct Case {
        int16_t attack;
        int16_t release;
        Zone zone;
    };
    const Case cases[] = {
        {2, 1, {{43, 127 << 8}, {34, -10758}, {54, 1}, {58, 60}, {53, 0}}},
        {1, 2, {{43, 127 << 8}, {38, -10758}, {54, 1}, {58, 60}, {53, 0}}},
        {0, -1, {{43, 127 << 8}, {54, 1}, {58, 60}, {53, 0}}},
        {-1000, 0, {{43, 127 << 8}, {54, 1}, {58, 60}, {53, 0}}},
    };
    for (const Case& c : cases) {
        const SoundBlock block =
            fixture::DefaultBlockWithPatches({{BankSubpatch{.attackTime = c.attack, .releaseTime = c.release}}});
        EXPECT_EQ(ZoneOf(RunSoundStageOn(block.Build().bytes).soundFont, 0), c.zone) << c.attack << " " << c.release;
    }
}

// Volumes of 126 and less attenuate the layer; 127 is full volume, and so is
// every volume above it (a bank's byte goes up to 255): no attenuation,
// rather than the negative amount, a gain, that the formula would give.
TEST(SoundFontPresets, VolumesFrom127To255HaveNoAttenuation) {
    const std::pair<uint8_t, Zone> cases[] = {
        {126, {{43, 127 << 8}, {48, 7}, {54, 1}, {58, 60}, {53, 0}}},
        {127, {{43, 127 << 8}, {54, 1}, {58, 60}, {53, 0}}},
        {128, {{43, 127 << 8}, {54, 1}, {58, 60}, {53, 0}}},
        {254, {{43, 127 << 8}, {54, 1}, {58, 60}, {53, 0}}},
        {255, {{43, 127 << 8}, {54, 1}, {58, 60}, {53, 0}}},
    };
    for (const auto& [volume, zone] : cases) {
        const SoundBlock block = fixture::DefaultBlockWithPatches({{BankSubpatch{.volume = volume}}});
        common::MemorySink sink;
        sound::WriteSoundFont(RunSoundStageOn(block.Build().bytes).soundFont, sink);
        const Sf2File file = ReadSf2(sink.Joined());
        Zone written;
        for (const Sf2Generator& generator : file.ZoneOf(0)) {
            written.emplace_back(generator.number, generator.signedAmount());
        }
        EXPECT_EQ(written, zone) << int{volume};
    }
}

TEST(SoundFontSamples, HeadersPlaceEachSampleInThePoolWithItsLoop) {
    const app::SoundResults results = RunSoundStageOn(fixture::DefaultSoundBlock().Build().bytes);
    const sound::SoundFontBuilder& soundFont = results.soundFont;
    struct Expected {
        const char* name;
        uint32_t start, end, loopStart, loopEnd;
    };
    // 512, 256, 384, 256, 256 and 320 samples, each followed by 32 silent ones.
    const Expected expected[] = {
        {"SFX_000", 0, 512, 0, 500},        {"SFX_001", 544, 800, 544, 799},
        {"SFX_002", 832, 1216, 932, 1132},  {"SFX_003", 1248, 1504, 1248, 1503},
        {"SFX_004", 1536, 1792, 1536, 1791}, {"SFX_006", 1824, 2144, 1864, 2144},
        {"EOS", 0, 0, 0, 500},  // the terminal header reads loop record 0
    };
    ASSERT_EQ(soundFont.samples().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const sound::SampleHeader& sample = soundFont.samples()[i];
        const Expected& e = expected[i];
        EXPECT_EQ(std::string(sample.name.data()), e.name);
        EXPECT_EQ(sample.start, e.start) << e.name;
        EXPECT_EQ(sample.end, e.end) << e.name;
        EXPECT_EQ(sample.loopStart, e.loopStart) << e.name;
        EXPECT_EQ(sample.loopEnd, e.loopEnd) << e.name;
        EXPECT_EQ(sample.sampleRate, 22050u);
        EXPECT_EQ(sample.pitchKey, 60);
        EXPECT_EQ(sample.type, 1) << e.name;  // mono, looped or not
    }
    EXPECT_EQ(soundFont.pool().size(), 2176u * 2);
}

TEST(SoundFontSamples, AShortWaveGivesFortyEightSilentPointsAndTheTerminalHeaderReadsWhateverLiesAtLoopZero) {
    SoundBlock block = BlockWithLayerCounts({1});
    block.bank.loops.clear();
    for (fixture::BankWave& wave : block.bank.waves) {
        wave.loopIndex = -1;
    }
    block.bank.waves[0].frames.resize(8);  // no whole frame
    const app::SoundResults results = RunSoundStageOn(block.Build().bytes);
    const sound::SoundFontBuilder& soundFont = results.soundFont;
    ASSERT_EQ(soundFont.samples().size(), 2u);
    // Not an empty sample, which SoundFont 2 forbids: the shortest it allows.
    EXPECT_EQ(soundFont.samples()[0].start, 0u);
    EXPECT_EQ(soundFont.samples()[0].end, 48u);
    EXPECT_EQ(soundFont.samples()[0].loopEnd, 47u);  // end - 1
    EXPECT_EQ(soundFont.pool(), std::vector<uint8_t>(96 + 64, 0));
    // Without loops, loop record 0's place holds book 0's two unused words.
    EXPECT_EQ(soundFont.samples()[1].loopStart, 2u);
    EXPECT_EQ(soundFont.samples()[1].loopEnd, 8u);
}

// Three patches of 2, 1 and 3 layers, each zone with 5 generators, and 4
// samples of 1024 PCM bytes (32 frames each).
TEST(SoundFontFile, SizesOfTheWorkedExampleAndTheFileAsItIsRead) {
    SoundBlock block = BlockWithLayerCounts({2, 1, 3});
    for (BankSubpatch& layer : block.bank.subpatches) {
        layer.volume = 100;
        layer.pan = 32;
    }
    for (size_t w = 0; w < 4; ++w) {
        block.bank.waves[w].frames = fixture::VadpcmEncode(fixture::SineWave(512, 32 + 4.0 * w, 8000),
                                                           block.bank.waves[w].book);
        block.bank.waves[w].loopIndex = -1;
    }
    common::MemorySink sink;
    sound::WriteSoundFont(RunSoundStageOn(block.Build().bytes).soundFont, sink);
    ASSERT_TRUE(sink.complete());
    const Bytes file = sink.Joined();
    EXPECT_EQ(file.size(), 5276u);
    EXPECT_EQ(GetLe32(file, 4), 5268u);
    EXPECT_EQ(GetLe32(file, 72), 4352u);  // N
    EXPECT_EQ(GetLe32(file, 60), 4364u);
    EXPECT_EQ(std::string(file.begin() + 76 + 4352, file.begin() + 76 + 4356), "LIST");
    EXPECT_EQ(GetLe32(file, 80 + 4352), 840u);  // D
    const std::pair<const char*, uint32_t> chunks[] = {{"phdr", 152}, {"pbag", 28}, {"pmod", 10},
                                                       {"pgen", 28},  {"inst", 154}, {"ibag", 28},
                                                       {"imod", 10},  {"igen", 124}, {"shdr", 230}};
    size_t at = 88 + 4352;
    for (const auto& [tag, size] : chunks) {
        EXPECT_EQ(std::string(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + 4)), tag);
        EXPECT_EQ(GetLe32(file, at + 4), size) << tag;
        at += 8 + size;
    }
    EXPECT_EQ(at, file.size());

    const Sf2File sf2 = ReadSf2(file);
    EXPECT_EQ(sf2.versionMajor, 2);
    EXPECT_EQ(sf2.versionMinor, 1);
    EXPECT_EQ(sf2.bankName, Bytes({'R', 'O', 'V', 'A', 'R', 'O', 'D', '.', 'S', 'F', '2', 0}));
    EXPECT_EQ(sf2.pdtaOrder, (std::vector<std::string>{"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod",
                                                       "igen", "shdr"}));
    EXPECT_EQ(sf2.presetModulators, std::vector<Bytes>{FromHex("0000 0000 0000 0000 0100")});
    EXPECT_EQ(sf2.instrumentModulators, std::vector<Bytes>{FromHex("0000 0000 0000 0000 0300")});
    EXPECT_EQ(sf2.presets[1].bagIndex, 2);
    EXPECT_EQ(sf2.presets[3].name, "EOP");
    EXPECT_EQ(sf2.samples[3].end - sf2.samples[3].start, 512u);
    EXPECT_EQ(sf2.ZoneOf(5), (std::vector<Sf2Generator>{{43, 0x7F00}, {48, 191}, {17, 0xFF06}, {58, 61}, {53, 1}}));
}

}  // namespace
