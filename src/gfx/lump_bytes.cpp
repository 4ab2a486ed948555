/*
 * LumpBytes owns one lump's decoded bytes together with its index and name. At slices a range only
 * after Holds accepts it through common::WithinBounds, and otherwise fails with the lump's name.
 * Spans from At borrow bytes_, so they must not outlive the object. The free helpers allocate
 * zeroed pixel buffers and swap unit halves.
 */
#include "gfx/lump_bytes.h"

#include <algorithm>
#include <climits>

#include "common/bounds.h"
#include "common/error.h"

namespace gfx {

LumpBytes::LumpBytes(const rom::EmbeddedIwad& iwad, int index)
    : index_(index), name_(iwad.entry(index).name), bytes_(iwad.ReadLump(iwad.entry(index).rawName())) {}

// The decoder is passed by reference into ReadLump, which may change its state.
LumpBytes::LumpBytes(const rom::EmbeddedIwad& iwad, int index, codec::HuffmanDecoder& huffman)
    : index_(index), name_(iwad.entry(index).name), bytes_(iwad.ReadLump(iwad.entry(index).rawName(), huffman)) {}

bool LumpBytes::Holds(int64_t offset, int64_t count) const {
    return common::WithinBounds(offset, count, static_cast<int64_t>(bytes_.size()));
}

std::span<const uint8_t> LumpBytes::At(const char* operation, const char* what, int64_t offset, int64_t count) const {
    if (!Holds(offset, count)) {
        FailOutsideLump(operation, what, name_);
    }
    // This line runs only when Holds accepted the range, because FailOutsideLump does not return.
    return std::span(bytes_).subspan(static_cast<size_t>(offset), static_cast<size_t>(count));
}

void FailOutsideLump(const char* operation, const char* what, const rom::LumpName& name) {
    common::Fail("%s: %s of %s outside the lump", operation, what, name.c_str());
}

std::vector<uint8_t> AllocPixels(int64_t count) {
    if (count > INT32_MAX) {
        common::Fail("%s", common::kOutOfMemory);
    }
    // Count-sized vector construction value-initialises the bytes, so the buffer starts at zero.
    return std::vector<uint8_t>(static_cast<size_t>(count));
}

void ExchangeUnitHalves(std::span<uint8_t> pixels, size_t offset) {
    const auto unit = pixels.subspan(offset, 8);
    // For example, ABCDEFGH becomes EFGHABCD.
    std::swap_ranges(unit.begin(), unit.begin() + 4, unit.begin() + 4);
}

}  // namespace gfx
