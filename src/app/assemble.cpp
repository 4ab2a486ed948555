/*
 * Turns each stage's records into an ordered list of planned lumps, each paired with the task that
 * makes its bytes, and then adds them in that order to the output IWAD. PartBuilder chooses when a
 * lump's bytes are made: images and music are submitted to the worker pool at once, while markers,
 * raw bytes, Content files and recorded failures are deferred to their turn. AssembleIwad waits
 * for each task in order through InTurn. A failure or held message therefore appears only after
 * every earlier lump has been added.
 */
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
    // Holds the pool by reference; the lumps it plans gather in part_ until Done hands them over.
    explicit PartBuilder(common::WorkerPool& pool) : pool_(pool) {}

    // A marker is an empty lump; only its name marks where a section starts or ends.
    void Marker(std::string_view name) { WhenAdded(name, [] { return std::vector<uint8_t>(); }); }
    void Bytes(std::string_view name, std::vector<uint8_t> bytes) {
        // The mutable task moves the bytes out when it runs, rather than copying them.
        WhenAdded(name, [bytes = std::move(bytes)]() mutable { return std::move(bytes); });
    }
    // The encoding owns the image, pixels and all, which go once it has
    // run; libpng's words are held for the lump's turn.
    void Image(std::string_view name, gfx::IndexedImage image, LumpKind kind) {
        // The image is moved into the task, so the caller keeps nothing of it; the log handed to
        // the task is the one held for the lump's turn.
        Add(name, pool_.Submit(Holding([image = std::move(image)](common::Log& libpngLog) {
                return gfx::EncodePng(image, libpngLog);
            })),
            kind);
    }
    void Failure(std::string_view name, std::exception_ptr error) {
        // The error caught while planning is rethrown only when the lump's bytes are asked for, so
        // it ends the run in this lump's turn and not earlier.
        WhenAdded(name, [error]() -> std::vector<uint8_t> { std::rethrow_exception(error); });
    }
    void ContentFile(const char* fileName, const ContentReader& readContent, LumpKind kind = LumpKind::Other) {
        // The lump is named without the extension, so PALPLAY3.ACT becomes PALPLAY3, while the
        // reader is given Content/PALPLAY3.ACT.
        std::string lumpName = fileName;
        common::StripExtension(lumpName);
        WhenAdded(lumpName, [path = std::string("Content/") + fileName, readContent] { return readContent(path); },
                  kind);
    }
    template <typename Make>
    void OnThePool(std::string_view name, Make make) {
        // Unlike WhenAdded, the work is submitted now, so it can run on a worker while later lumps
        // are still planned; its log goes unused.
        Add(name, pool_.Submit(Holding([make = std::move(make)](common::Log&) mutable { return make(); })));
    }

    // Hands over the planned lumps by moving them out.
    OutputPart Done() { return std::move(part_); }

private:
    // Made when its lump is added, printing nothing on standard error.
    template <typename Make>
    void WhenAdded(std::string_view name, Make make, LumpKind kind = LumpKind::Other) {
        Add(name, pool_.Defer(Holding([make = std::move(make)](common::Log&) mutable { return make(); })), kind);
    }

    void Add(std::string_view name, common::Task<Held<std::vector<uint8_t>>> bytes, LumpKind kind = LumpKind::Other) {
        // Lumps keep the order in which they are added here, and that becomes their order in the
        // IWAD.
        part_.push_back({std::string(name), std::move(bytes), kind});
    }

    common::WorkerPool& pool_;
    OutputPart part_;
};

std::string_view PaletteName(const gfx::SpritePalette& palette) {
    // The name array need not end in a NUL: strnlen stops at the first NUL or at the end of the
    // array.
    return {palette.name.data(), strnlen(palette.name.data(), palette.name.size())};
}

}  // namespace

OutputPlanner::OutputPlanner(common::WorkerPool& pool, std::shared_ptr<const rom::EmbeddedIwad> iwad,
                             gfx::OutputImages images, ContentReader readContent)
    : pool_(pool), iwad_(std::move(iwad)), images_(std::move(images)), readContent_(std::move(readContent)) {}

// The normal sprites' palettes are chosen in output order; a sprite without
// one fails in its turn.
OutputPart OutputPlanner::Sprites(std::vector<gfx::SpriteRecord> normal,
                                  const std::vector<gfx::SpritePalette>& palettes) {
    PartBuilder part(pool_);
    part.Marker("S_START");
    gfx::SpritePaletteChoice choice;
    for (gfx::SpriteRecord& sprite : normal) {
        const std::string_view name = images_.LumpName(sprite.lumpIndex);
        try {
            // Only sprites marked fullPalette get a chosen palette; the others pass an empty
            // Palette256.
            const gfx::Palette256 chosen = sprite.fullPalette ? choice.Choose(sprite, palettes, *iwad_) : gfx::Palette256{};
            part.Image(name, images_.NormalSprite(std::move(sprite), chosen), LumpKind::Sprite);
        } catch (const common::Error&) {
            part.Failure(name, std::current_exception());
        }
    }
    part.Marker("S_END");
    // The palette lumps come after S_END, outside the sprite section, one for each palette in the
    // given order.
    for (const gfx::SpritePalette& palette : palettes) {
        part.Bytes(PaletteName(palette), gfx::PaletteLump(palette));
    }
    part.ContentFile("PALPLAY3.ACT", readContent_);
    return part.Done();
}

OutputPart OutputPlanner::Textures(std::vector<gfx::TextureRecord> textures) {
    PartBuilder part(pool_);
    part.Marker("T_START");
    for (gfx::TextureRecord& texture : textures) {
        part.Image(images_.LumpName(texture.lumpIndex), images_.Texture(std::move(texture)), LumpKind::Texture);
    }
    part.Marker("T_END");
    return part.Done();
}

OutputPart OutputPlanner::Graphics(std::vector<gfx::GraphicRecord> graphics, std::vector<gfx::SpriteRecord> hud) {
    PartBuilder part(pool_);
    part.Marker("G_START");
    for (gfx::GraphicRecord& graphic : graphics) {
        part.Image(images_.LumpName(graphic.lumpIndex), images_.Graphic(std::move(graphic)), LumpKind::Graphic);
    }
    // HUD sprites go in the graphics section, after the graphics and before the Content pictures.
    for (gfx::SpriteRecord& sprite : hud) {
        part.Image(images_.LumpName(sprite.lumpIndex), images_.HudSprite(std::move(sprite)), LumpKind::HudSprite);
    }
    // The Content pictures are copied as the reader returns them, each named without .PNG.
    for (const char* picture : {"FANCRED.PNG", "CRSHAIRS.PNG", "BUTTONS.PNG", "CONFONT.PNG", "CURSOR.PNG"}) {
        part.ContentFile(picture, readContent_, LumpKind::ContentPicture);
    }
    part.Marker("G_END");
    return part.Done();
}

OutputPart OutputPlanner::Music(std::vector<music::MidiSequence> sequences) {
    PartBuilder part(pool_);
    part.Marker("DS_START");
    for (size_t sequence = 0; sequence < sequences.size(); ++sequence) {
        // Each MIDI file is made on the pool; sequence n gets the name MusicLumpName(n), counting
        // from zero.
        part.OnThePool(music::MusicLumpName(sequence),
                       [midi = std::move(sequences[sequence])] { return music::MidiFile(midi); });
    }
    part.Marker("DS_END");
    return part.Done();
}

OutputPart OutputPlanner::Maps(maps::ConvertedMaps maps) {
    PartBuilder part(pool_);
    for (size_t map = 0; map < maps.size(); ++map) {
        char name[24];  // room for any size_t, which g++ cannot tell is below 34
        // Map numbers count from one with at least two digits: index 0 gives MAP01 and index 32
        // gives MAP33.
        std::snprintf(name, sizeof name, "MAP%02zu", map + 1);
        part.Bytes(name, std::move(maps[map]));
    }
    for (const char* definitions : {"MAPINFO.TXT", "ANIMDEFS.TXT", "SKYDEFS.TXT"}) {
        // The definition text files follow the last map.
        part.ContentFile(definitions, readContent_);
    }
    return part.Done();
}

std::vector<LumpKind> AssembleIwad(std::vector<OutputPart> parts, common::Log& log, common::OutputSink& sink) {
    common::StandardError standardError;
    // Messages held by each lump's making are printed through this log to standard error, apart
    // from the progress log passed in.
    common::Log errors(standardError);
    wad::IwadBuilder builder(log, sink);
    std::vector<LumpKind> kinds;
    for (OutputPart& part : parts) {
        for (PlannedLump& lump : part) {
            // InTurn waits for the lump's task and passes on its held messages before the bytes
            // are added; a failure thrown here stops before any later lump is added.
            builder.AddLump(lump.name, InTurn(lump.bytes, errors));
            kinds.push_back(lump.kind);
        }
    }
    // Finish adds the two closing lumps; their kinds are appended below so that kinds matches the
    // directory entry for entry.
    builder.Finish();
    kinds.insert(kinds.end(), {LumpKind::Other, LumpKind::Other});  // CHECKSUM and ENDOFWAD
    return kinds;
}

}  // namespace app
