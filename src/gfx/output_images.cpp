/*
 * Turns each converted record into an IndexedImage for the PNG encoder. Every public method calls
 * Image with a fixed bit depth and palette-block count for its record kind, moving the record's
 * pixels in. Image adds the index-0 transparency, taken from the palette and lump name, and the
 * grab offsets looked up in grabs_ by lump index.
 */
#include "gfx/output_images.h"

#include <cstdint>
#include <utility>

namespace gfx {

namespace {
// 256 / 16 = 16 blocks, the full 256-entry palette at 8 bits.
constexpr int kFullPaletteBlocks = kFullPalette / kPaletteBlock;
}  // namespace

IndexedImage OutputImages::Image(int lumpIndex, int width, int height, int bitDepth, std::vector<uint8_t> pixels,
                                 int paletteBlocks, const Palette256& palette) const {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.bitDepth = bitDepth;
    image.pixels = std::move(pixels);
    image.paletteBlocks = paletteBlocks;
    image.palette = palette;
    // This is false when the block count is 0 or less, when entry 0 is not black, or when the name
    // is one of the opaque sky and backdrop names.
    image.transparentIndexZero =
        IndexZeroTransparent(palette, paletteBlocks, rom::LumpName(iwad_->entry(lumpIndex).name).view());
    image.grab = grabs_.For(lumpIndex);
    return image;
}

IndexedImage OutputImages::NormalSprite(SpriteRecord&& sprite, const Palette256& chosenPalette) const {
    // A full-palette sprite uses 8 bits, 16 blocks and the caller's palette; otherwise it uses 4
    // bits, one block and its own palette.
    if (sprite.fullPalette) {
        return Image(sprite.lumpIndex, sprite.width, sprite.height, 8, std::move(sprite.pixels), kFullPaletteBlocks,
                     chosenPalette);
    }
    return Image(sprite.lumpIndex, sprite.width, sprite.height, 4, std::move(sprite.pixels), 1, sprite.palette);
}

IndexedImage OutputImages::HudSprite(SpriteRecord&& sprite) const {
    return Image(sprite.lumpIndex, sprite.width, sprite.height, 8, std::move(sprite.pixels), kFullPaletteBlocks,
                 sprite.palette);
}

IndexedImage OutputImages::Texture(TextureRecord&& texture) const {
    // paletteCount goes through unchanged as the block count.
    return Image(texture.lumpIndex, texture.width, texture.height, 4, std::move(texture.pixels), texture.paletteCount,
                 texture.palettes);
}

IndexedImage OutputImages::Graphic(GraphicRecord&& graphic) const {
    return Image(graphic.lumpIndex, graphic.width, graphic.height, 8, std::move(graphic.pixels), kFullPaletteBlocks,
                 graphic.palette);
}

}  // namespace gfx
