#include "support/gfx_stages.h"

#include "gfx/graphics.h"
#include "gfx/sprites.h"
#include "gfx/textures.h"
#include "support/in_process.h"
#include "wad/output_wad.h"

std::vector<ImageLump> ConvertImages(const Bytes& image) {
    LoadedRom loaded(image);
    Gfx_ConvertSprites();
    Gfx_ConvertGraphics();
    Gfx_ConvertTextures();
    Wad_InitOutput();
    for (const SpriteRecord& sprite : Gfx_NormalSprites()) {
        Gfx_AddSprite(sprite);
    }
    for (const SpritePalette& palette : Gfx_SpritePalettes()) {
        Gfx_AddPaletteLump(palette);
    }
    for (const TextureRecord& texture : Gfx_Textures()) {
        Gfx_AddTexture(texture);
    }
    for (const GraphicRecord& graphic : Gfx_Graphics()) {
        if (graphic.pixels) {
            Gfx_AddGraphic(graphic);
        }
    }
    for (const SpriteRecord& sprite : Gfx_HudSprites()) {
        Gfx_AddHudSprite(sprite);
    }
    std::vector<ImageLump> lumps;
    for (int i = 0; i < outputWad.lumpCount; ++i) {
        const LumpEntry& entry = outputWad.directory[static_cast<size_t>(i)];
        const uint8_t* data = outputWad.data[static_cast<size_t>(i)].data();
        lumps.push_back({std::string(entry.rawName()), Bytes(data, data + entry.size)});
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
