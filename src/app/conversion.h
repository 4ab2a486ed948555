#pragma once

// The whole conversion as one call: from a cartridge image's bytes to the
// bytes of MURKEN.WAD and ROVAROD.SF2, handed to one sink per file
// (common/output_sink.h). The command line, the page in a browser, the
// tests, the fuzz targets and the benchmarks all go through here.
//
//   ROM file bytes ──LoadCartridge──> rom::Cartridge ──> rom::EmbeddedIwad
//   sound stage (private copy):  sound::Sn64Bank, music::Sequences,
//                                sound::SoundFontBuilder ──> ROVAROD.SF2
//   gfx::ConvertSprites / ConvertGraphics ──> SpriteSet, GraphicRecords
//   gfx::ConvertTextures ──> TextureRecords ┐ one codec::HuffmanDecoder,
//   maps::ConvertMaps ──> ConvertedMaps     ┘ its window carried over
//   AssembleIwad(all of them, Content files) ──> MURKEN.WAD
//
// The sound stage, the sprites and graphics, and the textures and maps run
// side by side on a common::WorkerPool, and every image is encoded on it as
// soon as its stage is done; only the lumps' order, the CHECKSUM digest and
// the Huffman window carried from lump to lump are kept in sequence. The
// outputs, the messages and their order, and the failure reported are those
// of a run on one thread. Every task owns or shares what it reads (the
// cartridge and its IWAD are shared, read-only), so that nothing depends on
// the order in which the call's values are made or go.

#include <cstdint>
#include <vector>

#include "app/content_reader.h"
#include "app/lump_kind.h"
#include "common/log.h"
#include "common/output_sink.h"
#include "rom/cartridge_table.h"

namespace app {

// The outputs' names.
inline constexpr char kIwadName[] = "MURKEN.WAD";
inline constexpr char kSoundFontName[] = "ROVAROD.SF2";

struct ConversionInput {
    std::vector<uint8_t> romFile;                  // the ROM file's bytes as read, whatever it is called
    const rom::CartridgeTable* cartridges = nullptr;  // the dumps accepted: rom/accepted_cartridges.h
    ContentReader readContent = ReadContentFile;
    // Threads at work: 0 for one per hardware thread, 1 to run everything on
    // the calling thread. The outputs and messages are the same for any.
    unsigned jobs = 0;
};

// Where each file's bytes go, as soon as they are final, from the calling
// thread; both sinks must outlive the call.
struct OutputSinks {
    common::OutputSink& iwad;       // kIwadName
    common::OutputSink& soundFont;  // kSoundFontName
};

// Runs every stage and hands both files to their sinks, the SoundFont first,
// as soon as the sound is converted. Progress goes to `log`, from the calling
// thread, in the order of a run on one thread; when the ROM file holds its
// image behind a copier header or is an over-dump, the first line says what
// of it is left out (app::LeftOutLine). Input the converter refuses throws
// common::Error with the message the command line prints; exhausted memory
// throws std::bad_alloc. Nothing is written anywhere but to the sinks.
// Returns what each of the IWAD's lumps holds, in the order of its
// directory, for a front end that shows the pictures.
std::vector<LumpKind> Convert(ConversionInput input, const OutputSinks& sinks, common::Log& log);

// Both files whole in memory, as the page and the tests take them.
struct FilesInMemory {
    common::MemorySink iwad;
    common::MemorySink soundFont;
    std::vector<LumpKind> iwadLumpKinds;  // as Convert returns them
};
FilesInMemory ConvertInMemory(ConversionInput input, common::Log& log);

}  // namespace app
