#include "maps/maps.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "common/byteorder.h"
#include "common/error.h"

namespace maps {

// A map lump (little-endian, like the rest of the embedded IWAD):
//   0   4 bytes   identification, copied unchanged
//   4   int32     number N of the map's own lumps
//   8   int32     offset D of the map's directory, from the start of the lump
//   D   16 x N    directory: int32 position, int32 size, 8-byte name
// The map proper is the first D + 16 N bytes; the rest of the lump is not
// kept. Two directory entries, taken by position, hold texture references:
//   entry 3: 12-byte records, signed texture numbers at offsets 4, 6 and 8;
//   entry 8: 24-byte records, unsigned texture numbers at offsets 4 and 6.
// Texture number t designates embedded directory entry T_START + 1 + t.
namespace {

constexpr int kHeaderSize = 12;
constexpr int kEntrySize = 16;

struct TextureReferences {
    int entry;
    int recordSize;
    std::array<int, 3> fieldOffsets;
    int fieldCount;
    bool isSigned;
};

constexpr TextureReferences kSideReferences = {3, 12, {4, 6, 8}, 3, true};
constexpr TextureReferences kSectorReferences = {8, 24, {4, 6, 0}, 2, false};

// The name hashes of the textures the maps refer to, each worked out once:
// the maps refer to the same few hundred textures hundreds of thousands of
// times.
class TextureHashes {
public:
    explicit TextureHashes(const rom::EmbeddedIwad& iwad) : iwad_(iwad) { known_.fill(-1); }

    uint16_t Of(const char* mapName, int textureStart, int textureNumber) {
        const int64_t index = int64_t{textureStart} + 1 + textureNumber;
        if (index < 0 || index >= rom::kMaxLumps) {
            common::Fail("Map_ConvertMap: %s refers to texture %i outside the directory", mapName, textureNumber);
        }
        int32_t& hash = known_[static_cast<size_t>(index)];
        if (hash < 0) {
            // The hash stops at the name's first zero byte itself.
            const rom::LumpName name(iwad_.entry(static_cast<int>(index)).name);
            hash = HashTextureName({name.text.data(), 8});
        }
        return static_cast<uint16_t>(hash);
    }

private:
    const rom::EmbeddedIwad& iwad_;
    std::array<int32_t, rom::kMaxLumps> known_;  // by directory index; -1 until worked out
};

// Where a directory entry's records lie, read before any record is rewritten
// (records may, in a damaged map, overlap the directory itself).
struct EntryExtent {
    int32_t position;
    int32_t size;
};

EntryExtent ReadEntryExtent(std::span<const uint8_t> map, int32_t directoryOffset, int entry) {
    const uint8_t* field = map.data() + directoryOffset + entry * kEntrySize;
    return {static_cast<int32_t>(common::ReadLe32(field)), static_cast<int32_t>(common::ReadLe32(field + 4))};
}

void RewriteReferences(TextureHashes& hashes, std::span<uint8_t> map, EntryExtent extent,
                       const TextureReferences& refs, const char* mapName, int textureStart) {
    const int32_t records = extent.size / refs.recordSize;
    if (records <= 0) {
        return;
    }
    if (extent.position < 0 ||
        int64_t{records} * refs.recordSize > static_cast<int64_t>(map.size()) - extent.position) {
        common::Fail("Map_ConvertMap: %s entry %i lies outside the map lump", mapName, refs.entry);
    }
    for (int32_t r = 0; r < records; ++r) {
        uint8_t* record = map.data() + extent.position + int64_t{r} * refs.recordSize;
        for (int f = 0; f < refs.fieldCount; ++f) {
            uint8_t* field = record + refs.fieldOffsets[f];
            const uint16_t raw = common::ReadLe16(field);
            const int textureNumber = refs.isSigned ? static_cast<int16_t>(raw) : raw;
            common::WriteLe16(field, hashes.Of(mapName, textureStart, textureNumber));
        }
    }
}

}  // namespace

uint16_t HashTextureName(std::string_view name) {
    uint32_t h = 1315423911u;
    for (size_t i = 0; i < name.size() && i < 8 && name[i] != '\0'; ++i) {
        int value = static_cast<int8_t>(name[i]);
        if (value >= 'a' && value <= 'z') {
            value -= 'a' - 'A';
        }
        h ^= (h << 5) + (h >> 2) + static_cast<uint32_t>(value);
    }
    return static_cast<uint16_t>(h);
}

namespace {

// The lump is rewritten where it was read: no later stage reads it.
std::vector<uint8_t> ConvertMap(const rom::EmbeddedIwad& iwad, codec::HuffmanDecoder& huffman, TextureHashes& hashes,
                                int index) {
    char name[16];
    std::snprintf(name, sizeof name, "MAP%02d", index + 1);
    const int lumpNumber = iwad.GetLump(name);
    std::vector<uint8_t> map = iwad.ReadLump(name, huffman);
    const int32_t size = iwad.entry(lumpNumber).size;

    if (size < kHeaderSize) {
        common::Fail("Map_ConvertMap: %s is too short to be a map", name);
    }
    const auto lumpCount = static_cast<int32_t>(common::ReadLe32(map.data() + 4));
    const auto directoryOffset = static_cast<int32_t>(common::ReadLe32(map.data() + 8));
    const int64_t properEnd = int64_t{directoryOffset} + int64_t{lumpCount} * kEntrySize;
    const int64_t lastEntryEnd = int64_t{directoryOffset} + (kSectorReferences.entry + 1) * kEntrySize;
    if (lumpCount < 0 || directoryOffset < 0 || properEnd < kHeaderSize || properEnd > size ||
        lastEntryEnd > size) {
        common::Fail("Map_ConvertMap: %s directory lies outside the map lump", name);
    }

    std::fill(map.begin() + properEnd, map.end(), 0);

    const EntryExtent sides = ReadEntryExtent(map, directoryOffset, kSideReferences.entry);
    const EntryExtent sectors = ReadEntryExtent(map, directoryOffset, kSectorReferences.entry);
    const int textureStart = iwad.GetLump("T_START");
    RewriteReferences(hashes, map, sides, kSideReferences, name, textureStart);
    RewriteReferences(hashes, map, sectors, kSectorReferences, name, textureStart);
    return map;
}

}  // namespace

ConvertedMaps ConvertMaps(const rom::EmbeddedIwad& iwad, codec::HuffmanDecoder& huffman, common::Log& log) {
    ConvertedMaps maps;
    TextureHashes hashes(iwad);
    for (int i = 0; i < kMapCount; ++i) {
        maps[static_cast<size_t>(i)] = ConvertMap(iwad, huffman, hashes, i);
        log.Progress("Decompressing MAP%02d...", i + 1);
    }
    return maps;
}

}  // namespace maps
