#include "rom/iwad.h"

#include <utility>

#include <algorithm>
#include <cstring>
#include <span>

#include "codec/lzss.h"
#include "common/byteorder.h"
#include "common/error.h"

namespace rom {

namespace {

constexpr int kIwadHeaderSize = 12;
constexpr int kEntrySize = 16;
constexpr uint8_t kCompressedFlag = 0x80;

uint64_t KeyOf(const std::array<char, 8>& field) {
    uint64_t key = 0;
    for (size_t i = 0; i < field.size() && field[i] != '\0'; ++i) {
        key |= uint64_t{static_cast<uint8_t>(field[i])} << (8 * i);
    }
    return key;
}

std::array<char, 8> MakeQuery(std::string_view name) {
    std::array<char, 8> query{};
    for (size_t i = 0; i < query.size() && i < name.size() && name[i] != '\0'; ++i) {
        const char c = name[i];
        query[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return query;
}

}  // namespace

std::string_view LumpEntry::rawName() const {
    return {name.data(), strnlen(name.data(), name.size())};
}

LumpName::LumpName(const std::array<char, 8>& field) {
    std::copy(field.begin(), field.end(), text.begin());
    text[0] = static_cast<char>(text[0] & 0x7F);
}

EmbeddedIwad::EmbeddedIwad(std::shared_ptr<const Cartridge> shared)
    : cartridge_(std::move(shared)), offset_(cartridge_->revision().iwadOffset) {
    const Cartridge& cartridge = *cartridge_;
    if (!cartridge.Contains(static_cast<int64_t>(offset_), kIwadHeaderSize) ||
        std::memcmp(cartridge.bytes().data() + offset_, kIwadMagic.data(), kIwadMagic.size()) != 0) {
        common::Fail("Rom_GetIwad: IWAD header not found..");
    }
    const uint8_t* header = cartridge.bytes().data() + offset_;
    const auto numLumps = static_cast<int32_t>(common::ReadLe32(header + 4));
    const auto directoryOffset = static_cast<int32_t>(common::ReadLe32(header + 8));
    if (numLumps < 0 || numLumps > kMaxLumps) {
        common::Fail("Wad_FindIwadLocation: Bad lump count %i", numLumps);
    }
    const int64_t directoryStart = static_cast<int64_t>(offset_) + directoryOffset;
    if (!cartridge.Contains(directoryStart, int64_t{numLumps} * kEntrySize)) {
        common::Fail("Wad_FindIwadLocation: Directory lies outside the ROM image");
    }
    entries_.resize(static_cast<size_t>(numLumps));
    const uint8_t* field = cartridge.bytes().data() + directoryStart;
    for (LumpEntry& lump : entries_) {
        lump.position = static_cast<int32_t>(common::ReadLe32(field));
        lump.size = static_cast<int32_t>(common::ReadLe32(field + 4));
        std::memcpy(lump.name.data(), field + 8, 8);
        field += kEntrySize;
    }
    for (int i = 0; i < numLumps; ++i) {
        lumpsByName_[KeyOf(entries_[static_cast<size_t>(i)].name)] = i;
    }
}

const LumpEntry& EmbeddedIwad::entry(int index) const {
    static constexpr LumpEntry kEmptyEntry{};
    return index < numLumps() ? entries_[static_cast<size_t>(index)] : kEmptyEntry;
}

int EmbeddedIwad::IndexedLump(NameKey key) const {
    const auto found = lumpsByName_.find(key);
    return found == lumpsByName_.end() ? -1 : found->second;
}

// A query matches an entry when the two names agree up to their first zero
// byte, the query taking the entry's compression flag: a plain query finds
// plain entries under its own key and compressed ones under its key with the
// flag set; a query that carries the flag finds only compressed entries.
int EmbeddedIwad::FindLump(std::string_view name) const {
    const NameKey query = KeyOf(MakeQuery(name));
    return std::max(IndexedLump(query), IndexedLump(query | kCompressedFlag));
}

int EmbeddedIwad::GetLump(std::string_view name) const {
    const int index = FindLump(name);
    if (index < 0) {
        common::Fail("Wad_GetLumpNum: %.*s not found!", static_cast<int>(name.size()), name.data());
    }
    return index;
}

template <typename Decode>
std::vector<uint8_t> EmbeddedIwad::ReadLumpWith(std::string_view name, Decode decode) const {
    const LumpEntry& entry = this->entry(GetLump(name));
    const LumpName plainName(entry.name);
    if (entry.size < 0) {
        common::Fail("Wad_GetLump: %s has a negative size", plainName.c_str());
    }
    // A compressed stream is shorter than its plain size and ends at its own
    // terminator, so only the bytes the image holds are read for it; a plain
    // lump must lie wholly inside the image.
    const int64_t start = static_cast<int64_t>(offset_) + entry.position;
    if (!cartridge_->Contains(start, entry.compressed() ? 0 : entry.size)) {
        common::Fail("Wad_GetLump: %s lies outside the ROM image", plainName.c_str());
    }
    // No lump of a cartridge decodes to more than the whole cartridge (the
    // console has far less memory); a larger size is a damaged entry, refused
    // before its buffer is allocated.
    if (static_cast<size_t>(entry.size) > cartridge_->size()) {
        common::Fail("Wad_GetLump: %s is larger than the ROM image", plainName.c_str());
    }
    const int64_t available = std::min<int64_t>(entry.size, static_cast<int64_t>(cartridge_->size()) - start);
    const auto inImage = cartridge_->bytes().subspan(static_cast<size_t>(start), static_cast<size_t>(available));
    if (!entry.compressed()) {
        return {inImage.begin(), inImage.end()};
    }
    std::vector<uint8_t> plain(static_cast<size_t>(entry.size));
    if (available == entry.size) {
        // The stream is decoded where it lies.
        decode(inImage, plain);
    } else {
        // Near the end of the image the decoder reads the stored bytes
        // followed by zeros, up to the plain size.
        std::vector<uint8_t> stored(plain.size());
        std::copy(inImage.begin(), inImage.end(), stored.begin());
        decode(stored, plain);
    }
    return plain;
}

std::vector<uint8_t> EmbeddedIwad::ReadLump(std::string_view name) const {
    return ReadLumpWith(name, codec::LzssDecode);
}

std::vector<uint8_t> EmbeddedIwad::ReadLump(std::string_view name, codec::HuffmanDecoder& huffman) const {
    return ReadLumpWith(name, [&](std::span<const uint8_t> stored, std::span<uint8_t> plain) {
        huffman.Decode(stored, plain);
    });
}

}  // namespace rom
