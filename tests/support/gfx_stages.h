#pragma once

// Runs the graphics stages inside the test process and collects the image
// lumps they add, for checking with the independent PNG reader.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/in_process.h"
#include "support/gfx_builder.h"
#include "support/png_reader.h"

struct ImageLump {
    std::string name;
    Bytes data;
};

// Loads the image, runs the sprite, graphics and texture stages, then makes
// their lumps as the output assembly orders them: normal sprites, sprite
// palettes, textures, graphics, HUD sprites. The stages' progress messages
// go to `messages` when given.
std::vector<ImageLump> ConvertImages(const Bytes& image, std::string* messages = nullptr);
std::vector<ImageLump> ConvertImages(LoadedGame& game, std::string* messages = nullptr);

// The data of the lump of this name; fails the test when there is none.
Bytes LumpData(const std::vector<ImageLump>& lumps, const std::string& name);
std::vector<std::string> LumpNames(const std::vector<ImageLump>& lumps);

// Whether the decoded image holds exactly this picture's indices.
testing::AssertionResult SamePicture(const DecodedPng& png, const fixture::Picture& picture);
// Whether the decoded palette begins with these colours and holds `entries`
// entries in all.
testing::AssertionResult PaletteStartsWith(const DecodedPng& png, const std::vector<fixture::Rgb>& colours,
                                           size_t entries);
