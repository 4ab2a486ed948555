#pragma once

// The output IWAD's lumps in their fixed order: the lump order is part of
// the format (sprites, textures, graphics and music stand between their
// marker lumps) and the CHECKSUM digest covers the lumps in the order they
// are added.
//
// The lumps are planned in parts, each as soon as the stage results it is
// made from are known, so that its images are encoded on the pool while
// later stages still run. The parts are then added in their order, each
// lump once its bytes are made: an image's encoding or a Content file's
// reading that fails ends the run in the lump's turn, after the lumps before
// it were added (and announced), whichever thread met the failure first.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/content_reader.h"
#include "app/in_turn.h"
#include "app/lump_kind.h"
#include "common/file_contents.h"
#include "common/log.h"
#include "common/output_stream.h"
#include "common/worker_pool.h"
#include "gfx/graphics.h"
#include "gfx/output_images.h"
#include "gfx/sprites.h"
#include "gfx/textures.h"
#include "maps/maps.h"
#include "music/sseq.h"
#include "rom/iwad.h"

namespace app {

// A lump of the output: its name and the task that makes its bytes, which
// may print on standard error (libpng's words about an image) in the lump's
// turn.
struct PlannedLump {
    std::string name;
    std::unique_ptr<common::CollectingLog> standardError;  // outlives the task, which writes to it
    common::Task<std::vector<uint8_t>> bytes;
    LumpKind kind = LumpKind::Other;
};

// Consecutive lumps of the output, in order.
using OutputPart = std::vector<PlannedLump>;

// Plans the parts. Every record makes one image, which takes its pixels
// over and frees them once encoded. Everything else the planner is given
// must outlive the parts it plans, and the parts must be gone before the
// pool.
class OutputPlanner {
public:
    OutputPlanner(common::WorkerPool& pool, const rom::EmbeddedIwad& iwad, gfx::SpriteSet& sprites,
                  const ContentReader& readContent);

    // S_START, the normal sprites, S_END, the sprite palettes, PALPLAY3.
    OutputPart Sprites();
    // T_START, the textures, T_END.
    OutputPart Textures(std::vector<gfx::TextureRecord>& textures);
    // G_START, the graphics, the HUD sprites, five Content pictures, G_END.
    OutputPart Graphics(std::vector<gfx::GraphicRecord>& graphics);
    // DS_START, the music, DS_END.
    OutputPart Music(const std::vector<music::MidiSequence>& sequences);
    // MAP01 to MAP33 (taken over), three Content text files.
    OutputPart Maps(maps::ConvertedMaps& maps);

private:
    common::WorkerPool& pool_;
    const rom::EmbeddedIwad& iwad_;
    gfx::SpriteSet& sprites_;
    const ContentReader& readContent_;
    gfx::OutputImages images_;
};

// The parts' lumps in order, then CHECKSUM and ENDOFWAD; what each lump's
// making printed on standard error goes there in the lump's turn. The file's
// bytes also go to `stream`, when there is one, as the lumps are added, and
// the kind of every lump, in the directory's order, to `kinds`.
common::FileContents AssembleIwad(std::vector<OutputPart> parts, common::Log& log,
                                  common::OutputStream* stream = nullptr, std::vector<LumpKind>* kinds = nullptr);

}  // namespace app
