#pragma once

// A lump read for one of the graphics stages. Every field taken from it is
// checked to lie inside it first.

#include <cstdint>
#include <span>
#include <vector>

#include "codec/huffman.h"
#include "rom/iwad.h"

namespace gfx {

class LumpBytes {
public:
    // Reads lump `index` by its directory name (compression flag included),
    // decoded with the LZ scheme or, given a decoder, the adaptive-Huffman
    // scheme.
    LumpBytes(const rom::EmbeddedIwad& iwad, int index);
    LumpBytes(const rom::EmbeddedIwad& iwad, int index, codec::HuffmanDecoder& huffman);

    int index() const { return index_; }
    const rom::LumpName& name() const { return name_; }

    // Whether the `count` bytes at `offset` lie inside the lump.
    bool Holds(int64_t offset, int64_t count) const;
    // The `count` bytes at `offset`; when they do not all lie inside the
    // lump, fails with "<operation>: <what> of <name> outside the lump". The
    // span lives as long as this object.
    std::span<const uint8_t> At(const char* operation, const char* what, int64_t offset, int64_t count) const;

private:
    int index_;
    rom::LumpName name_;
    std::vector<uint8_t> bytes_;
};

// The error of LumpBytes::At.
[[noreturn]] void FailOutsideLump(const char* operation, const char* what, const rom::LumpName& name);

// A zeroed pixel buffer of `count` bytes; a count beyond 2 GiB fails with
// "Mem_Alloc: Out of memory".
std::vector<uint8_t> AllocPixels(int64_t count);

// `value` raised to a multiple of `multiple` (a multiple stays as it is).
constexpr int64_t RoundUp(int64_t value, int64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Exchanges the two 4-byte halves of the 8-byte unit at `offset`: the
// console's layout stores some rows of its images that way.
void ExchangeUnitHalves(std::span<uint8_t> pixels, size_t offset);

}  // namespace gfx
