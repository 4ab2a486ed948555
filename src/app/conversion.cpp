#include "app/conversion.h"

#include <string>
#include <utility>

#include "app/assemble.h"
#include "app/dump_report.h"
#include "app/in_turn.h"
#include "app/sound_stage.h"
#include "codec/huffman.h"
#include "common/worker_pool.h"
#include "gfx/graphics.h"
#include "gfx/sprites.h"
#include "gfx/textures.h"
#include "maps/maps.h"
#include "rom/cartridge.h"
#include "rom/iwad.h"
#include "sound/soundfont_writer.h"

namespace app {

namespace {

struct SpritesAndGraphics {
    gfx::SpriteSet sprites;
    std::vector<gfx::GraphicRecord> graphics;
};

SpritesAndGraphics ConvertSpritesAndGraphics(const rom::EmbeddedIwad& iwad, const rom::CartridgeRevision& revision,
                                             common::Log& log) {
    SpritesAndGraphics converted;
    converted.sprites = gfx::ConvertSprites(iwad, revision, log);
    converted.graphics = gfx::ConvertGraphics(iwad, revision, log);
    return converted;
}

// The textures and then the maps share one Huffman window.
struct TexturesAndMaps {
    std::vector<gfx::TextureRecord> textures;
    maps::ConvertedMaps maps;
};

TexturesAndMaps ConvertTexturesAndMaps(const rom::EmbeddedIwad& iwad, common::Log& log) {
    codec::HuffmanDecoder huffman;
    TexturesAndMaps converted;
    converted.textures = gfx::ConvertTextures(iwad, huffman, log);
    converted.maps = maps::ConvertMaps(iwad, huffman, log);
    return converted;
}

}  // namespace

// The stages run side by side on the pool; their messages and failures are
// taken in the order of a run on one thread: the sound stage, the sprites
// and graphics, the textures and maps (which share one Huffman window), then
// the output's lumps in order. The images of each stage's results are
// encoded as soon as those results are known.
ConvertedFiles Convert(ConversionInput input, common::Log& log) {
    const rom::Cartridge cartridge = rom::LoadCartridge(std::move(input.romFile), *input.cartridges);
    if (const std::string leftOut = LeftOutLine(cartridge.copierHeaderLeftOut(), cartridge.surplusLeftOut());
        !leftOut.empty()) {
        log.Printf("%s", leftOut.c_str());
    }
    const rom::EmbeddedIwad iwad(cartridge);
    common::WorkerPool pool(input.jobs);
    common::CollectingLog huffmanMessages;
    common::CollectingLog soundMessages;
    common::CollectingLog pictureMessages;
    // The Huffman-packed lumps are the longest run of work that must go in
    // order: submitted first, a worker takes them at once.
    common::Task<TexturesAndMaps> texturesAndMaps =
        pool.Submit([&] { return ConvertTexturesAndMaps(iwad, huffmanMessages.log()); });
    common::Task<SoundResults> soundStage =
        pool.Submit([&] { return RunSoundStage(cartridge.bytes(), soundMessages.log()); });
    SoundResults sound = InTurn(soundStage, soundMessages, log);
    // The sound stage's private copy of the image, as large as the image, is
    // gone before the sprites and graphics start: with threads to spare for
    // all three stages at once, the two together would set the peak memory.
    common::Task<SpritesAndGraphics> spritesAndGraphics =
        pool.Submit([&] { return ConvertSpritesAndGraphics(iwad, cartridge.revision(), pictureMessages.log()); });
    ConvertedFiles files;
    files.soundFont = sound::SoundFontFile(std::move(sound.soundFont));
    if (input.soundFontStream != nullptr) {
        files.soundFont.HandTo(*input.soundFontStream);
    }

    // Every part is declared after the results its tasks read, and so
    // waits for them before those results go.
    SpritesAndGraphics pictures = InTurn(spritesAndGraphics, pictureMessages, log);
    OutputPlanner planner(pool, iwad, pictures.sprites, input.readContent);
    OutputPart sprites = planner.Sprites();
    OutputPart graphics = planner.Graphics(pictures.graphics);
    TexturesAndMaps huffmanPacked = InTurn(texturesAndMaps, huffmanMessages, log);
    std::vector<OutputPart> parts;
    parts.push_back(std::move(sprites));
    parts.push_back(planner.Textures(huffmanPacked.textures));
    parts.push_back(std::move(graphics));
    parts.push_back(planner.Music(sound.sequences.sequences));
    parts.push_back(planner.Maps(huffmanPacked.maps));

    files.iwad = AssembleIwad(std::move(parts), log, input.iwadStream, &files.iwadLumpKinds);
    return files;
}

}  // namespace app
