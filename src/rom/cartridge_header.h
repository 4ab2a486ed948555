#pragma once

// A dump's byte order and its cartridge header: how the bytes of a dump are
// brought into the cartridge's own big-endian order, and the 64 bytes at its
// start that name and identify it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/md5.h"

namespace rom {

// How a dump stores the cartridge's bytes. Every cartridge begins with the
// bytes 80 37 12 40; how a dump stores them tells how it was made.
enum class ByteOrder {
    Cartridge,   // as the cartridge holds them
    Swapped16,   // the two bytes of every 16-bit unit exchanged
    Reversed32,  // the four bytes of every 32-bit unit reversed
};

// The order the first four bytes show, if they are the cartridge's magic in
// one of the three orders.
std::optional<ByteOrder> ByteOrderFromMagic(std::span<const uint8_t> image);

// Brings a dump's bytes into cartridge order; bytes after the last whole
// unit stay as they are.
void Normalise(std::span<uint8_t> image, ByteOrder order);

// A copy of the dump's bytes from `offset` (a multiple of 4, so that the
// units line up), `count` of them or as many as there are, in cartridge
// order. The dump itself stays as it is.
std::vector<uint8_t> NormalisedCopy(std::span<const uint8_t> dump, size_t offset, size_t count, ByteOrder order);

// Bytes 0 to 63 of the normalised image, with the title upper-cased:
//   0x00  4 bytes   identification bytes
//   0x04  5 words   fed to the identification digest
//   0x20  text      title, up to its first zero byte (or the header's end)
//   0x3B  4 bytes   game code: a category letter ('N' for a cartridge), a
//                   two-letter unique code and a destination, which is the
//                   region code below; fed to the identification
//                   digest
//   0x3E  region code 'E', 'J' or 'P'
//   0x3F  revision 0 or 1
struct CartridgeHeader {
    static constexpr size_t kSize = 64;
    static constexpr size_t kTitleOffset = 0x20;
    static constexpr size_t kGameCodeOffset = 0x3B;
    static constexpr size_t kRegionOffset = 0x3E;
    static constexpr size_t kRevisionOffset = 0x3F;

    // A short image yields a header padded with zeros; it cannot pass the
    // identification, which is where it is refused.
    explicit CartridgeHeader(std::span<const uint8_t> image);

    std::array<uint8_t, kSize> bytes{};

    uint8_t region() const { return bytes[kRegionOffset]; }
    uint8_t revision() const { return bytes[kRevisionOffset]; }
    std::string_view title() const;
    // The four characters of the game code, such as "NMKE".
    std::string_view gameCode() const;
};

// The MD5 digest of the identification message: the header's fields and the
// image length, in the order the accepted digests were made.
common::Md5Digest IdentificationDigest(const CartridgeHeader& header, uint32_t imageLength);

}  // namespace rom
