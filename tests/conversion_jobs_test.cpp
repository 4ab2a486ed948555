// The same images converted in this process with 1, 2 and 8 threads: both
// files, every message in its order, and for a malformed image the one
// "ERROR: " line and the messages before it must be the same whatever the
// number of threads. The malformed images are damaged in several stages at
// once, so that a thread may meet a later failure first: the failure a run
// on one thread meets first must still be the one reported.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/conversion.h"
#include "common/error.h"
#include "support/gfx_builder.h"
#include "support/in_process.h"
#include "support/sound_builder.h"
#include "support/structured_game.h"

namespace {

using fixture::GameContent;

struct Outcome {
    std::string console;  // ending with the "ERROR: " line after a failure
    Bytes iwad;
    Bytes soundFont;
};

// The Content files of the source tree, except `missing`, which fails as an
// unreadable file does.
app::ContentReader ContentWithout(const std::string& missing) {
    return [missing](const std::string& path) {
        if (path == missing) {
            common::Fail("Couldn't read file %s", path.c_str());
        }
        return ReadSourceContent(path);
    };
}

Outcome ConvertWithJobs(const Bytes& image, const app::ContentReader& readContent, unsigned jobs) {
    common::CollectingLog messages;
    common::Log& log = messages.log();
    Outcome outcome;
    try {
        const app::FilesInMemory files = app::ConvertInMemory(FixtureConversion(image, jobs, readContent), log);
        outcome.iwad = files.iwad.Joined();
        outcome.soundFont = files.soundFont.Joined();
    } catch (const common::Error& error) {
        log.Printf("ERROR: %s", error.what());
    }
    outcome.console = messages.text();
    return outcome;
}

// ---- Damage in each stage ------------------------------------------------

void DamageSound(GameContent& game) {
    const fixture::BuiltSound sound = fixture::DefaultSoundBlock().Build();
    game.soundBlock = sound.bytes;
    game.soundBlock[sound.layout.waveData[0]] = 0x08;  // predictor 8 of 8
}

// SAAAE0, the sixth sprite.
void DamageSprite(GameContent& game) {
    game.sprites[5].plain.resize(40);
}

void DamageMap05(GameContent& game) {
    Bytes map = fixture::EmptyMap();
    map[4] = 200;  // a directory past the lump's end
    game.maps[4] = {"MAP05", map, fixture::Packing::Huffman};
}

// Two palettes for a 4-bit image: converted, but refused by the encoder in
// the texture's turn.
void AddUnencodableTexture(GameContent& game) {
    game.textures[7].plain = fixture::TextureLump(fixture::PatternPicture(32, 32, 16, 2),
                                                  {fixture::PatternPalette(16, 2), fixture::PatternPalette(16, 3)});
}

struct Case {
    std::string what;
    std::vector<std::function<void(GameContent&)>> damage;
    std::string missingContent;
    std::string error;  // "" for an image that converts
};

std::vector<Case> Cases() {
    return {
        {"a good image", {}, "", ""},
        {"sound, a sprite and a map damaged", {DamageMap05, DamageSprite, DamageSound}, "",
         "Sound_DecodeWaves: Wave 0 frame 0 uses predictor 8, the book has 8"},
        {"a sprite and a map damaged, a texture the encoder refuses", {DamageMap05, AddUnencodableTexture, DamageSprite},
         "", "Gfx_ConvertSprite: pixels of SAAAE0 outside the lump"},
        {"a map damaged, a texture the encoder refuses", {AddUnencodableTexture, DamageMap05}, "",
         "Map_ConvertMap: MAP05 directory lies outside the map lump"},
        {"a texture the encoder refuses, the last Content file missing", {AddUnencodableTexture},
         "Content/SKYDEFS.TXT", "Png_Create: Failed on setjmp"},
        {"the player palette missing, a texture the encoder refuses", {AddUnencodableTexture},
         "Content/PALPLAY3.ACT", "Couldn't read file Content/PALPLAY3.ACT"},
    };
}

TEST(ConversionJobs, AnyNumberOfThreadsGivesTheFilesMessagesAndFailureOfOne) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        GameContent game = fixture::StructuredGame(fixture::SmallScale());
        for (const auto& damage : c.damage) {
            damage(game);
        }
        const Bytes image = game.Build().image;
        const app::ContentReader readContent = ContentWithout(c.missingContent);

        const Outcome one = ConvertWithJobs(image, readContent, 1);
        if (c.error.empty()) {
            EXPECT_FALSE(one.iwad.empty());
            EXPECT_FALSE(one.soundFont.empty());
        } else {
            EXPECT_TRUE(one.console.ends_with("\nERROR: " + c.error + "\n")) << one.console;
        }
        for (const unsigned jobs : {2u, 8u}) {
            SCOPED_TRACE(std::to_string(jobs) + " threads");
            const Outcome many = ConvertWithJobs(image, readContent, jobs);
            EXPECT_EQ(many.console, one.console);
            EXPECT_TRUE(many.iwad == one.iwad);
            EXPECT_TRUE(many.soundFont == one.soundFont);
        }
    }
}

}  // namespace
