#pragma once

// MD5 message digest (RFC 1321). It identifies cartridge images by a digest
// over chosen header fields and makes the CHECKSUM lump of the output IWAD.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace common {

// The 16 digest bytes in the order MD5 outputs them (as in its usual
// hexadecimal form).
using Md5Digest = std::array<uint8_t, 16>;

class Md5 {
public:
    Md5();

    void Update(std::span<const uint8_t> bytes);
    // Feeds the value's four bytes, most significant first.
    void UpdateInt(uint32_t value);
    // Feeds the text's characters followed by one zero byte.
    void UpdateString(std::string_view text);
    // Completes the message and returns its digest; the object is spent.
    Md5Digest Finish();

private:
    void Absorb(std::span<const uint8_t> bytes);

    uint32_t state_[4];
    uint64_t length_ = 0;  // bytes fed so far
    uint8_t buffer_[64] = {};
};

// Lower-case hexadecimal, 32 characters.
std::string ToHex(const Md5Digest& digest);

}  // namespace common
