#pragma once

// The output IWAD, built in memory one lump at a time and written in one pass.
//
// File layout (little-endian):
//   0   "IWAD"
//   4   signed 32-bit lump count
//   8   signed 32-bit directory offset: 12 + the sum of the lumps' raised sizes
//   12  the data of every lump of size > 0, in lump order, each raised to a
//       multiple of 4 with zero bytes
//   then the directory: per lump its position (for a size-0 lump, where the
//   next lump's data starts), its own size and its 8-byte name, zero-filled
//   after a shorter name, bit 7 of the first byte clear.
//
// Every lump added also feeds the CHECKSUM digest with its name and a zero
// byte, its index and its size (both 32-bit, most significant byte first).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/memory.h"
#include "rom/iwad.h"
#include "rom/md5.h"

struct OutputWad {
    std::array<char, 4> identification{};
    int32_t lumpCount = 0;
    int32_t position = 0;
    std::array<LumpEntry, kMaxLumps> directory{};
    // Each lump's own bytes (its size's worth; the padding is written with it).
    std::array<MemBlock, kMaxLumps> data;
};

extern OutputWad outputWad;
extern Md5Context checksumContext;

void Wad_InitOutput();
// Appends a lump; `data` is read only when size > 0, and the output keeps its
// own copy. At most 8 characters of the name are used.
void Wad_AddLump(std::string_view name, int32_t size, const uint8_t* data);
// Appends a lump of the block's size whose bytes the output takes over: the
// encoded images, music and maps, most of the file, are not copied again.
void Wad_AddLumpBlock(std::string_view name, MemBlock block);
void Wad_ChecksumLump(std::string_view name, int32_t index, int32_t size);
void Wad_WriteFile(const std::string& path);
