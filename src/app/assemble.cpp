#include "app/assemble.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include "common/path.h"
#include "gfx/output_images.h"
#include "gfx/png_encoder.h"
#include "music/midi_lumps.h"
#include "wad/output_wad.h"

namespace app {

namespace {

// One lump of the output in its turn: its name, and how its bytes are made.
struct PlannedLump {
    std::string name;
    std::function<std::vector<uint8_t>()> make;
};

// The output's lumps in order. Making a lump's bytes (encoding an image,
// reading a Content file) waits for its turn, so that a failure is met after
// every lump before it was added, and so that any work may run ahead of it.
class OutputPlan {
public:
    void Marker(std::string_view name) { Add(name, [] { return std::vector<uint8_t>(); }); }
    void Bytes(std::string_view name, std::vector<uint8_t> bytes) {
        Add(name, [bytes = std::move(bytes)]() mutable { return std::move(bytes); });
    }
    // libpng's words about an image go to standard error as it is encoded.
    void Image(std::string_view name, gfx::IndexedImage image) {
        Add(name, [image = std::move(image)] {
            common::StandardError standardError;
            common::Log libpngLog(standardError);
            return gfx::EncodePng(image, libpngLog);
        });
    }
    // A lump whose making fails in its turn.
    void Failure(std::string_view name, std::exception_ptr error) {
        Add(name, [error]() -> std::vector<uint8_t> { std::rethrow_exception(error); });
    }
    void ContentFile(const char* fileName, const ContentReader& readContent) {
        std::string lumpName = fileName;
        common::StripExtension(lumpName);
        Add(lumpName, [path = std::string("Content/") + fileName, &readContent] { return readContent(path); });
    }
    void Add(std::string_view name, std::function<std::vector<uint8_t>()> make) {
        lumps_.push_back({std::string(name), std::move(make)});
    }

    std::vector<PlannedLump>& lumps() { return lumps_; }

private:
    std::vector<PlannedLump> lumps_;
};

// The normal sprites' palettes are chosen in output order; a sprite without
// one fails in its turn.
void PlanNormalSprites(OutputPlan& plan, const StageResults& results, const gfx::OutputImages& images) {
    gfx::SpritePaletteChoice choice;
    for (const gfx::SpriteRecord& sprite : results.sprites.normal) {
        const std::string_view name = images.LumpName(sprite.lumpIndex);
        try {
            const gfx::Palette256 chosen = sprite.fullPalette
                                               ? choice.Choose(sprite, results.sprites, results.iwad)
                                               : gfx::Palette256{};
            plan.Image(name, images.NormalSprite(sprite, chosen));
        } catch (const common::Error&) {
            plan.Failure(name, std::current_exception());
        }
    }
}

OutputPlan PlanOutput(const StageResults& results, const ContentReader& readContent) {
    const gfx::OutputImages images(results.iwad, results.sprites);
    OutputPlan plan;
    plan.Marker("S_START");
    PlanNormalSprites(plan, results, images);
    plan.Marker("S_END");
    for (const gfx::SpritePalette& palette : results.sprites.palettes) {
        plan.Bytes(std::string_view(palette.name.data(), strnlen(palette.name.data(), palette.name.size())),
                   gfx::PaletteLump(palette));
    }
    plan.ContentFile("PALPLAY3.ACT", readContent);
    plan.Marker("T_START");
    for (const gfx::TextureRecord& texture : results.textures) {
        plan.Image(images.LumpName(texture.lumpIndex), images.Texture(texture));
    }
    plan.Marker("T_END");
    plan.Marker("G_START");
    for (const gfx::GraphicRecord& graphic : results.graphics) {
        plan.Image(images.LumpName(graphic.lumpIndex), images.Graphic(graphic));
    }
    for (const gfx::SpriteRecord& sprite : results.sprites.hud) {
        plan.Image(images.LumpName(sprite.lumpIndex), images.HudSprite(sprite));
    }
    for (const char* picture : {"FANCRED.PNG", "CRSHAIRS.PNG", "BUTTONS.PNG", "CONFONT.PNG", "CURSOR.PNG"}) {
        plan.ContentFile(picture, readContent);
    }
    plan.Marker("G_END");
    plan.Marker("DS_START");
    for (size_t sequence = 0; sequence < results.sequences.size(); ++sequence) {
        plan.Add(music::MusicLumpName(sequence),
                 [&midi = results.sequences[sequence]] { return music::MidiFile(midi); });
    }
    plan.Marker("DS_END");
    for (size_t map = 0; map < results.maps.size(); ++map) {
        char name[16];
        std::snprintf(name, sizeof name, "MAP%02zu", map + 1);
        plan.Bytes(name, std::move(results.maps[map]));
    }
    for (const char* definitions : {"MAPINFO.TXT", "ANIMDEFS.TXT", "SKYDEFS.TXT"}) {
        plan.ContentFile(definitions, readContent);
    }
    return plan;
}

}  // namespace

common::FileContents AssembleIwad(const StageResults& results, const ContentReader& readContent, common::Log& log) {
    OutputPlan plan = PlanOutput(results, readContent);
    wad::IwadBuilder builder(log);
    for (PlannedLump& lump : plan.lumps()) {
        builder.AddLump(lump.name, lump.make());
        lump.make = nullptr;
    }
    return builder.Finish();
}

}  // namespace app
