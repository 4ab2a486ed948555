#include "support/gfx_stages.h"

#include "codec/huffman.h"
#include "gfx/graphics.h"
#include "gfx/output_images.h"
#include "gfx/sprites.h"
#include "gfx/textures.h"
#include "support/in_process.h"

std::vector<ImageLump> ConvertImages(const Bytes& image, std::string* messages) {
    LoadedGame game(image);
    return ConvertImages(game, messages);
}

std::vector<ImageLump> ConvertImages(LoadedGame& game, std::string* messages) {
    const rom::EmbeddedIwad& iwad = game.iwad();
    const gfx::SpriteSet sprites = gfx::ConvertSprites(iwad, game.cartridge().revision(), game.log());
    const std::vector<gfx::GraphicRecord> graphics = gfx::ConvertGraphics(iwad, game.cartridge().revision(), game.log());
    codec::HuffmanDecoder huffman;
    const std::vector<gfx::TextureRecord> textures = gfx::ConvertTextures(iwad, huffman, game.log());
    if (messages != nullptr) {
        *messages = game.messages();
    }

    const gfx::OutputImages images(iwad, sprites);
    std::vector<ImageLump> lumps;
    QuietLog libpng;
    const auto add = [&](int lumpIndex, const gfx::IndexedImage& png) {
        lumps.push_back(
            {std::string(rom::LumpName(iwad.entry(lumpIndex).name).view()), gfx::EncodePng(png, libpng.log())});
    };
    gfx::SpritePaletteChoice choice;
    for (const gfx::SpriteRecord& sprite : sprites.normal) {
        add(sprite.lumpIndex, images.NormalSprite(sprite, sprite.fullPalette ? choice.Choose(sprite, sprites, iwad)
                                                                             : gfx::Palette256{}));
    }
    for (const gfx::SpritePalette& palette : sprites.palettes) {
        lumps.push_back({std::string(palette.name.data(), strnlen(palette.name.data(), 8)), gfx::PaletteLump(palette)});
    }
    for (const gfx::TextureRecord& texture : textures) {
        add(texture.lumpIndex, images.Texture(texture));
    }
    for (const gfx::GraphicRecord& graphic : graphics) {
        add(graphic.lumpIndex, images.Graphic(graphic));
    }
    for (const gfx::SpriteRecord& sprite : sprites.hud) {
        add(sprite.lumpIndex, images.HudSprite(sprite));
    }
    return lumps;
}

Bytes LumpData(const std::vector<ImageLump>& lumps, const std::string& name) {
    for (const ImageLump& lump : lumps) {
        if (lump.name == name) {
            return lump.data;
        }
    }
    ADD_FAILURE() << "no lump " << name;
    return {};
}

std::vector<std::string> LumpNames(const std::vector<ImageLump>& lumps) {
    std::vector<std::string> names;
    for (const ImageLump& lump : lumps) {
        names.push_back(lump.name);
    }
    return names;
}

testing::AssertionResult SamePicture(const DecodedPng& png, const fixture::Picture& picture) {
    if (png.width != static_cast<uint32_t>(picture.width) || png.height != static_cast<uint32_t>(picture.height)) {
        return testing::AssertionFailure() << "size " << png.width << "x" << png.height << ", expected "
                                           << picture.width << "x" << picture.height;
    }
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (png.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != picture.At(x, y)) {
                return testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int{png.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y))}
                       << ", expected " << int{picture.At(x, y)};
            }
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult PaletteStartsWith(const DecodedPng& png, const std::vector<fixture::Rgb>& colours,
                                           size_t entries) {
    if (png.palette.size() != entries) {
        return testing::AssertionFailure() << png.palette.size() << " palette entries, expected " << entries;
    }
    for (size_t i = 0; i < colours.size(); ++i) {
        if (png.palette.at(i) != colours[i]) {
            return testing::AssertionFailure() << "palette entry " << i << " is (" << int{png.palette[i][0]} << ", "
                                               << int{png.palette[i][1]} << ", " << int{png.palette[i][2]} << ")";
        }
    }
    return testing::AssertionSuccess();
}
