#pragma once

// The sound stage's own copy of the cartridge image. The bank's and the
// sequence block's big-endian fields are converted to host order where they
// lie, once each, and read back from there: records that share bytes (as the
// bank's loops and books can) then read what that conversion left, and the
// cartridge itself stays untouched. Callers check the offsets first.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/bounds.h"
#include "common/large_buffer.h"

namespace sound {

class SoundImage {
public:
    explicit SoundImage(std::span<const uint8_t> cartridge) : bytes_(common::LargeBuffer(cartridge.size())) {
        bytes_.insert(bytes_.end(), cartridge.begin(), cartridge.end());
    }

    std::span<const uint8_t> bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }
    // Whether `count` bytes from `offset` lie inside the image.
    bool Contains(int64_t offset, int64_t count) const {
        return common::WithinBounds(offset, count, static_cast<int64_t>(bytes_.size()));
    }

    // Converts the big-endian field at `offset` to host order where it lies.
    void ToHost16(int64_t offset);
    void ToHost32(int64_t offset);
    // A field already in host order.
    uint16_t Host16(int64_t offset) const { return Read<uint16_t>(offset); }
    uint32_t Host32(int64_t offset) const { return Read<uint32_t>(offset); }
    const uint8_t* At(int64_t offset) const { return bytes_.data() + offset; }

    // Writes `value` in host order at `offset`.
    void PutHost32(int64_t offset, uint32_t value) { std::memcpy(bytes_.data() + offset, &value, sizeof value); }

private:
    template <typename T>
    T Read(int64_t offset) const {
        T value;
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }

    std::vector<uint8_t> bytes_;
};

// The sound bank and the sequence block are not listed anywhere: each is
// found by its 4-character tag. The image is scanned in 4-byte steps from
// its last 4 bytes down to offset 4; the first hit from the end is the
// candidate, offset 0 when none hits. The candidate is accepted only when it
// holds the tag followed by a zero byte (the tag as a terminated string); a
// hit that fails is not skipped. Returns the accepted offset, or nothing.
std::optional<int64_t> FindTaggedBlock(const SoundImage& image, std::string_view tag);

}  // namespace sound
