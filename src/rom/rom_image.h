#pragma once

// The cartridge image, read whole and brought into the cartridge's own
// big-endian byte order, and a copy of its 64-byte header.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/memory.h"

struct RomImage {
    MemBlock data;

    int32_t length() const { return data.size(); }
    std::span<uint8_t> bytes() { return data.span(); }
    // Whether `count` bytes from `offset` lie inside the image.
    bool Contains(int64_t offset, int64_t count) const {
        return offset >= 0 && count >= 0 && offset <= length() && count <= length() - offset;
    }
};

// Bytes 0 to 63 of the normalised image, with the title upper-cased.
//   0x00  4 bytes   identification bytes
//   0x04  5 words   fed to the identification digest
//   0x20  text      title, up to its first zero byte
//   0x3B  1 byte, 0x3C 2 bytes   fed to the identification digest
//   0x3E  region code 'E', 'J' or 'P'
//   0x3F  revision 0 or 1
struct RomHeader {
    static constexpr int kSize = 64;
    static constexpr int kTitleOffset = 0x20;
    static constexpr int kRegionOffset = 0x3E;
    static constexpr int kRevisionOffset = 0x3F;

    std::array<uint8_t, kSize> bytes{};

    uint8_t region() const { return bytes[kRegionOffset]; }
    uint8_t revision() const { return bytes[kRevisionOffset]; }
};

extern RomImage romImage;
extern RomHeader romHeader;

// Reads the ROM named in romPaths, normalises its byte order, copies the
// header, verifies the identification digest and locates the embedded IWAD.
void Rom_Open();
// The same for an image already in memory, read from a file with this path.
void Rom_Load(MemBlock image, std::string_view path);
void Rom_Close();
