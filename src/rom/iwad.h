#pragma once

// The IWAD embedded in the cartridge image, at its revision's offset. Its
// header and directory are little-endian:
//
//   IWAD header: "IWAD", signed 32-bit lump count, signed 32-bit directory offset
//   directory entry (16 bytes): signed 32-bit position (from the IWAD's first
//     byte), signed 32-bit plain size, 8-byte name zero-filled after a shorter
//     name. Bit 7 of the first name byte marks a compressed lump, whose stored
//     stream (of unrecorded length) decodes to `size` bytes.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codec/huffman.h"
#include "common/iwad_format.h"
#include "rom/cartridge.h"

namespace rom {

struct LumpEntry {
    int32_t position = 0;
    int32_t size = 0;
    std::array<char, 8> name{};

    bool compressed() const { return (static_cast<uint8_t>(name[0]) & 0x80) != 0; }
    // The name as text of at most 8 characters, compression flag included.
    std::string_view rawName() const;
};

// A lump's name without its compression flag, as text of at most 8 characters.
struct LumpName {
    std::array<char, 9> text{};
    explicit LumpName(const std::array<char, 8>& field);
    std::string_view view() const { return text.data(); }
    const char* c_str() const { return text.data(); }
};

// Directory indices run below this; an index past the lump count names an
// empty entry.
constexpr int kMaxLumps = common::kMaxIwadLumps;

class EmbeddedIwad {
public:
    // Finds the IWAD at the cartridge's revision offset and reads its
    // directory. Fails with "Rom_GetIwad: IWAD header not found..",
    // "Wad_FindIwadLocation: Bad lump count %i" and "Wad_FindIwadLocation:
    // Directory lies outside the ROM image". Shares the cartridge, whose
    // bytes its lumps are read from.
    explicit EmbeddedIwad(std::shared_ptr<const Cartridge> cartridge);

    int numLumps() const { return static_cast<int>(entries_.size()); }
    // Entry `index`, below kMaxLumps; past the lump count an empty entry.
    const LumpEntry& entry(int index) const;

    // The index of the lump with this name (first 8 characters, a to z taken
    // as upper case), the highest index among equal names; -1 when there is
    // none. A plain name finds compressed entries too; a name whose first
    // byte carries the compression flag finds only compressed ones.
    int FindLump(std::string_view name) const;
    // As FindLump; fails with "Wad_GetLumpNum: %s not found!".
    int GetLump(std::string_view name) const;

    // A new buffer with the plain bytes of the lump of this name (as
    // GetLump finds it); a compressed lump is decoded with the LZ scheme or,
    // given a decoder, the adaptive-Huffman scheme. Fails for an entry
    // outside the image or larger than it, and with the decoders' messages.
    std::vector<uint8_t> ReadLump(std::string_view name) const;
    std::vector<uint8_t> ReadLump(std::string_view name, codec::HuffmanDecoder& huffman) const;

private:
    // A name field as a lookup key: its bytes up to the first zero byte (the
    // compression flag included), zero-filled to 8.
    using NameKey = uint64_t;

    template <typename Decode>
    std::vector<uint8_t> ReadLumpWith(std::string_view name, Decode decode) const;
    int IndexedLump(NameKey key) const;

    std::shared_ptr<const Cartridge> cartridge_;
    size_t offset_ = 0;  // the IWAD's first byte within the image
    std::vector<LumpEntry> entries_;
    // Every entry by its key, the highest index for equal keys: the stages
    // look lumps up for every sprite and texture, and a scan of the whole
    // directory each time made them quadratic.
    std::unordered_map<NameKey, int> lumpsByName_;
};

}  // namespace rom
