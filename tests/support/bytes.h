#pragma once

// Small helpers for building and reading byte strings in tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void PutBe16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
inline void PutBe32(Bytes& out, uint32_t v) {
    PutBe16(out, v >> 16);
    PutBe16(out, v);
}
inline void PutLe16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutLe32(Bytes& out, uint32_t v) {
    PutLe16(out, v);
    PutLe16(out, v >> 16);
}
// Byte by byte: GCC 12 for s390x takes a range insert into a vector of four
// bytes for an overflow (-Wstringop-overflow), wrongly.
inline void PutText(Bytes& out, std::string_view text) {
    for (const char c : text) {
        out.push_back(static_cast<uint8_t>(c));
    }
}
// The text zero-filled (or cut) to exactly `width` bytes.
inline void PutName(Bytes& out, std::string_view text, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }
}

inline uint32_t GetLe32(const Bytes& in, size_t at) {
    return uint32_t{in.at(at)} | uint32_t{in.at(at + 1)} << 8 | uint32_t{in.at(at + 2)} << 16 |
           uint32_t{in.at(at + 3)} << 24;
}
inline uint16_t GetLe16(const Bytes& in, size_t at) {
    return static_cast<uint16_t>(in.at(at) | in.at(at + 1) << 8);
}
inline uint32_t GetBe32(const Bytes& in, size_t at) {
    return uint32_t{in.at(at)} << 24 | uint32_t{in.at(at + 1)} << 16 | uint32_t{in.at(at + 2)} << 8 |
           uint32_t{in.at(at + 3)};
}
inline uint16_t GetBe16(const Bytes& in, size_t at) {
    return static_cast<uint16_t>(in.at(at) << 8 | in.at(at + 1));
}

// "0a ff 10" style hexadecimal, spaces ignored.
Bytes FromHex(std::string_view hex);
std::string ToHex(const Bytes& bytes);
