#pragma once

// An independent reader of the PNG files the converter writes: libpng's read
// side decodes the image, and a walk over the raw chunks (CRC checked) gives
// their order and contents.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/bytes.h"

struct PngChunk {
    std::string type;
    Bytes data;
};

struct DecodedPng {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    std::vector<std::array<uint8_t, 3>> palette;
    std::vector<uint8_t> indices;   // one palette index per pixel, rows top to bottom
    std::vector<PngChunk> chunks;   // every chunk, in file order

    std::vector<std::string> ChunkTypes() const;
    // The data of the chunk of this type; nullopt when absent.
    std::optional<Bytes> Chunk(const std::string& type) const;
    uint8_t At(uint32_t x, uint32_t y) const { return indices.at(static_cast<size_t>(y) * width + x); }
};

// Throws std::runtime_error when the file does not decode.
DecodedPng ReadPng(const Bytes& file);
