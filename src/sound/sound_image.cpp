/*
 * Implements SoundImage's in-place byte-order conversion and the backwards tag scan that locates
 * tagged blocks in the image.
 */
#include "sound/sound_image.h"

#include "common/byteorder.h"

namespace sound {

void SoundImage::ToHost16(int64_t offset) {
    const uint16_t value = common::ReadBe16(bytes_.data() + offset);
    // The value is written back into the same bytes it was read from, now in host order.
    std::memcpy(bytes_.data() + offset, &value, sizeof value);
}

void SoundImage::ToHost32(int64_t offset) {
    PutHost32(offset, common::ReadBe32(bytes_.data() + offset));
}

namespace {

bool HoldsAt(const SoundImage& image, int64_t offset, std::string_view text) {
    return image.Contains(offset, static_cast<int64_t>(text.size())) &&
           std::memcmp(image.At(offset), text.data(), text.size()) == 0;
}

}  // namespace

std::optional<int64_t> FindTaggedBlock(const SoundImage& image, std::string_view tag) {
    // The tag is compared as one word.
    uint32_t wanted = 0;
    std::memcpy(&wanted, tag.data(), sizeof wanted);
    int64_t candidate = 0;
    // The steps are aligned to the image's end, not to offset 0. For example, a 10-byte image is
    // checked only at offset 6, then stops at 2.
    for (int64_t offset = static_cast<int64_t>(image.size()) - 4; offset >= 4; offset -= 4) {
        uint32_t word;
        std::memcpy(&word, image.At(offset), sizeof word);
        if (word == wanted) {
            candidate = offset;
            break;
        }
    }
    // This test also covers offset 0, the candidate when no word matched, and it rejects a hit not
    // followed by a zero byte.
    if (!HoldsAt(image, candidate, tag) || !HoldsAt(image, candidate + static_cast<int64_t>(tag.size()),
                                                     std::string_view("", 1))) {
        return std::nullopt;
    }
    return candidate;
}

}  // namespace sound
