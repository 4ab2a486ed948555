#pragma once

// The whole conversion as one call: from a cartridge image's bytes to the
// bytes of MURKEN.WAD and ROVAROD.SF2. The command line, the page in a
// browser, the tests, the fuzz targets and the benchmarks all go through
// here.
//
//   ROM file bytes ──LoadCartridge──> rom::Cartridge ──> rom::EmbeddedIwad
//   sound stage (private copy):  sound::Sn64Bank, music::Sequences,
//                                sound::SoundFontBuilder
//   gfx::ConvertSprites / ConvertGraphics ──> SpriteSet, GraphicRecords
//   gfx::ConvertTextures ──> TextureRecords ┐ one codec::HuffmanDecoder,
//   maps::ConvertMaps ──> ConvertedMaps     ┘ its window carried over
//   AssembleIwad(all of them, Content files) ──> MURKEN.WAD
//   sound::SoundFontFile(builder) ──> ROVAROD.SF2
//
// The sound stage, the sprites and graphics, and the textures and maps run
// side by side on a common::WorkerPool, and every image is encoded on it as
// soon as its stage is done; only the lumps' order, the CHECKSUM digest and
// the Huffman window carried from lump to lump are kept in sequence. The
// outputs, the messages and their order, and the failure reported are those
// of a run on one thread.

#include <cstdint>
#include <vector>

#include "app/content_reader.h"
#include "app/lump_kind.h"
#include "common/file_contents.h"
#include "common/log.h"
#include "common/output_stream.h"
#include "rom/cartridge_table.h"

namespace app {

// The outputs' names.
inline constexpr char kIwadName[] = "MURKEN.WAD";
inline constexpr char kSoundFontName[] = "ROVAROD.SF2";

struct ConversionInput {
    std::vector<uint8_t> romFile;  // the ROM file's bytes as read, whatever it is called
    const rom::CartridgeTable* cartridges = &rom::ProductCartridges();
    ContentReader readContent = ReadContentFile;
    // Threads at work: 0 for one per hardware thread, 1 to run everything on
    // the calling thread. The outputs and messages are the same for any.
    unsigned jobs = 0;
    // Where each file's bytes also go as soon as they are final, from the
    // calling thread: to the command line's files written ahead of their
    // turns (cli/output_files.h). None by default.
    common::OutputStream* iwadStream = nullptr;
    common::OutputStream* soundFontStream = nullptr;
};

struct ConvertedFiles {
    common::FileContents iwad;       // kIwadName
    common::FileContents soundFont;  // kSoundFontName
    // What each of the IWAD's lumps holds, in the order of its directory.
    std::vector<LumpKind> iwadLumpKinds;
};

// Runs every stage and assembles both files. Progress goes to `log`, from
// the calling thread, in the order of a run on one thread; when the ROM
// file holds its image behind a copier header or is an over-dump, the first
// line says what of it is left out (app::LeftOutLine). Input the
// converter refuses throws common::Error with the message the command line
// prints; exhausted memory throws std::bad_alloc. Nothing is written
// anywhere but to the streams given.
ConvertedFiles Convert(ConversionInput input, common::Log& log);

}  // namespace app
