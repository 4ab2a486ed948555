// Both outputs of one conversion, checked by programs that nobody here
// wrote, the way a user's tools would read them. The image holds a full IWAD
// (the structured game) and a sound block whose waves include two too short
// for one whole VADPCM frame, both used by the patch that the sound effect
// plays.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/run_converter.h"
#include "support/sf2_reader.h"
#include "support/sound_builder.h"
#include "support/structured_game.h"
#include "support/wad_reader.h"

namespace {

// Waves 7 and 8 hold 8 bytes of data, which decode to no frame: one
// unlooped, one with a loop record of 16 points. They are the wave numbers
// decoded last, so every other sample keeps its place in the pool.
constexpr uint32_t kShortLoopRecord = 3;  // {0, 16} in the default block
constexpr uint32_t kMinimumSamplePoints = 48;

fixture::SoundBlock BlockWithFramelessWaves() {
    fixture::SoundBlock block = fixture::DefaultSoundBlock();
    fixture::SoundBank& bank = block.bank;
    fixture::BankWave unloopedWave;
    unloopedWave.frames = Bytes(8, 0x35);
    unloopedWave.tuneCents = -150;
    fixture::BankWave loopedWave;
    loopedWave.frames = Bytes(8, 0x47);
    loopedWave.loopIndex = kShortLoopRecord;
    bank.waves.push_back(unloopedWave);
    bank.waves.push_back(loopedWave);
    // Patch 1, the sound effect's, plays its own layer and both of them.
    const fixture::BankSubpatch unlooped{.volume = 90, .keyLow = 30, .keyHigh = 90, .waveIndex = 7};
    const fixture::BankSubpatch looped{.pan = 80, .keyLow = 50, .waveIndex = 8, .releaseTime = 300};
    bank.subpatches.insert(bank.subpatches.begin() + 3, {unlooped, looped});
    bank.patches = {{2, 0}, {3, 2}, {2, 5}, {1, 7}};
    return block;
}

struct Conversion {
    ScratchDir dir;
    RunResult run;
    WadFile wad;
    Bytes soundFont;
};

const Conversion& TheConversion() {
    static Conversion conversion;
    static const bool done = [] {
        fixture::GameContent game = fixture::StructuredGame(fixture::SmallScale());
        game.soundBlock = BlockWithFramelessWaves().Build().bytes;
        game.soundBlockOffset = static_cast<uint32_t>((fixture::kImageSize - game.soundBlock.size()) & ~size_t{0xFFF});
        conversion.dir.InstallContent();
        conversion.dir.WriteFile("game.z64", game.Build().image);
        conversion.run = RunProgram(kFixtureExe, {"game.z64"}, conversion.dir.path());
        if (conversion.run.exitStatus == 0) {
            conversion.wad = ReadWad(conversion.dir.ReadFile("MURKEN.WAD"));
            conversion.soundFont = conversion.dir.ReadFile("ROVAROD.SF2");
        }
        return true;
    }();
    (void)done;
    return conversion;
}

// The sample header named after wave `w`.
const Sf2Sample& SampleOfWave(const Sf2File& sf2, size_t w) {
    char name[16];
    std::snprintf(name, sizeof name, "SFX_%03zu", w);
    const auto found =
        std::find_if(sf2.samples.begin(), sf2.samples.end(), [&](const Sf2Sample& s) { return s.name == name; });
    if (found == sf2.samples.end()) {
        throw std::runtime_error(std::string("no sample header ") + name);
    }
    return *found;
}

// A wave with no whole frame is written as the shortest sample SoundFont 2
// allows, 48 silent points, then the 32 silent points every sample has; its
// header and zones follow the usual rules for that length.
TEST(Consumers, AWaveOfNoWholeFrameBecomesFortyEightSilentPoints) {
    const Conversion& c = TheConversion();
    ASSERT_EQ(c.run.exitStatus, 0) << c.run.output;
    const Sf2File sf2 = ReadSf2(c.soundFont);
    ASSERT_EQ(sf2.samples.size(), 9u);  // waves 0-4, 6, 7, 8 and "EOS"

    const Sf2Sample& before = SampleOfWave(sf2, 6);
    const Sf2Sample& unlooped = SampleOfWave(sf2, 7);
    const Sf2Sample& looped = SampleOfWave(sf2, 8);
    EXPECT_EQ(&unlooped, &sf2.samples[6]);
    EXPECT_EQ(&looped, &sf2.samples[7]);
    using Points = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>;  // start, end, loop start, loop end
    const auto points = [](const Sf2Sample& s) { return Points{s.start, s.end, s.loopStart, s.loopEnd}; };
    const uint32_t first = before.end + 32;
    const uint32_t second = first + kMinimumSamplePoints + 32;
    // Unlooped: the loop runs from the start to the last point. Looped: the
    // loop record's points from the start.
    EXPECT_EQ(points(unlooped), (Points{first, first + 48, first, first + 47}));
    EXPECT_EQ(points(looped), (Points{second, second + 48, second + 0, second + 16}));
    for (const Sf2Sample* s : {&unlooped, &looped}) {
        EXPECT_EQ(s->sampleRate, 22050u);
        EXPECT_EQ(s->pitchKey, 60);
        EXPECT_EQ(s->type, 1);
    }
    // The pool ends with the second one's silence.
    ASSERT_EQ(sf2.pool.size(), second + kMinimumSamplePoints + 32);
    EXPECT_TRUE(std::all_of(sf2.pool.begin() + before.end, sf2.pool.end(), [](int16_t s) { return s == 0; }));

    // Patch 1's zones for them (instruments 3 and 4) name headers 6 and 7;
    // the generators are the usual ones for the layers: key range,
    // attenuation (127 - 90) * 45 / 63.5 / 0.1 = 262, root key 60 + 1.5
    // semitones of tuning truncated, sample ID; key range, pan (80 * 25 -
    // 1600) / 32 / 0.1 = 125, release 1200 log2(0.3) = -2084, looping,
    // root key, sample ID.
    EXPECT_EQ(sf2.ZoneOf(3), (std::vector<Sf2Generator>{{43, 30 | 90 << 8}, {48, 262}, {58, 61}, {53, 6}}));
    EXPECT_EQ(sf2.ZoneOf(4), (std::vector<Sf2Generator>{{43, 50 | 127 << 8}, {17, 125},
                                                        {38, static_cast<uint16_t>(-2084)}, {54, 1}, {58, 60}, {53, 7}}));
}

// Prints the counts and samples of a bank as libinstpatch loaded it, and
// every warning it logged while loading (see instpatch_check.c).
const std::string kInstpatchCheckExe = MURKEN_INSTPATCH_CHECK_EXE;

// The text's lines, empty ones left out.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// libinstpatch loads a sample header of no points without failing: it warns
// and puts a blank sample in its place. So no warning, and each sample as
// the bank holds it.
TEST(Consumers, LibinstpatchLoadsTheBankWithNoInvalidItem) {
    SKIP_WITHOUT_LINUX_PROGRAM("libinstpatch");
    if (kInstpatchCheckExe.empty()) {
        GTEST_SKIP() << "this build has no libinstpatch program (libinstpatch is not installed for its architecture)";
    }
    const Conversion& c = TheConversion();
    ASSERT_EQ(c.run.exitStatus, 0) << c.run.output;
    const RunResult run = RunProgram(kInstpatchCheckExe, {"ROVAROD.SF2"}, c.dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_EQ(run.errors, "");

    const Sf2File sf2 = ReadSf2(c.soundFont);
    std::vector<std::string> expected = {"presets " + std::to_string(sf2.presets.size() - 1),
                                         "instruments " + std::to_string(sf2.instruments.size() - 1),
                                         "samples " + std::to_string(sf2.samples.size() - 1)};
    // Every sample with its length and loop as the converter wrote them (the
    // loop relative to the start), none replaced by a blank.
    for (size_t i = 0; i + 1 < sf2.samples.size(); ++i) {
        const Sf2Sample& s = sf2.samples[i];
        expected.push_back("sample " + s.name + " " + std::to_string(s.end - s.start) + " " +
                           std::to_string(s.loopStart - s.start) + " " + std::to_string(s.loopEnd - s.start));
    }
    EXPECT_EQ(LinesOf(run.output), expected);
}

std::vector<std::string> MusicLumps(const WadFile& wad) {
    const auto names = wad.Names();
    return {names.begin() + static_cast<std::ptrdiff_t>(wad.IndexOf("DS_START")) + 1,
            names.begin() + static_cast<std::ptrdiff_t>(wad.IndexOf("DS_END"))};
}

// The lumps and the bank copied to a fresh directory for a player.
struct PlayDir {
    ScratchDir dir;
    std::vector<std::string> lumps;
};

void PreparePlay(PlayDir& play, const Conversion& c) {
    play.dir.WriteFile("ROVAROD.SF2", c.soundFont);
    play.lumps = MusicLumps(c.wad);
    for (const std::string& name : play.lumps) {
        play.dir.WriteFile(name + ".mid", c.wad.Lump(name).data);
    }
}

struct WavSound {
    double seconds = 0;
    int peak = 0;
};

// The length and the peak sample of a 16-bit PCM WAV file.
WavSound ReadWav(const Bytes& wav) {
    if (wav.size() < 12 || std::string(wav.begin(), wav.begin() + 4) != "RIFF" ||
        std::string(wav.begin() + 8, wav.begin() + 12) != "WAVE") {
        throw std::runtime_error("not a WAV file");
    }
    uint32_t byteRate = 0;
    for (size_t at = 12; at + 8 <= wav.size();) {
        const std::string id(wav.begin() + static_cast<std::ptrdiff_t>(at), wav.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const uint32_t size = GetLe32(wav, at + 4);
        if (id == "fmt ") {
            if (GetLe16(wav, at + 8) != 1 || GetLe16(wav, at + 22) != 16) {
                throw std::runtime_error("not 16-bit PCM");
            }
            byteRate = GetLe32(wav, at + 16);
        } else if (id == "data") {
            if (byteRate == 0 || at + 8 + size > wav.size()) {
                throw std::runtime_error("bad data chunk");
            }
            WavSound sound;
            sound.seconds = static_cast<double>(size) / byteRate;
            for (size_t p = at + 8; p + 1 < at + 8 + size; p += 2) {
                sound.peak = std::max(sound.peak, std::abs(static_cast<int16_t>(GetLe16(wav, p))));
            }
            return sound;
        }
        at += 8 + size + size % 2;
    }
    throw std::runtime_error("no data chunk");
}

// fluidsynth's only warning that the data itself causes: the player selects
// bank 128 (General MIDI percussion) on channel 9 at start, and the bank
// keeps its drum kits in bank 1.
std::vector<std::string> UnexpectedFluidsynthMessages(const std::string& errors) {
    std::vector<std::string> unexpected;
    for (const std::string& line : LinesOf(errors)) {
        if (line.find("No preset found on channel 9 [bank=128 prog=0]") == std::string::npos) {
            unexpected.push_back(line);
        }
    }
    return unexpected;
}

TEST(Consumers, FluidsynthLoadsTheBankWithNoWarningAndPlaysEveryMusicLump) {
    SKIP_WITHOUT_LINUX_PROGRAM("fluidsynth");
    const Conversion& c = TheConversion();
    ASSERT_EQ(c.run.exitStatus, 0) << c.run.output;
    PlayDir play;
    PreparePlay(play, c);
    ASSERT_EQ(play.lumps, (std::vector<std::string>{"NOSOUND", "SNDPUNCH", "SNDSPAWN"}));
    for (const std::string& name : play.lumps) {
        SCOPED_TRACE(name);
        // Rendering stops when the file's tracks end; the time limit guards
        // against a note that would sound for ever.
        const RunResult run = RunProgram("/usr/bin/timeout", {"60", "fluidsynth", "-n", "-i", "-q", "-g", "1", "-F",
                                                              name + ".wav", "-r", "22050", "ROVAROD.SF2",
                                                              name + ".mid"},
                                         play.dir.path());
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_EQ(UnexpectedFluidsynthMessages(run.errors), std::vector<std::string>{});
        const WavSound sound = ReadWav(play.dir.ReadFile(name + ".wav"));
        EXPECT_LT(sound.seconds, 10.0);
        EXPECT_GT(sound.peak, name == "NOSOUND" ? -1 : 0);
    }
}

// TiMidity++ always reads the machine's own configuration first, whose
// General MIDI mappings would shadow the bank's presets; the test's
// configuration names the bank and then maps every preset it holds to it,
// so each lump plays exactly the bank's instruments. It loads an
// instrument's samples when a lump first selects it: SNDPUNCH selects the
// patch with the short waves.
TEST(Consumers, TimidityRendersEveryMusicLumpWithTheBank) {
    SKIP_WITHOUT_LINUX_PROGRAM("timidity");
    const Conversion& c = TheConversion();
    ASSERT_EQ(c.run.exitStatus, 0) << c.run.output;
    PlayDir play;
    PreparePlay(play, c);
    const std::string bank = (play.dir / "ROVAROD.SF2").string();
    std::string config = "soundfont \"" + bank + "\"\n";
    const Sf2File sf2 = ReadSf2(c.soundFont);
    for (size_t p = 0; p + 1 < sf2.presets.size(); ++p) {
        const std::string b = std::to_string(sf2.presets[p].bank);
        const std::string program = std::to_string(sf2.presets[p].preset);
        config += "bank " + b + "\n" + program + " %font \"" + bank + "\" " + b + " " + program + "\n";
    }
    play.dir.WriteFile("bank.cfg", Bytes(config.begin(), config.end()));

    for (const std::string& name : play.lumps) {
        SCOPED_TRACE(name);
        // Each lump lasts a few seconds; the time limit bounds a render that
        // would not end.
        const RunResult run = RunProgram("/usr/bin/timeout", {"60", "timidity", "-c", "bank.cfg", "-Ow", "-s", "22050",
                                                              "-o", name + ".wav", name + ".mid"},
                                         play.dir.path());
        ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.output.find("rror"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Playing " + name + ".mid"), std::string::npos) << run.output;
        const WavSound sound = ReadWav(play.dir.ReadFile(name + ".wav"));
        EXPECT_LT(sound.seconds, 10.0);
        EXPECT_GT(sound.peak, name == "NOSOUND" ? -1 : 0);
    }
}

// An IWAD of these lumps: header, the lumps' data, directory.
Bytes MakeWad(const std::vector<std::pair<std::string, Bytes>>& lumps) {
    Bytes directory;
    uint32_t position = 12;
    for (const auto& [name, data] : lumps) {
        PutLe32(directory, position);
        PutLe32(directory, static_cast<uint32_t>(data.size()));
        PutName(directory, name, 8);
        position += static_cast<uint32_t>(data.size());
    }
    Bytes wad = {'I', 'W', 'A', 'D'};
    PutLe32(wad, static_cast<uint32_t>(lumps.size()));
    PutLe32(wad, position);
    for (const auto& lump : lumps) {
        for (const uint8_t byte : lump.second) {
            wad.push_back(byte);
        }
    }
    for (const uint8_t byte : directory) {
        wad.push_back(byte);
    }
    return wad;
}

// deutex identifies a WAD's entries against a main IWAD, which must hold a
// palette, a colour map and the texture lists; empty ones do.
TEST(Consumers, DeutexListsTheSameLumpsAndSizesAsTheIwadDirectory) {
    SKIP_WITHOUT_LINUX_PROGRAM("deutex");
    const Conversion& c = TheConversion();
    ASSERT_EQ(c.run.exitStatus, 0) << c.run.output;
    ScratchDir dir;
    dir.WriteFile("MURKEN.WAD", c.dir.ReadFile("MURKEN.WAD"));
    std::filesystem::create_directory(dir / "main");
    dir.WriteFile("main/strife1.wad", MakeWad({{"PLAYPAL", Bytes(768 * 14, 0)},
                                             {"COLORMAP", Bytes(256 * 34, 0)},
                                             {"PNAMES", Bytes(4, 0)},
                                             {"TEXTURE1", Bytes(4, 0)}}));
    const RunResult run = RunProgram("/usr/games/deutex", {"-strife", "main", "-wadir", "MURKEN.WAD"}, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;

    // Its messages start with a severity letter and a code ("i WR19 ...");
    // its listing has one line per entry: name, size, a tab, its guess of
    // the entry's kind.
    const std::regex entry(R"(([^ \t]{1,8}) +([0-9]+)\t.*)");
    const std::regex message(R"(([iWEF]) [A-Z]{2}[0-9]{2} .*)");
    std::vector<std::string> listed;
    std::vector<std::string> complaints;
    for (const std::string& line : LinesOf(run.output + run.errors)) {
        std::smatch match;
        if (std::regex_match(line, match, message)) {
            if (match[1] != "i") {
                complaints.push_back(line);
            }
        } else if (std::regex_match(line, match, entry)) {
            listed.push_back(match[1].str() + " " + match[2].str());
        }
    }
    EXPECT_EQ(complaints, std::vector<std::string>{});
    std::vector<std::string> directory;
    for (const WadLump& lump : c.wad.lumps) {
        directory.push_back(lump.name + " " + std::to_string(lump.data.size()));
    }
    EXPECT_EQ(listed, directory);
    EXPECT_NE(run.output.find("Reading WAD MURKEN.WAD:\t(" + std::to_string(directory.size()) + " entries)"),
              std::string::npos)
        << run.output;
}

}  // namespace
