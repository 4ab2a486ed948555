/*
 * Detects a dump's byte order from its first word, rewrites bytes into cartridge order, and reads
 * the 64-byte header and the identification digest from a normalised image. CartridgeHeader
 * upper-cases its title at construction, so title() and IdentificationDigest both see the
 * upper-cased text. The digest also depends on the image length passed in, not only on header
 * bytes.
 */
#include "rom/cartridge_header.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "common/byteorder.h"

namespace rom {

std::optional<ByteOrder> ByteOrderFromMagic(std::span<const uint8_t> image) {
    if (image.size() < 4) {
        return std::nullopt;
    }
    // The first word is read big-endian, and each case is the cartridge magic as one of the three
    // orders stores it.
    switch (common::ReadBe32(image.data())) {
        case 0x80371240: return ByteOrder::Cartridge;
        case 0x37804012: return ByteOrder::Swapped16;
        case 0x40123780: return ByteOrder::Reversed32;
        default: return std::nullopt;
    }
}

void Normalise(std::span<uint8_t> image, ByteOrder order) {
    switch (order) {
        case ByteOrder::Cartridge:
            break;
        case ByteOrder::Swapped16:
            // The test i + 2 <= size stops before a lone trailing byte, so a 7-byte image swaps
            // three pairs and leaves byte 6 as it is.
            for (size_t i = 0; i + 2 <= image.size(); i += 2) {
                std::swap(image[i], image[i + 1]);
            }
            break;
        case ByteOrder::Reversed32:
            for (size_t i = 0; i + 4 <= image.size(); i += 4) {
                std::reverse(image.begin() + static_cast<std::ptrdiff_t>(i),
                             image.begin() + static_cast<std::ptrdiff_t>(i + 4));
            }
            break;
    }
}

std::vector<uint8_t> NormalisedCopy(std::span<const uint8_t> dump, size_t offset, size_t count, ByteOrder order) {
    // Both ends are clamped: an offset past the end yields an empty copy, and a count running past
    // the end stops at the end.
    const size_t start = std::min(offset, dump.size());
    const std::span<const uint8_t> piece = dump.subspan(start, std::min(count, dump.size() - start));
    std::vector<uint8_t> copy(piece.begin(), piece.end());
    Normalise(copy, order);
    return copy;
}

CartridgeHeader::CartridgeHeader(std::span<const uint8_t> image) {
    std::copy_n(image.begin(), std::min(image.size(), kSize), bytes.begin());
    // Upper-casing stops at the first zero byte or the header's end, and only ASCII a–z change.
    for (size_t i = kTitleOffset; i < kSize && bytes[i] != 0; ++i) {
        uint8_t& c = bytes[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<uint8_t>(c - 'a' + 'A');
        }
    }
}

std::string_view CartridgeHeader::title() const {
    const auto* text = reinterpret_cast<const char*>(bytes.data() + kTitleOffset);
    // strnlen caps the title at the 32 bytes left in the header when no zero byte ends it first.
    return {text, strnlen(text, kSize - kTitleOffset)};
}

std::string_view CartridgeHeader::gameCode() const {
    return {reinterpret_cast<const char*>(bytes.data() + kGameCodeOffset), 4};
}

common::Md5Digest IdentificationDigest(const CartridgeHeader& header, uint32_t imageLength) {
    const uint8_t* h = header.bytes.data();
    common::Md5 md5;
    // The four identification bytes go in exactly as stored.
    md5.Update({h, 4});
    // Each header word is taken as a little-endian number and fed most
    // significant byte first, which reverses its stored bytes.
    for (int offset = 0x04; offset <= 0x14; offset += 4) {
        md5.UpdateInt(common::ReadLe32(h + offset));
    }
    md5.UpdateString(header.title());
    md5.Update({h + 0x3B, 1});
    md5.Update({h + CartridgeHeader::kRegionOffset, 1});
    md5.Update({h + CartridgeHeader::kRevisionOffset, 1});
    // The 16-bit field at 0x3C is also read little-endian and fed like the words.
    md5.UpdateInt(common::ReadLe16(h + 0x3C));
    md5.UpdateInt(imageLength);
    return md5.Finish();
}

}  // namespace rom
