#pragma once

// The output IWAD's lumps in their fixed order: the lump order is part of
// the format (sprites, textures, graphics and music stand between their
// marker lumps) and the CHECKSUM digest covers the lumps in the order they
// are added.

#include <vector>

#include "app/conversion.h"
#include "common/file_contents.h"
#include "common/log.h"
#include "gfx/graphics.h"
#include "gfx/sprites.h"
#include "gfx/textures.h"
#include "maps/maps.h"
#include "music/sseq.h"
#include "rom/iwad.h"

namespace app {

// What the stages made, as the assembly reads it. Every reference must
// outlive the call.
struct StageResults {
    const rom::EmbeddedIwad& iwad;
    const gfx::SpriteSet& sprites;
    const std::vector<gfx::TextureRecord>& textures;
    const std::vector<gfx::GraphicRecord>& graphics;
    const std::vector<music::MidiSequence>& sequences;
    maps::ConvertedMaps& maps;  // taken over by the output
};

// S_START, the normal sprites, S_END, the sprite palettes, PALPLAY3,
// T_START, the textures, T_END, G_START, the graphics, the HUD sprites, five
// Content pictures, G_END, DS_START, the music, DS_END, MAP01 to MAP33,
// three Content text files, CHECKSUM and ENDOFWAD. Images are encoded and
// Content files read in their turn, so a failure ends the run after the
// lumps before it were added (and announced).
common::FileContents AssembleIwad(const StageResults& results, const ContentReader& readContent, common::Log& log);

}  // namespace app
