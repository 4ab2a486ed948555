#include "app/conversion.h"

#include "app/assemble.h"
#include "app/sound_stage.h"
#include "codec/huffman.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "gfx/graphics.h"
#include "gfx/sprites.h"
#include "gfx/textures.h"
#include "maps/maps.h"
#include "rom/cartridge.h"
#include "rom/iwad.h"
#include "sound/soundfont_writer.h"

namespace app {

namespace {

void WriteOutput(const common::FileContents& contents, const std::string& path, common::Log& log) {
    common::OutputFile file(path);
    for (const std::vector<uint8_t>& piece : contents.pieces) {
        file.Write(piece);
    }
    file.Commit();
    log.Printf("Sucessfully created %s", path.c_str());
}

}  // namespace

std::vector<uint8_t> ReadContentFromDataDirectories(const std::string& path) {
    return common::ReadInputFile(path);
}

// Every stage needs the cartridge and its IWAD's directory; the textures and
// then the maps share one Huffman window; the output needs every stage's
// results.
ConvertedFiles Convert(ConversionInput input, common::Log& log) {
    const rom::Cartridge cartridge = rom::LoadCartridge(std::move(input.romFile), input.romPath, *input.cartridges);
    const rom::EmbeddedIwad iwad(cartridge);
    SoundResults sound = RunSoundStage(cartridge.bytes(), log);
    const gfx::SpriteSet sprites = gfx::ConvertSprites(iwad, cartridge.revision(), log);
    const std::vector<gfx::GraphicRecord> graphics = gfx::ConvertGraphics(iwad, cartridge.revision(), log);
    codec::HuffmanDecoder huffman;
    const std::vector<gfx::TextureRecord> textures = gfx::ConvertTextures(iwad, huffman, log);
    maps::ConvertedMaps maps = maps::ConvertMaps(iwad, huffman, log);

    ConvertedFiles files;
    files.iwad = AssembleIwad({iwad, sprites, textures, graphics, sound.sequences.sequences, maps}, input.readContent, log);
    files.soundFont = sound::SoundFontFile(std::move(sound.soundFont));
    return files;
}

void WriteOutputs(const ConvertedFiles& files, const std::string& directory, common::Log& log) {
    log.Progress("Writing IWAD File...");
    WriteOutput(files.iwad, directory + "/MURKEN.WAD", log);
    log.Progress("Writing Soundfont File...");
    WriteOutput(files.soundFont, directory + "/ROVAROD.SF2", log);
}

}  // namespace app
