#pragma once

// The 33 maps of the embedded IWAD, each itself a small WAD, with every
// texture reference rewritten from a number counted from "T_START" to a
// 16-bit hash of the texture lump's name.

#include <array>
#include <cstdint>
#include <string_view>

#include "common/memory.h"

constexpr int kMapCount = 33;

struct ConvertedMap {
    MemBlock bytes;
    int32_t size = 0;
};

// Element 0 holds MAP01.
extern std::array<ConvertedMap, kMapCount> convertedMaps;

void Map_ConvertMaps();
void Map_ConvertMap(int index);
uint16_t Map_HashTextureName(std::string_view name);
void Map_Reset();
