#include "rom/iwad.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "codec/huffman.h"
#include "codec/lzss.h"
#include "common/byteorder.h"
#include "common/log.h"
#include "rom/rom_image.h"

IwadDirectory iwadDirectory;
std::array<MemBlock, kMaxLumps> loadedLumps;

namespace {

struct IwadLocationRow {
    uint8_t region;
    uint8_t revision;
    IwadLocation location;
};

constexpr IwadLocationRow kIwadLocations[] = {
    {'P', 0, {0x63F60, 80}},
    {'J', 0, {0x64580, 74}},
    {'E', 0, {0x63D10, 69}},
    {'E', 1, {0x63DC0, 325}},
};

constexpr int kIwadHeaderSize = 12;
constexpr int kEntrySize = 16;

constexpr uint8_t kCompressedFlag = 0x80;

// A name field as a lookup key: its bytes up to the first zero byte (the
// compression flag included), zero-filled to 8.
using NameKey = uint64_t;

NameKey KeyOf(const std::array<char, 8>& field) {
    NameKey key = 0;
    for (size_t i = 0; i < field.size() && field[i] != '\0'; ++i) {
        key |= NameKey{static_cast<uint8_t>(field[i])} << (8 * i);
    }
    return key;
}

// Every directory entry by its key, the highest index for equal keys. Built
// when the directory is loaded: the stages look lumps up for every sprite
// and texture, and a scan of the whole directory each time made them
// quadratic.
std::unordered_map<NameKey, int> lumpsByName;

void IndexLumpNames() {
    lumpsByName.clear();
    for (int i = 0; i < iwadDirectory.numLumps; ++i) {
        lumpsByName[KeyOf(iwadDirectory.entries[i].name)] = i;
    }
}

int IndexedLump(NameKey key) {
    const auto found = lumpsByName.find(key);
    return found == lumpsByName.end() ? -1 : found->second;
}

void DecodeLump(std::span<const uint8_t> stored, std::span<uint8_t> plain, bool huffman) {
    if (huffman) {
        Huff_Decode(stored, plain);
    } else {
        Lzss_Decode(stored, plain);
    }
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

IwadLocation Rom_GetIwad() {
    const auto row = std::find_if(std::begin(kIwadLocations), std::end(kIwadLocations), [](const auto& r) {
        return r.region == romHeader.region() && r.revision == romHeader.revision();
    });
    if (row == std::end(kIwadLocations)) {
        Sys_Error("Wad_FindIwadLocation: Unable to locate IWAD. Possible invalid ROM..");
    }
    if (!romImage.Contains(row->location.offset, kIwadHeaderSize) ||
        std::memcmp(romImage.bytes().data() + row->location.offset, "IWAD", 4) != 0) {
        Sys_Error("Rom_GetIwad: IWAD header not found..");
    }
    return row->location;
}

void Wad_FindIwadLocation() {
    const IwadLocation location = Rom_GetIwad();
    iwadDirectory = IwadDirectory{};
    iwadDirectory.offset = location.offset;
    const uint8_t* header = romImage.bytes().data() + location.offset;
    std::memcpy(iwadDirectory.identification.data(), header, 4);
    iwadDirectory.numLumps = static_cast<int32_t>(ReadLe32(header + 4));
    iwadDirectory.directoryOffset = static_cast<int32_t>(ReadLe32(header + 8));

    if (iwadDirectory.numLumps < 0 || iwadDirectory.numLumps > kMaxLumps) {
        Sys_Error("Wad_FindIwadLocation: Bad lump count %i", iwadDirectory.numLumps);
    }
    const int64_t directoryStart = location.offset + int64_t{iwadDirectory.directoryOffset};
    if (!romImage.Contains(directoryStart, int64_t{iwadDirectory.numLumps} * kEntrySize)) {
        Sys_Error("Wad_FindIwadLocation: Directory lies outside the ROM image");
    }
    const uint8_t* entry = romImage.bytes().data() + directoryStart;
    for (int i = 0; i < iwadDirectory.numLumps; ++i, entry += kEntrySize) {
        LumpEntry& lump = iwadDirectory.entries[i];
        lump.position = static_cast<int32_t>(ReadLe32(entry));
        lump.size = static_cast<int32_t>(ReadLe32(entry + 4));
        std::memcpy(lump.name.data(), entry + 8, 8);
    }
    IndexLumpNames();
}

// A query matches an entry when the two names agree up to their first zero
// byte, the query taking the entry's compression flag: a plain query finds
// plain entries under its own key and compressed ones under its key with the
// flag set; a query that carries the flag finds only compressed entries.
int Wad_FindLumpNum(std::string_view name) {
    const NameKey query = KeyOf(MakeQuery(name));
    return std::max(IndexedLump(query), IndexedLump(query | kCompressedFlag));
}

int Wad_GetLumpNum(std::string_view name) {
    const int index = Wad_FindLumpNum(name);
    if (index < 0) {
        Sys_Error("Wad_GetLumpNum: %.*s not found!", static_cast<int>(name.size()), name.data());
    }
    return index;
}

MemBlock Wad_GetLump(std::string_view name, bool huffman) {
    const int index = Wad_GetLumpNum(name);
    const LumpEntry& entry = iwadDirectory.entries[index];
    const LumpName plainName(entry.name);
    if (entry.size < 0) {
        Sys_Error("Wad_GetLump: %s has a negative size", plainName.c_str());
    }
    // A compressed stream is shorter than its plain size and ends at its own
    // terminator, so only the bytes the image holds are copied for it; a plain
    // lump must lie wholly inside the image.
    const int64_t start = iwadDirectory.offset + int64_t{entry.position};
    if (!romImage.Contains(start, entry.compressed() ? 0 : entry.size)) {
        Sys_Error("Wad_GetLump: %s lies outside the ROM image", plainName.c_str());
    }
    // No lump of a cartridge decodes to more than the whole cartridge (the
    // console has far less memory); a larger size is a damaged entry, refused
    // before its buffer is allocated.
    if (entry.size > romImage.length()) {
        Sys_Error("Wad_GetLump: %s is larger than the ROM image", plainName.c_str());
    }
    const int64_t available = std::min<int64_t>(entry.size, romImage.length() - start);
    const auto inImage = romImage.bytes().subspan(static_cast<size_t>(start), static_cast<size_t>(available));
    if (!entry.compressed()) {
        MemBlock lump = Mem_Alloc(entry.size);
        std::copy(inImage.begin(), inImage.end(), lump.data());
        return lump;
    }
    MemBlock plain = Mem_Alloc(entry.size);
    if (available == entry.size) {
        // The stream is decoded where it lies.
        DecodeLump(inImage, plain.span(), huffman);
    } else {
        // Near the end of the image the decoder reads the stored bytes
        // followed by zeros, up to the plain size.
        MemBlock stored = Mem_Alloc(entry.size);
        std::copy(inImage.begin(), inImage.end(), stored.data());
        DecodeLump(stored.span(), plain.span(), huffman);
    }
    return plain;
}

void Wad_ResetIwad() {
    iwadDirectory = IwadDirectory{};
    lumpsByName.clear();
    for (MemBlock& lump : loadedLumps) {
        lump = MemBlock{};
    }
}
