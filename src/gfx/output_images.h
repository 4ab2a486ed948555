#pragma once

// How each converted record is written as a PNG lump of the output IWAD: its
// bit depth and palette, whether index 0 is transparent (by the name of the
// lump it was made from) and its "grAb" offsets (those of the normal sprite
// made from the same lump, if any). Each image takes its record's pixels
// over, so that it owns everything its encoding reads.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "gfx/graphics.h"
#include "gfx/png_encoder.h"
#include "gfx/sprites.h"
#include "gfx/textures.h"
#include "rom/iwad.h"

namespace gfx {

class OutputImages {
public:
    OutputImages(std::shared_ptr<const rom::EmbeddedIwad> iwad, GrabTable grabs)
        : iwad_(std::move(iwad)), grabs_(std::move(grabs)) {}

    // An 8-bit normal sprite is written with `chosenPalette` (see
    // SpritePaletteChoice), a 4-bit one with its own 16 entries.
    IndexedImage NormalSprite(SpriteRecord&& sprite, const Palette256& chosenPalette) const;
    // 8 bits per pixel and 256 entries of its own palette.
    IndexedImage HudSprite(SpriteRecord&& sprite) const;
    // 4 bits per pixel and paletteCount blocks of 16 entries: a count other
    // than 1 cannot be encoded (libpng refuses an empty palette and more than
    // 16 entries at 4 bits), and the encoder fails.
    IndexedImage Texture(TextureRecord&& texture) const;
    IndexedImage Graphic(GraphicRecord&& graphic) const;

    // The name the lump made from directory entry `lumpIndex` is added under.
    std::string_view LumpName(int lumpIndex) const { return iwad_->entry(lumpIndex).rawName(); }

private:
    IndexedImage Image(int lumpIndex, int width, int height, int bitDepth, std::vector<uint8_t> pixels,
                       int paletteBlocks, const Palette256& palette) const;

    std::shared_ptr<const rom::EmbeddedIwad> iwad_;
    GrabTable grabs_;
};

}  // namespace gfx
