#pragma once

// Map lumps for tests: a small WAD whose directory entry 3 holds 12-byte
// records with three signed texture numbers (offsets 4, 6, 8) and entry 8
// 24-byte records with two unsigned texture numbers (offsets 4, 6).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/bytes.h"

struct MapContents {
    std::vector<std::array<int16_t, 3>> sides;     // entry 3
    std::vector<std::array<uint16_t, 2>> sectors;  // entry 8
    int lumpCount = 10;
    size_t trailingBytes = 0;  // lump bytes after the map's directory
    int32_t sideBytesExtra = 0;   // added to entry 3's size
    int32_t sectorBytesExtra = 0; // added to entry 8's size
    Bytes otherRecords;  // the map's other lumps, stored before the side records
};

struct BuiltMap {
    Bytes lump;
    size_t sideRecordsAt = 0;
    size_t sectorRecordsAt = 0;
    size_t directoryAt = 0;
};

BuiltMap BuildMap(const MapContents& contents);

// What the converter must make of a built map: the map proper with every
// texture number t replaced by hashOfTexture(t), zeros after it.
Bytes ExpectedConvertedMap(const BuiltMap& map, const MapContents& contents,
                           const std::function<uint16_t(int)>& hashOfTexture);

// The hash of a texture name as the engine computes it: 32-bit
// h = h ^ ((h << 5) + (h >> 2) + c) over the upper-cased bytes taken as
// signed chars, starting from 1315423911, low 16 bits kept. For tests whose
// names are too many to write their hashes out; checked against literal
// hashes of the format.
uint16_t ReferenceTextureHash(const std::string& name);
