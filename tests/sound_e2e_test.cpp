// Both outputs of a whole conversion by the fixture executable: the music
// lumps between DS_START and DS_END and ./ROVAROD.SF2, read back by
// independent readers and played by fluidsynth.

#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/game_builder.h"
#include "support/midi_reader.h"
#include "support/run_converter.h"
#include "support/sf2_reader.h"
#include "support/sound_builder.h"
#include "support/vadpcm_reference.h"
#include "support/wad_reader.h"

namespace {

struct Conversion {
    ScratchDir dir;
    RunResult run;
};

void Convert(Conversion& conversion, const fixture::GameContent& game) {
    conversion.dir.InstallContent();
    conversion.dir.WriteFile("game.z64", game.Build().image);
    conversion.run = RunProgram(kFixtureExe, {"game.z64"}, conversion.dir.path());
}

// One conversion of the minimal game, shared by the tests that only read it.
const Conversion& MinimalConversion() {
    static Conversion conversion;
    static const bool done = (Convert(conversion, fixture::MinimalGame()), true);
    (void)done;
    return conversion;
}

std::vector<std::string> MusicLumps(const WadFile& wad) {
    const auto names = wad.Names();
    const size_t start = wad.IndexOf("DS_START");
    const size_t end = wad.IndexOf("DS_END");
    return {names.begin() + static_cast<std::ptrdiff_t>(start) + 1, names.begin() + static_cast<std::ptrdiff_t>(end)};
}

TEST(SoundConversion, PrintsTheSoundStageAndWritesTheSoundFontLast) {
    const Conversion& c = MinimalConversion();
    ASSERT_EQ(c.run.exitStatus, 0) << c.run.output;
    std::vector<std::string> lines = c.run.Lines();
    lines.erase(std::remove(lines.begin(), lines.end(), ""), lines.end());
    const std::vector<std::string> opening(lines.begin(), lines.begin() + 12);
    EXPECT_EQ(opening, (std::vector<std::string>{"Processing SN64 Banks...", "Processing SSEQ Tracks...",
                                                 "Converting track 000", "Converting track 001", "Converting track 002",
                                                 "Decompressing audio...", "Decompressing audio...",
                                                 "Decompressing audio...", "Decompressing audio...",
                                                 "Decompressing audio...", "Decompressing audio...",
                                                 "Building Soundfont Presets..."}));
    const std::vector<std::string> closing(lines.end() - 3, lines.end());
    EXPECT_EQ(closing, (std::vector<std::string>{"Sucessfully created ./MURKEN.WAD", "Writing Soundfont File...",
                                                 "Sucessfully created ./ROVAROD.SF2"}));
    EXPECT_NE(c.run.output.find("Writing Soundfont File...\n\n"), std::string::npos);
}

TEST(SoundConversion, EverySequenceIsAStandardMidiFileLumpNamedByItsIndex) {
    const Conversion& c = MinimalConversion();
    const WadFile wad = ReadWad(c.dir.ReadFile("MURKEN.WAD"));
    ASSERT_EQ(MusicLumps(wad), (std::vector<std::string>{"NOSOUND", "SNDPUNCH", "SNDSPAWN"}));

    const Bytes silent = wad.Lump("NOSOUND").data;
    EXPECT_EQ(silent.size(), 44u);  // 14 + 8 + 22
    const MidiFile nosound = ReadMidi(silent);
    EXPECT_EQ(nosound.format, 1);
    EXPECT_EQ(nosound.division, 96);

    const MidiFile effect = ReadMidi(wad.Lump("SNDPUNCH").data);
    ASSERT_EQ(effect.tracks.size(), 1u);
    std::vector<std::pair<uint32_t, std::string>> events;
    for (const MidiEvent& event : effect.tracks[0]) {
        events.emplace_back(event.delta, ToHex(event.bytes));
    }
    EXPECT_EQ(events, (std::vector<std::pair<uint32_t, std::string>>{{0, "ff510307a120"},
                                                                     {0, "c001"},
                                                                     {0, "b00764"},
                                                                     {0, "b00a40"},
                                                                     {0, "903c64"},
                                                                     {48, "903c00"},
                                                                     {0, "ff2f00"}}));

    const MidiFile music = ReadMidi(wad.Lump("SNDSPAWN").data);
    ASSERT_EQ(music.tracks.size(), 3u);
    // Track 1 plays the drum kit on channel 1 with bank select 1; its bend
    // sends no range; track 2 had the extra header word.
    EXPECT_EQ(ToHex(music.tracks[1][0].bytes), "b10001");
    EXPECT_EQ(ToHex(music.tracks[1][4].bytes), "9124" "78");
    EXPECT_EQ(ToHex(music.tracks[1][6].bytes), "e10050");
    EXPECT_EQ(ToHex(music.tracks[2][0].bytes), "c201");
    EXPECT_EQ(ToHex(music.tracks[2][3].bytes), "c201");
    size_t cues = 0;
    for (const MidiEvent& event : music.tracks[0]) {
        cues += event.bytes[0] == 0xFF && event.bytes[1] == 0x07 ? 1 : 0;
    }
    EXPECT_EQ(cues, 3u);
}

TEST(SoundConversion, TheSoundFontHoldsThePatchesAndTheDecodedWaves) {
    const Conversion& c = MinimalConversion();
    EXPECT_TRUE(IsLeftReadOnly(c.dir / "ROVAROD.SF2"));
    const Sf2File sf2 = ReadSf2(c.dir.ReadFile("ROVAROD.SF2"));

    std::vector<std::tuple<std::string, uint16_t, uint16_t, uint16_t>> presets;
    for (const Sf2Preset& preset : sf2.presets) {
        presets.emplace_back(preset.name, preset.preset, preset.bank, preset.bagIndex);
    }
    EXPECT_EQ(presets, (std::vector<std::tuple<std::string, uint16_t, uint16_t, uint16_t>>{
                           {"PRESET_000", 0, 0, 0},
                           {"PRESET_001", 1, 0, 2},
                           {"PRESET_002", 0, 1, 3},
                           {"PRESET_003", 1, 1, 5},
                           {"EOP", 2, 0, 6}}));
    ASSERT_EQ(sf2.instruments.size(), 7u);

    // Every zone names an existing sample header; the samples hold the waves
    // as decoded from their frames, followed by 32 silent samples.
    const fixture::SoundBlock block = fixture::DefaultSoundBlock();
    const size_t waves[] = {0, 1, 2, 3, 4, 6};
    ASSERT_EQ(sf2.samples.size(), std::size(waves) + 1);
    for (size_t header = 0; header < std::size(waves); ++header) {
        const fixture::BankWave& wave = block.bank.waves[waves[header]];
        const std::vector<int16_t> pcm = fixture::ReferenceDecode(wave.frames, wave.book);
        const Sf2Sample& sample = sf2.samples[header];
        ASSERT_EQ(sample.end - sample.start, pcm.size());
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), sf2.pool.begin() + sample.start)) << sample.name;
        EXPECT_TRUE(std::all_of(sf2.pool.begin() + sample.end, sf2.pool.begin() + sample.end + 32,
                                [](int16_t s) { return s == 0; }));
        EXPECT_EQ(sample.type, 1);
    }
    EXPECT_EQ(sf2.samples.back().name, "EOS");
    for (size_t i = 0; i + 1 < sf2.instruments.size(); ++i) {
        const std::vector<Sf2Generator> zone = sf2.ZoneOf(i);
        ASSERT_FALSE(zone.empty());
        EXPECT_EQ(zone.front().number, 43);
        EXPECT_EQ(zone.back().number, 53);
        EXPECT_LT(zone.back().amount, sf2.samples.size() - 1);
    }
}

// With no sequence record there is no music lump, and the sample data is
// taken to follow the block's header and (empty) sequence table.
TEST(SoundConversion, ASequenceBlockWithoutSequencesGivesNoMusicAndKeepsTheSamples) {
    fixture::GameContent game = fixture::MinimalGame();
    fixture::SoundBlock block = fixture::DefaultSoundBlock();
    block.sequences.clear();
    game.soundBlock = block.Build().bytes;
    Conversion c;
    Convert(c, game);
    ASSERT_EQ(c.run.exitStatus, 0) << c.run.output;
    EXPECT_EQ(MusicLumps(ReadWad(c.dir.ReadFile("MURKEN.WAD"))), std::vector<std::string>{});
    const Sf2File sf2 = ReadSf2(c.dir.ReadFile("ROVAROD.SF2"));
    const fixture::BankWave& wave = block.bank.waves[0];
    const std::vector<int16_t> pcm = fixture::ReferenceDecode(wave.frames, wave.book);
    ASSERT_FALSE(sf2.samples.empty());
    const Sf2Sample& sample = sf2.samples[0];
    ASSERT_EQ(sample.end - sample.start, pcm.size());
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), sf2.pool.begin() + sample.start));
}

// fluidsynth's warnings that the data itself causes: the player selects
// bank 128 (General MIDI percussion) on channel 9 at start, and the bank
// keeps its drum kits in bank 1.
bool IsExpectedWarning(const std::string& line) {
    return line.find("No preset found on channel 9 [bank=128 prog=0]") != std::string::npos;
}

std::vector<std::string> UnexpectedMessages(const std::string& errors) {
    std::vector<std::string> unexpected;
    size_t start = 0;
    while (start < errors.size()) {
        const size_t end = std::min(errors.find('\n', start), errors.size());
        const std::string line = errors.substr(start, end - start);
        if (!line.empty() && !IsExpectedWarning(line)) {
            unexpected.push_back(line);
        }
        start = end + 1;
    }
    return unexpected;
}

// The peak sample of a 16-bit PCM WAV file.
int PeakOf(const Bytes& wav) {
    size_t at = 12;
    while (at + 8 <= wav.size() && std::string(wav.begin() + static_cast<std::ptrdiff_t>(at), wav.begin() + static_cast<std::ptrdiff_t>(at + 4)) != "data") {
        at += 8 + GetLe32(wav, at + 4);
    }
    int peak = 0;
    for (size_t p = at + 8; p + 1 < wav.size(); p += 2) {
        peak = std::max(peak, std::abs(static_cast<int16_t>(GetLe16(wav, p))));
    }
    return peak;
}

TEST(SoundConversion, FluidsynthLoadsTheSoundFontAndPlaysTheMusicLumps) {
    SKIP_WITHOUT_LINUX_PROGRAM("fluidsynth");
    const Conversion& c = MinimalConversion();
    const WadFile wad = ReadWad(c.dir.ReadFile("MURKEN.WAD"));
    ScratchDir play;
    play.WriteFile("ROVAROD.SF2", c.dir.ReadFile("ROVAROD.SF2"));
    for (const std::string name : {"NOSOUND", "SNDPUNCH", "SNDSPAWN"}) {
        SCOPED_TRACE(name);
        play.WriteFile(name + ".mid", wad.Lump(name).data);
        // Rendering stops when the file's tracks end; the time limit guards
        // against a note that would sound for ever. Without reverb and
        // chorus, which add a faint noise of their own, silence renders as
        // zeros.
        const RunResult run = RunProgram("/usr/bin/timeout", {"60", "fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0",
                                                              "-g", "1", "-F", name + ".wav", "-r", "22050",
                                                              "ROVAROD.SF2", name + ".mid"},
                                         play.path());
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_EQ(UnexpectedMessages(run.errors), std::vector<std::string>{});
        const Bytes wav = play.ReadFile(name + ".wav");
        EXPECT_LT(wav.size(), 4u << 20);
        const int peak = PeakOf(wav);
        if (name == "NOSOUND") {
            EXPECT_EQ(peak, 0);  // no note at all
        } else if (name == "SNDPUNCH") {
            // One quarter-second note of wave 2 (amplitude 15000) through
            // its layer's one-second attack: 15000 x 0.13 (volume 64: 446
            // centibels of attenuation, which fluidsynth weighs by 0.4)
            // x 0.62 x 0.62 (velocity 100 and channel volume 100 of 127,
            // 4.2 dB each) x 0.25 (a quarter of the attack) is about 185,
            // most of it on the side the layer pans to (fluidsynth renders
            // 199 there). Half to twice that: a wave, an attenuation or an
            // attack gone wrong lands outside.
            EXPECT_GE(peak, 95);
            EXPECT_LE(peak, 380);
        } else {
            EXPECT_GE(peak, 1000);
        }
    }
}

TEST(SoundConversion, ABadSoundBlockEndsTheRunBeforeEitherFileIsWritten) {
    fixture::GameContent game = fixture::MinimalGame();
    fixture::SoundBlock block = fixture::DefaultSoundBlock();
    block.sequences[2].tracks[1].flags = 0;
    game.soundBlock = block.Build().bytes;
    Conversion c;
    Convert(c, game);
    EXPECT_EQ(c.run.exitStatus, 1);
    const std::string error = "ERROR: Sound_ProcessSSEQ: bad track 1 offset [entry 002]\n\n";
    ASSERT_GE(c.run.output.size(), error.size());
    EXPECT_EQ(c.run.output.substr(c.run.output.size() - error.size()), error);
    EXPECT_FALSE(c.dir.Exists("MURKEN.WAD"));
    EXPECT_FALSE(c.dir.Exists("ROVAROD.SF2"));
}

}  // namespace
