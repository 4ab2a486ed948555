#include "sound/block_scan.h"

#include <cstring>

#include "rom/rom_image.h"

namespace {

bool HoldsAt(int64_t offset, std::string_view text) {
    return romImage.Contains(offset, static_cast<int64_t>(text.size())) &&
           std::memcmp(romImage.bytes().data() + offset, text.data(), text.size()) == 0;
}

}  // namespace

std::optional<int64_t> Sound_FindTaggedBlock(std::string_view tag) {
    // The scan tests whole 4-byte words from the end of the image down to
    // offset 4; the tag is compared as one word.
    uint32_t wanted = 0;
    std::memcpy(&wanted, tag.data(), sizeof wanted);
    const uint8_t* image = romImage.bytes().data();
    int64_t candidate = 0;
    for (int64_t offset = int64_t{romImage.length()} - 4; offset >= 4; offset -= 4) {
        uint32_t word;
        std::memcpy(&word, image + offset, sizeof word);
        if (word == wanted) {
            candidate = offset;
            break;
        }
    }
    // The block starts with the tag as a terminated string.
    if (!HoldsAt(candidate, tag) || !HoldsAt(candidate + static_cast<int64_t>(tag.size()), std::string_view("", 1))) {
        return std::nullopt;
    }
    return candidate;
}
