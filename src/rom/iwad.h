#pragma once

// The IWAD embedded in the cartridge image, at an offset chosen by region and
// revision. Its header and directory are little-endian:
//
//   IWAD header: "IWAD", signed 32-bit lump count, signed 32-bit directory offset
//   directory entry (16 bytes): signed 32-bit position (from the IWAD's first
//     byte), signed 32-bit plain size, 8-byte name zero-filled after a shorter
//     name. Bit 7 of the first name byte marks a compressed lump, whose stored
//     stream (of unrecorded length) decodes to `size` bytes.

#include <array>
#include <cstdint>
#include <string_view>

#include "common/memory.h"

struct LumpEntry {
    int32_t position = 0;
    int32_t size = 0;
    std::array<char, 8> name{};

    bool compressed() const { return (static_cast<uint8_t>(name[0]) & 0x80) != 0; }
    // The name as text of at most 8 characters, compression flag included.
    std::string_view rawName() const;
};

// Returns the name without its compression flag, as text of at most 8 characters.
struct LumpName {
    std::array<char, 9> text{};
    explicit LumpName(const std::array<char, 8>& field);
    std::string_view view() const { return text.data(); }
    const char* c_str() const { return text.data(); }
};

constexpr int kMaxLumps = 4096;

struct IwadDirectory {
    int64_t offset = 0;  // the IWAD's first byte within the ROM image
    std::array<char, 4> identification{};
    int32_t numLumps = 0;
    int32_t directoryOffset = 0;
    std::array<LumpEntry, kMaxLumps> entries{};
};

extern IwadDirectory iwadDirectory;

// The lump data each conversion stage read, by embedded directory index.
extern std::array<MemBlock, kMaxLumps> loadedLumps;

struct IwadLocation {
    uint32_t offset;
    uint32_t key;  // region code in the low byte, revision in the next
};

IwadLocation Rom_GetIwad();
void Wad_FindIwadLocation();

// The index of the lump with this name (first 8 characters, a to z taken as
// upper case), the highest index among equal names; -1 when there is none.
int Wad_FindLumpNum(std::string_view name);
// As Wad_FindLumpNum; a missing lump is fatal.
int Wad_GetLumpNum(std::string_view name);
// A new buffer with the lump's plain bytes, decompressed with the
// adaptive-Huffman scheme when `huffman` is set, the LZ scheme otherwise.
MemBlock Wad_GetLump(std::string_view name, bool huffman);

// Forgets the embedded directory and every lump read from it.
void Wad_ResetIwad();
