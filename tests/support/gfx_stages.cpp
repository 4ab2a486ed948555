/*
 * Runs the sprite, graphics and texture conversions on a loaded game, then has the output planner
 * turn their records into the lump bytes the output would hold, and offers lookups and picture and
 * palette checks on the result. The byte-image overload only loads a LoadedGame and delegates.
 * Planning runs on a one-worker pool, and its parts are collected as sprites, textures and
 * graphics, so the returned lumps keep that order. The checks report the first mismatch they find
 * as a gtest assertion failure.
 */
#include <cstdint>
#include <utility>

#include "support/gfx_stages.h"

#include "app/assemble.h"
#include "codec/huffman.h"
#include "common/worker_pool.h"
#include "gfx/graphics.h"
#include "gfx/sprites.h"
#include "gfx/textures.h"
#include "support/in_process.h"

std::vector<ImageLump> ConvertImages(const Bytes& image, std::string* messages) {
    LoadedGame game(image);
    return ConvertImages(game, messages);
}

// The output's own planning of the sprite, texture and graphic parts, on
// one thread, with its markers and Content files (read as empty) left out.
std::vector<ImageLump> ConvertImages(LoadedGame& game, std::string* messages) {
    const rom::EmbeddedIwad& iwad = game.iwad();
    gfx::SpriteSet sprites = gfx::ConvertSprites(iwad, game.cartridge().revision(), game.log());
    std::vector<gfx::GraphicRecord> graphics = gfx::ConvertGraphics(iwad, game.cartridge().revision(), game.log());
    codec::HuffmanDecoder huffman;
    // The texture conversion takes a Huffman decoder because texture lumps are stored in the
    // adaptive-Huffman format.
    std::vector<gfx::TextureRecord> textures = gfx::ConvertTextures(iwad, huffman, game.log());
    // Taken once all three conversions have run, so the text holds everything they logged.
    if (messages != nullptr) {
        *messages = game.messages();
    }

    common::WorkerPool pool(1);
    const app::ContentReader noContent = [](const std::string&) { return std::vector<uint8_t>(); };
    // The grab table is read from sprites.normal here, before that vector is moved into
    // planner.Sprites below; swapping the order would build it from a moved-from vector.
    app::OutputPlanner planner(pool, game.sharedIwad(), gfx::OutputImages(game.sharedIwad(), gfx::GrabTable(sprites.normal)),
                               noContent);
    std::vector<app::OutputPart> parts;
    parts.push_back(planner.Sprites(std::move(sprites.normal), sprites.palettes));
    parts.push_back(planner.Textures(std::move(textures)));
    parts.push_back(planner.Graphics(std::move(graphics), std::move(sprites.hud)));
    common::CollectingLog libpngWords;
    std::vector<ImageLump> lumps;
    for (app::OutputPart& part : parts) {
        for (app::PlannedLump& lump : part) {
            // Each lump's bytes are produced here in turn; libpng's messages go to a separate log
            // that is then dropped.
            Bytes bytes = app::InTurn(lump.bytes, libpngWords.log());
            // Lumps with no bytes, such as markers and Content files read as empty through
            // noContent, are left out.
            if (!bytes.empty()) {
                std::string name = lump.name.substr(0, 8);
                // Clears the top bit of the first character only, e.g. a first byte of 0xC1
                // becomes 'A'.
                name[0] = static_cast<char>(name[0] & 0x7F);  // the compression flag
                lumps.push_back({name, std::move(bytes)});
            }
        }
    }
    return lumps;
}

// Returns the first lump with the name; a missing name records a non-fatal gtest failure and
// yields empty bytes, so the test goes on.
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

// The size is compared first, so every At call in the loop stays inside both pictures; pixels are
// then checked in row order.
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

// The entry count is checked against `entries`, while only the first colours.size() entries are
// compared.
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
