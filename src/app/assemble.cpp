#include "app/assemble.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "common/path.h"
#include "gfx/png_encoder.h"
#include "music/midi_lumps.h"
#include "wad/output_wad.h"

namespace app {

namespace {

// Adds lumps to a part. What is made from the stages' values (encoded
// images, music files) is made on the pool from now on; what reads a Content
// file, or fails, is made when the lump is added, on the thread that adds
// the lumps.
class PartBuilder {
public:
    explicit PartBuilder(common::WorkerPool& pool) : pool_(pool) {}

    void Marker(std::string_view name) { WhenAdded(name, [] { return std::vector<uint8_t>(); }); }
    void Bytes(std::string_view name, std::vector<uint8_t> bytes) {
        WhenAdded(name, [bytes = std::move(bytes)]() mutable { return std::move(bytes); });
    }
    // The encoding takes over the pixels the image reads, and frees them
    // once done; it writes libpng's words into the lump's held messages,
    // made first so that they outlive it.
    void Image(std::string_view name, gfx::IndexedImage image, std::vector<uint8_t>& pixels, LumpKind kind) {
        auto standardError = std::make_unique<common::CollectingLog>();
        auto bytes = pool_.Submit(
            [image = std::move(image), pixels = std::move(pixels), &libpngLog = standardError->log()]() mutable {
                image.pixels = pixels;
                return gfx::EncodePng(image, libpngLog);
            });
        part_.push_back({std::string(name), std::move(standardError), std::move(bytes), kind});
    }
    // One image per record, made by `makeImage` and named after the record's
    // lump.
    template <typename Record>
    void Images(std::vector<Record>& records, const gfx::OutputImages& images,
                gfx::IndexedImage (gfx::OutputImages::*makeImage)(const Record&) const, LumpKind kind) {
        for (Record& record : records) {
            Image(images.LumpName(record.lumpIndex), (images.*makeImage)(record), record.pixels, kind);
        }
    }
    void Failure(std::string_view name, std::exception_ptr error) {
        WhenAdded(name, [error]() -> std::vector<uint8_t> { std::rethrow_exception(error); });
    }
    void ContentFile(const char* fileName, const ContentReader& readContent, LumpKind kind = LumpKind::Other) {
        std::string lumpName = fileName;
        common::StripExtension(lumpName);
        WhenAdded(lumpName, [path = std::string("Content/") + fileName, &readContent] { return readContent(path); });
        part_.back().kind = kind;
    }
    template <typename Make>
    void OnThePool(std::string_view name, Make make) {
        Add(name, pool_.Submit(std::move(make)));
    }

    OutputPart Done() { return std::move(part_); }

private:
    template <typename Make>
    void WhenAdded(std::string_view name, Make make) {
        Add(name, pool_.Defer(std::move(make)));
    }

    // A lump whose making prints nothing on standard error.
    void Add(std::string_view name, common::Task<std::vector<uint8_t>> bytes) {
        part_.push_back({std::string(name), std::make_unique<common::CollectingLog>(), std::move(bytes)});
    }

    common::WorkerPool& pool_;
    OutputPart part_;
};

std::string_view PaletteName(const gfx::SpritePalette& palette) {
    return {palette.name.data(), strnlen(palette.name.data(), palette.name.size())};
}

}  // namespace

OutputPlanner::OutputPlanner(common::WorkerPool& pool, const rom::EmbeddedIwad& iwad, gfx::SpriteSet& sprites,
                             const ContentReader& readContent)
    : pool_(pool), iwad_(iwad), sprites_(sprites), readContent_(readContent), images_(iwad, sprites) {}

// The normal sprites' palettes are chosen in output order; a sprite without
// one fails in its turn.
OutputPart OutputPlanner::Sprites() {
    PartBuilder part(pool_);
    part.Marker("S_START");
    gfx::SpritePaletteChoice choice;
    for (gfx::SpriteRecord& sprite : sprites_.normal) {
        const std::string_view name = images_.LumpName(sprite.lumpIndex);
        try {
            const gfx::Palette256 chosen =
                sprite.fullPalette ? choice.Choose(sprite, sprites_, iwad_) : gfx::Palette256{};
            part.Image(name, images_.NormalSprite(sprite, chosen), sprite.pixels, LumpKind::Sprite);
        } catch (const common::Error&) {
            part.Failure(name, std::current_exception());
        }
    }
    part.Marker("S_END");
    for (const gfx::SpritePalette& palette : sprites_.palettes) {
        part.Bytes(PaletteName(palette), gfx::PaletteLump(palette));
    }
    part.ContentFile("PALPLAY3.ACT", readContent_);
    return part.Done();
}

OutputPart OutputPlanner::Textures(std::vector<gfx::TextureRecord>& textures) {
    PartBuilder part(pool_);
    part.Marker("T_START");
    part.Images(textures, images_, &gfx::OutputImages::Texture, LumpKind::Texture);
    part.Marker("T_END");
    return part.Done();
}

OutputPart OutputPlanner::Graphics(std::vector<gfx::GraphicRecord>& graphics) {
    PartBuilder part(pool_);
    part.Marker("G_START");
    part.Images(graphics, images_, &gfx::OutputImages::Graphic, LumpKind::Graphic);
    part.Images(sprites_.hud, images_, &gfx::OutputImages::HudSprite, LumpKind::HudSprite);
    for (const char* picture : {"FANCRED.PNG", "CRSHAIRS.PNG", "BUTTONS.PNG", "CONFONT.PNG", "CURSOR.PNG"}) {
        part.ContentFile(picture, readContent_, LumpKind::ContentPicture);
    }
    part.Marker("G_END");
    return part.Done();
}

OutputPart OutputPlanner::Music(const std::vector<music::MidiSequence>& sequences) {
    PartBuilder part(pool_);
    part.Marker("DS_START");
    for (size_t sequence = 0; sequence < sequences.size(); ++sequence) {
        part.OnThePool(music::MusicLumpName(sequence), [&midi = sequences[sequence]] { return music::MidiFile(midi); });
    }
    part.Marker("DS_END");
    return part.Done();
}

OutputPart OutputPlanner::Maps(maps::ConvertedMaps& maps) {
    PartBuilder part(pool_);
    for (size_t map = 0; map < maps.size(); ++map) {
        char name[24];  // room for any size_t, which g++ cannot tell is below 34
        std::snprintf(name, sizeof name, "MAP%02zu", map + 1);
        part.Bytes(name, std::move(maps[map]));
    }
    for (const char* definitions : {"MAPINFO.TXT", "ANIMDEFS.TXT", "SKYDEFS.TXT"}) {
        part.ContentFile(definitions, readContent_);
    }
    return part.Done();
}

common::FileContents AssembleIwad(std::vector<OutputPart> parts, common::Log& log, common::OutputStream* stream,
                                  std::vector<LumpKind>* kinds) {
    common::StandardError standardError;
    common::Log errors(standardError);
    wad::IwadBuilder builder(log, stream);
    for (OutputPart& part : parts) {
        for (PlannedLump& lump : part) {
            builder.AddLump(lump.name, InTurn(lump.bytes, *lump.standardError, errors));
            if (kinds != nullptr) {
                kinds->push_back(lump.kind);
            }
        }
    }
    common::FileContents file = builder.Finish();
    if (kinds != nullptr) {
        kinds->insert(kinds->end(), {LumpKind::Other, LumpKind::Other});  // CHECKSUM and ENDOFWAD
    }
    return file;
}

}  // namespace app
