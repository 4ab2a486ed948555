#pragma once

// Lump access for the graphics stages: each lump is read once into
// loadedLumps at its directory index, every field taken from it is checked to
// lie inside it first, and each encoded image is added to the output under
// its lump's name.

#include <cstdint>
#include <span>

#include "common/memory.h"
#include "rom/iwad.h"

// Reads lump `lumpIndex` by its directory name (compression flag included),
// decompressed with the adaptive-Huffman scheme when `huffman` is set and the
// LZ scheme otherwise, into loadedLumps, and returns its bytes.
std::span<const uint8_t> Gfx_LoadLump(int lumpIndex, bool huffman);

// Releases the bytes read for `lumpIndex` once its record is built: the
// records hold all that the output needs.
void Gfx_ReleaseLump(int lumpIndex);

// Whether the `count` bytes at `offset` lie inside the lump read for
// `lumpIndex`.
bool Gfx_LumpHolds(int lumpIndex, int64_t offset, int64_t count);

// The `count` bytes at `offset` of the lump read for `lumpIndex`. When they
// do not all lie inside it: fatal "<operation>: <what> of <name> outside the
// lump".
std::span<const uint8_t> Gfx_LumpBytes(const char* operation, const char* what, int lumpIndex, int64_t offset,
                                       int64_t count);
// The fatal error of Gfx_LumpBytes.
[[noreturn]] void Gfx_LumpBytesOutside(const char* operation, const char* what, int lumpIndex);

// A zeroed pixel buffer of `count` bytes; a count beyond what one block can
// hold is "Mem_Alloc: Out of memory".
MemBlock Gfx_AllocPixels(int64_t count);

// `value` raised to a multiple of `multiple` (a multiple stays as it is).
constexpr int64_t Gfx_RoundUp(int64_t value, int64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Exchanges the two 4-byte halves of the 8-byte unit at `offset`: the
// console's layout stores some rows of its images that way.
void Gfx_ExchangeUnitHalves(std::span<uint8_t> pixels, size_t offset);

// The lump's directory name without its compression flag.
LumpName Gfx_LumpName(int lumpIndex);

// Adds an encoded image to the output IWAD under the name of the lump it was
// made from (the compression flag cleared).
void Gfx_AddImageLump(int lumpIndex, MemBlock png);
