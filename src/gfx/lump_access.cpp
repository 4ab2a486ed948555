/*
 * Gives the graphics stages bounds-checked access to lumps kept in the shared loadedLumps table,
 * one slot per directory index. Gfx_LoadLump fills a slot and Gfx_ReleaseLump empties it, so a
 * slot is readable only between those two calls. Gfx_LumpBytes asks Gfx_LumpHolds before slicing a
 * range and otherwise stops through Gfx_LumpBytesOutside. Names come from iwadDirectory.
 */
#include "gfx/lump_access.h"

#include <algorithm>
#include <cstdint>

#include "common/log.h"
#include "rom/iwad.h"
#include "wad/output_wad.h"

std::span<const uint8_t> Gfx_LoadLump(int lumpIndex, bool huffman) {
    loadedLumps[lumpIndex] = Wad_GetLump(iwadDirectory.entries[lumpIndex].rawName(), huffman);
    return loadedLumps[lumpIndex].span();
}

void Gfx_ReleaseLump(int lumpIndex) {
    loadedLumps[lumpIndex] = MemBlock{};
}

bool Gfx_LumpHolds(int lumpIndex, int64_t offset, int64_t count) {
    const auto size = static_cast<int64_t>(loadedLumps[lumpIndex].size());
    // Comparing count with size - offset rather than offset + count cannot overflow. With a size
    // of 100, offset 96 and count 4 hold, count 5 does not, and count 0 at offset 100 yields an
    // empty span.
    return offset >= 0 && count >= 0 && offset <= size && count <= size - offset;
}

std::span<const uint8_t> Gfx_LumpBytes(const char* operation, const char* what, int lumpIndex, int64_t offset,
                                       int64_t count) {
    if (!Gfx_LumpHolds(lumpIndex, offset, count)) {
        Gfx_LumpBytesOutside(operation, what, lumpIndex);
    }
    // This line is reached only after the check passed, since the error call does not return, so
    // both values are non-negative and the size_t casts keep them exact.
    return loadedLumps[lumpIndex].span().subspan(static_cast<size_t>(offset), static_cast<size_t>(count));
}

void Gfx_LumpBytesOutside(const char* operation, const char* what, int lumpIndex) {
    Sys_Error("%s: %s of %s outside the lump", operation, what, Gfx_LumpName(lumpIndex).c_str());
}

void Gfx_ExchangeUnitHalves(std::span<uint8_t> pixels, size_t offset) {
    const auto unit = pixels.subspan(offset, 8);
    // Bytes 0-3 trade places with bytes 4-7, so ABCDEFGH becomes EFGHABCD.
    std::swap_ranges(unit.begin(), unit.begin() + 4, unit.begin() + 4);
}

MemBlock Gfx_AllocPixels(int64_t count) {
    // Stopping here keeps the int32_t narrowing below from truncating the count.
    if (count > INT32_MAX) {
        Sys_Error("Mem_Alloc: Out of memory");
    }
    return Mem_Alloc(static_cast<int32_t>(count));
}

LumpName Gfx_LumpName(int lumpIndex) {
    return LumpName(iwadDirectory.entries[lumpIndex].name);
}

void Gfx_AddImageLump(int lumpIndex, MemBlock png) {
    Wad_AddLumpBlock(iwadDirectory.entries[lumpIndex].rawName(), std::move(png));
}
