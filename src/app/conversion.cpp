#include "app/conversion.h"

#include <memory>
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

std::shared_ptr<const rom::Cartridge> LoadTheCartridge(ConversionInput& input, common::Log& log) {
    auto cartridge =
        std::make_shared<const rom::Cartridge>(rom::LoadCartridge(std::move(input.romFile), *input.cartridges));
    if (const std::string leftOut = LeftOutLine(cartridge->copierHeaderLeftOut(), cartridge->surplusLeftOut());
        !leftOut.empty()) {
        log.Printf("%s", leftOut.c_str());
    }
    return cartridge;
}

}  // namespace

// The stages run side by side on the pool; their messages and failures are
// taken in the order of a run on one thread: the sound stage, the sprites
// and graphics, the textures and maps (which share one Huffman window), then
// the output's lumps in order. The images of each stage's results are
// encoded as soon as those results are known.
std::vector<LumpKind> Convert(ConversionInput input, const OutputSinks& sinks, common::Log& log) {
    const std::shared_ptr<const rom::Cartridge> cartridge = LoadTheCartridge(input, log);
    const auto iwad = std::make_shared<const rom::EmbeddedIwad>(cartridge);
    common::WorkerPool pool(input.jobs);
    // The Huffman-packed lumps are the longest run of work that must go in
    // order: submitted first, a worker takes them at once.
    auto texturesAndMaps =
        pool.Submit(Holding([iwad](common::Log& held) { return ConvertTexturesAndMaps(*iwad, held); }));
    auto soundStage =
        pool.Submit(Holding([cartridge](common::Log& held) { return RunSoundStage(cartridge->bytes(), held); }));
    SoundResults sound = InTurn(soundStage, log);
    // The sound stage's private copy of the image, as large as the image, is
    // gone before the sprites and graphics start: with threads to spare for
    // all three stages at once, the two together would set the peak memory.
    auto spritesAndGraphics = pool.Submit(Holding([iwad, cartridge](common::Log& held) {
        return ConvertSpritesAndGraphics(*iwad, cartridge->revision(), held);
    }));
    sound::WriteSoundFont(std::move(sound.soundFont), sinks.soundFont);

    SpritesAndGraphics pictures = InTurn(spritesAndGraphics, log);
    OutputPlanner planner(pool, iwad, gfx::OutputImages(iwad, gfx::GrabTable(pictures.sprites.normal)),
                          input.readContent);
    OutputPart sprites = planner.Sprites(std::move(pictures.sprites.normal), pictures.sprites.palettes);
    OutputPart graphics = planner.Graphics(std::move(pictures.graphics), std::move(pictures.sprites.hud));
    TexturesAndMaps huffmanPacked = InTurn(texturesAndMaps, log);
    std::vector<OutputPart> parts;
    parts.push_back(std::move(sprites));
    parts.push_back(planner.Textures(std::move(huffmanPacked.textures)));
    parts.push_back(std::move(graphics));
    parts.push_back(planner.Music(std::move(sound.sequences.sequences)));
    parts.push_back(planner.Maps(std::move(huffmanPacked.maps)));
    return AssembleIwad(std::move(parts), log, sinks.iwad);
}

FilesInMemory ConvertInMemory(ConversionInput input, common::Log& log) {
    FilesInMemory files;
    files.iwadLumpKinds = Convert(std::move(input), {files.iwad, files.soundFont}, log);
    return files;
}

}  // namespace app
