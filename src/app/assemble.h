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
//
// Each lump's task owns what it is made from: the records it takes over, or
// a copy of the reader; nothing it reads belongs to anyone else.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/content_reader.h"
#include "app/in_turn.h"
#include "app/lump_kind.h"
#include "common/log.h"
#include "common/output_sink.h"
#include "common/worker_pool.h"
#include "gfx/graphics.h"
#include "gfx/output_images.h"
#include "gfx/sprites.h"
#include "gfx/textures.h"
#include "maps/maps.h"
#include "music/sseq.h"
#include "rom/iwad.h"

namespace app {

// A lump of the output: its name and the task that makes its bytes, holding
// what the making printed on standard error (libpng's words about an image)
// for the lump's turn.
struct PlannedLump {
    std::string name;
    common::Task<Held<std::vector<uint8_t>>> bytes;
    LumpKind kind = LumpKind::Other;
};

// Consecutive lumps of the output, in order.
using OutputPart = std::vector<PlannedLump>;

// Plans the parts on `pool`. Each part takes over the records it is given.
class OutputPlanner {
public:
    OutputPlanner(common::WorkerPool& pool, std::shared_ptr<const rom::EmbeddedIwad> iwad, gfx::OutputImages images,
                  ContentReader readContent);

    // S_START, the normal sprites, S_END, the sprite palettes, PALPLAY3.
    OutputPart Sprites(std::vector<gfx::SpriteRecord> normal, const std::vector<gfx::SpritePalette>& palettes);
    // T_START, the textures, T_END.
    OutputPart Textures(std::vector<gfx::TextureRecord> textures);
    // G_START, the graphics, the HUD sprites, five Content pictures, G_END.
    OutputPart Graphics(std::vector<gfx::GraphicRecord> graphics, std::vector<gfx::SpriteRecord> hud);
    // DS_START, the music, DS_END.
    OutputPart Music(std::vector<music::MidiSequence> sequences);
    // MAP01 to MAP33, three Content text files.
    OutputPart Maps(maps::ConvertedMaps maps);

private:
    common::WorkerPool& pool_;
    std::shared_ptr<const rom::EmbeddedIwad> iwad_;
    gfx::OutputImages images_;
    ContentReader readContent_;
};

// The parts' lumps in order, then CHECKSUM and ENDOFWAD, handed to `sink` as
// they are added; what each lump's making printed on standard error goes
// there in the lump's turn. Returns the kind of every lump, in the
// directory's order.
std::vector<LumpKind> AssembleIwad(std::vector<OutputPart> parts, common::Log& log, common::OutputSink& sink);

}  // namespace app
