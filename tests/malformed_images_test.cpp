// Hand-made malformed images, one per bound the converter keeps: each run
// must end with exactly one "ERROR: " line and status 1, leave no new output
// file and no temporary file, and keep the outputs of an earlier run as they
// were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/game_builder.h"
#include "support/gfx_builder.h"
#include "support/map_builder.h"
#include "support/run_converter.h"
#include "support/sound_builder.h"

namespace {

using fixture::GameContent;
using fixture::Packing;

// One case: bound labels the limit being crossed and serves as the trace, image builds the ROM
// bytes afresh on each call, and message is the text expected after "ERROR: " on the last output
// line.
struct MalformedImage {
    std::string bound;
    std::function<Bytes()> image;
    std::string message;
};

// The built image with the embedded directory entry of `name` changed.
Bytes WithEntry(const GameContent& game, const std::string& name, std::optional<uint32_t> position,
                std::optional<uint32_t> size) {
    // The directory is read from a fresh build so that the offsets match the image being patched.
    fixture::BuiltRom rom = game.Build();
    const std::vector<std::string> names = game.LumpNames();
    const size_t index = static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    // Directory entries are 16 bytes apart, counted from the IWAD's offset in the image plus the
    // directory's offset; for the third lump that is iwadOffset + directoryOffset + 32.
    const size_t entry = rom.iwadOffset + rom.directoryOffset + 16 * index;
    // Each field is written least significant byte first, so a position of 0x12345678 becomes 78
    // 56 34 12. A field passed as nullopt keeps the value the builder gave it.
    for (int i = 0; i < 4; ++i) {
        if (position) {
            rom.image[entry + i] = static_cast<uint8_t>(*position >> (8 * i));
        }
        if (size) {
            rom.image[entry + 4 + i] = static_cast<uint8_t>(*size >> (8 * i));
        }
    }
    return rom.image;
}

Bytes WithIwadHeader(uint32_t lumpCount) {
    fixture::BuiltRom rom = fixture::MinimalGame().Build();
    for (int i = 0; i < 4; ++i) {
        // The lump count is the 32-bit field four bytes into the IWAD header. 0x80000000 stored
        // there is read back signed, which is why that case expects -2147483648.
        rom.image[rom.iwadOffset + 4 + i] = static_cast<uint8_t>(lumpCount >> (8 * i));
    }
    return rom.image;
}

GameContent WithMap01(const Bytes& map, Packing packing = Packing::Plain) {
    GameContent game = fixture::MinimalGame();
    // The first map slot is replaced, so the broken map is MAP01 and the other maps stay valid.
    game.maps[0] = {"MAP01", map, packing};
    return game;
}

GameContent WithSound(const std::function<void(fixture::SoundBlock&)>& change) {
    fixture::SoundBlock block = fixture::DefaultSoundBlock();
    // The change is applied before Build serialises the block, so the rest of its layout stays
    // consistent and only the edited field is out of bounds.
    change(block);
    GameContent game = fixture::MinimalGame();
    game.soundBlock = block.Build().bytes;
    return game;
}

GameContent WithSprite(const Bytes& lump, Packing packing = Packing::Plain) {
    GameContent game = fixture::MinimalGame();
    // The sprite is named TROOA1 because WithEntry later finds its directory entry by that name.
    game.sprites.push_back({"TROOA1", lump, packing});
    return game;
}

// The bytes are taken by value, so the caller's copy is left whole.
Bytes Truncated(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

fixture::SpriteImage FourBitSprite() {
    return {fixture::PatternPicture(20, 9, 16, 1), false, 0, 0, 2, fixture::PatternPalette(16, 1)};
}

Bytes MapOf(const MapContents& contents) {
    // Only the lump is kept; the offsets that BuildMap also reports are not needed here.
    return BuildMap(contents).lump;
}

// A map that compresses well: many side records.
Bytes LargeMap() {
    MapContents contents;
    // The Huffman case cuts MAP01's entry size to 600, and the expected overflow shows that the
    // decoded map is longer than that.
    contents.sides.assign(200, {0, 0, -1});
    return MapOf(contents);
}

std::vector<MalformedImage> Cases() {
    using fixture::SequenceTrack;
    // These values are built once and captured by value, so every image() call rebuilds from the
    // same bytes.
    const Bytes sprite = fixture::SpriteLump(FourBitSprite());
    // As an LZ-packed lump, these 600 zero bytes overflow when the entry claims 40 bytes, and
    // exceed the image when it claims 0x7FFFFFFF.
    const Bytes runs(600, 0);
    MapContents outsideTexture;
    // The only sector's second texture number is 65535, past any directory entry.
    outsideTexture.sectors = {{0, 0xFFFF}};
    return {
        {"lump count above 4096", [] { return WithIwadHeader(4097); }, "Wad_FindIwadLocation: Bad lump count 4097"},
        {"lump count below 0", [] { return WithIwadHeader(0x80000000u); },
         "Wad_FindIwadLocation: Bad lump count -2147483648"},
        {"lump past the image end",
         [sprite] { return WithEntry(WithSprite(sprite), "TROOA1", 0x800000 - 0x63D10 - 8, std::nullopt); },
         "Wad_GetLump: TROOA1 lies outside the ROM image"},
        {"compressed lump larger than the image",
         [runs] { return WithEntry(WithSprite(runs, Packing::Lz), "TROOA1", std::nullopt, 0x7FFFFFFF); },
         "Wad_GetLump: TROOA1 is larger than the ROM image"},
        {"LZ stream that overruns its lump",
         [runs] { return WithEntry(WithSprite(runs, Packing::Lz), "TROOA1", std::nullopt, 40); },
         "Lzss_Decode: Overflowed output buffer"},
        {"Huffman stream that overruns its lump",
         [] { return WithEntry(WithMap01(LargeMap(), Packing::Huffman), "MAP01", std::nullopt, 600); },
         "Overflowed output buffer"},
        {"map directory outside the map",
         [] {
             Bytes map = fixture::EmptyMap();
             // Byte 4 is the low byte of the map header's entry count; 200 entries of 16 bytes
             // reach past an empty map.
             map[4] = 200;
             return WithMap01(map).Build().image;
         },
         "Map_ConvertMap: MAP01 directory lies outside the map lump"},
        {"texture number outside the directory", [outsideTexture] { return WithMap01(MapOf(outsideTexture)).Build().image; },
         "Map_ConvertMap: MAP01 refers to texture 65535 outside the directory"},
        {"sprite larger than its lump", [sprite] { return WithSprite(Truncated(sprite, 60)).Build().image; },
         "Gfx_ConvertSprite: pixels of TROOA1 outside the lump"},
        {"texture larger than its lump",
         [] {
             GameContent game = fixture::MinimalGame();
             // A 32 by 32 picture cut to 100 bytes leaves pixel data that its header says runs
             // past the lump.
             const Bytes texture = fixture::TextureLump(fixture::PatternPicture(32, 32, 16, 2),
                                                        {fixture::PatternPalette(16, 2)});
             game.textures.push_back({"WALL1", Truncated(texture, 100)});
             return game.Build().image;
         },
         "Gfx_LoadTexture: pixels of WALL1 outside the lump"},
        {"graphic larger than its lump",
         [] {
             GameContent game = fixture::MinimalGame();
             for (fixture::GameLump& lump : game.images) {
                 if (lump.name == "TITLE") {
                     // Shortening TITLE by one byte is enough, since the expected message shows
                     // that its palette is what reaches the lump's end.
                     lump.plain.resize(lump.plain.size() - 1);
                 }
             }
             return game.Build().image;
         },
         "Gfx_ConvertGraphics: palette of TITLE outside the lump"},
        {"no sound bank", [] {
             GameContent game = fixture::MinimalGame();
             // With the block empty, no SN64 id is found where the sound bank is read.
             game.soundBlock.clear();
             return game.Build().image;
         },
         "Sound_ProcessSN64: Invalid SN64 id!"},
        {"bank tables past the image end",
         [] {
             fixture::BuiltRom rom = fixture::MinimalGame().Build();
             // The bytes are changed after Build, in the finished image, so the builder cannot
             // recompute the tables.
             for (size_t field : {44u, 45u, 46u, 47u}) {  // wave count and wave size 0xFFFF: the loop table lies 4 GiB on
                 rom.image[fixture::kSoundBlockOffset + field] = 0xFF;
             }
             return rom.image;
         },
         "Sound_ProcessSN64: Loop table lies outside the ROM image"},
        {"predictor index 8",
         [] {
             const fixture::BuiltSound sound = fixture::DefaultSoundBlock().Build();
             GameContent game = fixture::MinimalGame();
             game.soundBlock = sound.bytes;
             // The first byte of wave 0's data is set to 8; the message shows the book holds 8
             // predictors, so only 0 to 7 are valid.
             game.soundBlock[sound.layout.waveData[0]] = 0x08;
             return game.Build().image;
         },
         "Sound_DecodeWaves: Wave 0 frame 0 uses predictor 8, the book has 8"},
        {"track without an end event",
         [] {
             return WithSound([](fixture::SoundBlock& block) {
                        // A lone note-on with no end event follows, so the track runs out without
                        // terminating.
                        block.sequences[1].tracks[0].events =
                            fixture::EventStream().Event(0, {fixture::sseq::kNoteOn, 60, 100}).bytes();
                    })
                 .Build()
                 .image;
         },
         "Sound_ProcessSSEQ: Track 0 of sequence 001 ends without an end-of-track event"},
        {"track overflowing the track buffer",
         [] {
             return WithSound([](fixture::SoundBlock& block) {
                        fixture::EventStream events;
                        for (int i = 0; i < 3000; ++i) {
                            events.Event(0, {fixture::sseq::kCueTwo});
                        }
                        // The end event is present, so only the size bound is crossed, not the
                        // missing-end one.
                        events.Event(0, {fixture::sseq::kEnd});
                        block.sequences[1].tracks[0].events = events.bytes();
                    })
                 .Build()
                 .image;
         },
         "Sound_ProcessSSEQ: Track 0 of sequence 001 overflows the 32768-byte track buffer"},
        {"tempo 0 on a first track",
         [] {
             // The tempo is zeroed on track 0, the first track, of sequence 2.
             return WithSound([](fixture::SoundBlock& block) { block.sequences[2].tracks[0].tempo = 0; })
                 .Build()
                 .image;
         },
         "Sound_ProcessSSEQ: Track 0 of sequence 002 has tempo 0"},
        {"more than 15 tracks",
         [] {
             return WithSound([](fixture::SoundBlock& block) {
                        // The extra tracks are copies of a valid track, so the count of 16 is the
                        // only fault.
                        block.sequences[2].tracks.resize(16, block.sequences[0].tracks[0]);
                    })
                 .Build()
                 .image;
         },
         "Sound_ProcessSSEQ: Sequence 002 has 16 tracks, more than 15"},
        {"more than 117 sequences",
         [] {
             // 118 copies of a valid sequence cross only the limit of 117 music lump names.
             return WithSound([](fixture::SoundBlock& block) { block.sequences.resize(118, block.sequences[0]); })
                 .Build()
                 .image;
         },
         "Sound_ProcessSSEQ: 118 sequences, more than the 117 music lump names"},
    };
}

TEST(MalformedImages, EachEndsWithOneErrorLineAndLeavesEarlierOutputsAlone) {
    // These are four-byte placeholders that no real output matches, so any write to either file
    // shows up when they are read back.
    const Bytes earlierWad = {'o', 'l', 'd', 'w'};
    const Bytes earlierSoundFont = {'o', 'l', 'd', 's'};
    for (const MalformedImage& malformed : Cases()) {
        SCOPED_TRACE(malformed.bound);
        // Each case gets its own scratch directory, so no case sees what an earlier one left.
        ScratchDir dir;
        dir.InstallContent();
        dir.WriteFile("game.z64", malformed.image());
        dir.WriteFile("MURKEN.WAD", earlierWad);
        dir.WriteFile("ROVAROD.SF2", earlierSoundFont);
        // The earlier WAD is read-only, and it must still come through the failed run unchanged.
        MakeReadOnly(dir / "MURKEN.WAD");

        const RunResult run = RunProgram(kFixtureExe, {"game.z64"}, dir.path());
        EXPECT_EQ(run.exitStatus, 1);
        const std::vector<std::string> lines = run.Lines();
        const auto errors = std::count_if(lines.begin(), lines.end(),
                                          [](const std::string& line) { return line.starts_with("ERROR: "); });
        EXPECT_EQ(errors, 1) << run.output;
        // This assert stops the case before lines.back() is taken on empty output.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "ERROR: " + malformed.message);
        EXPECT_EQ(dir.ReadFile("MURKEN.WAD"), earlierWad);
        EXPECT_EQ(dir.ReadFile("ROVAROD.SF2"), earlierSoundFont);
        // Four is the number of entries present before the run, so any output or temporary file
        // the run leaves behind raises the count.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4)
            << "a temporary file was left behind";
    }
}

}  // namespace
