#include "sound/block_scan.h"

#include <algorithm>
#include <string>

#include "rom/rom_image.h"

namespace {

bool HoldsAt(int64_t offset, std::string_view text) {
    if (!romImage.Contains(offset, static_cast<int64_t>(text.size()))) {
        return false;
    }
    const auto bytes = romImage.bytes().subspan(static_cast<size_t>(offset), text.size());
    return std::equal(text.begin(), text.end(), bytes.begin(),
                      [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

}  // namespace

std::optional<int64_t> Sound_FindTaggedBlock(std::string_view tag) {
    int64_t candidate = 0;
    for (int64_t offset = int64_t{romImage.length()} - 4; offset >= 4; offset -= 4) {
        if (HoldsAt(offset, tag)) {
            candidate = offset;
            break;
        }
    }
    const std::string terminated = std::string(tag) + '\0';
    if (!HoldsAt(candidate, terminated)) {
        return std::nullopt;
    }
    return candidate;
}
