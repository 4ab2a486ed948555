/*
 * Builds a PWAD-shaped map lump with side and sector records at known offsets, and computes the
 * bytes a conversion that replaces texture numbers with name hashes should produce, plus a
 * reference name hash. BuildMap records where the side records, sector records and directory land;
 * ExpectedConvertedMap rewrites only texture fields at those offsets. Both assume 12-byte sides
 * holding three texture fields at bytes 4-9 and 24-byte sectors holding two at bytes 4-7.
 */
#include "support/map_builder.h"

#include <algorithm>

BuiltMap BuildMap(const MapContents& contents) {
    BuiltMap built;
    Bytes& map = built.lump;
    PutText(map, "PWAD");
    PutLe32(map, static_cast<uint32_t>(contents.lumpCount));
    // Patched once the directory's position is known.
    PutLe32(map, 0);  // directory offset, set below

    // Records first: a few bytes of other data, then the side and sector records.
    PutText(map, "THINGSXX");
    map.insert(map.end(), contents.otherRecords.begin(), contents.otherRecords.end());
    built.sideRecordsAt = map.size();
    for (const auto& side : contents.sides) {
        PutLe16(map, 0x1111);
        PutLe16(map, 0x2222);
        for (int16_t texture : side) {
            PutLe16(map, static_cast<uint16_t>(texture));
        }
        PutLe16(map, 0x3333);
    }
    map.resize(map.size() + static_cast<size_t>(std::max(contents.sideBytesExtra, 0)), 0x5A);
    built.sectorRecordsAt = map.size();
    for (const auto& sector : contents.sectors) {
        PutLe16(map, 0x4444);
        PutLe16(map, 0x5555);
        for (uint16_t texture : sector) {
            PutLe16(map, texture);
        }
        for (int i = 0; i < 8; ++i) {
            PutLe16(map, 0x6600 + static_cast<uint32_t>(i));
        }
    }
    map.resize(map.size() + static_cast<size_t>(std::max(contents.sectorBytesExtra, 0)), 0xA5);

    built.directoryAt = map.size();
    // Each entry points at the 8 bytes "THINGSXX" at offset 12, except entry 3 for the sides and
    // entry 8 for the sectors; two sides with 4 extra bytes give a size of 28.
    for (int i = 0; i < contents.lumpCount; ++i) {
        uint32_t position = 12;
        uint32_t size = 8;
        if (i == 3) {
            position = static_cast<uint32_t>(built.sideRecordsAt);
            size = static_cast<uint32_t>(contents.sides.size() * 12 + contents.sideBytesExtra);
        } else if (i == 8) {
            position = static_cast<uint32_t>(built.sectorRecordsAt);
            size = static_cast<uint32_t>(contents.sectors.size() * 24 + contents.sectorBytesExtra);
        }
        PutLe32(map, position);
        PutLe32(map, size);
        PutName(map, "LUMP" + std::to_string(i), 8);
    }
    // Writes the directory offset little-endian into bytes 8 to 11.
    for (int i = 0; i < 4; ++i) {
        map[8 + i] = static_cast<uint8_t>(built.directoryAt >> (8 * i));
    }
    map.resize(map.size() + contents.trailingBytes, 0xEE);
    return built;
}

Bytes ExpectedConvertedMap(const BuiltMap& map, const MapContents& contents,
                           const std::function<uint16_t(int)>& hashOfTexture) {
    // Everything past the directory stays zero, so the trailing 0xEE bytes are expected as zeros.
    Bytes expected(map.lump.size(), 0);
    const size_t properEnd = map.directoryAt + 16 * static_cast<size_t>(contents.lumpCount);
    std::copy_n(map.lump.begin(), properEnd, expected.begin());
    auto rewrite = [&](size_t at, int number) {
        const uint16_t hash = hashOfTexture(number);
        // Each hash is stored little-endian over the two-byte texture field.
        expected[at] = static_cast<uint8_t>(hash);
        expected[at + 1] = static_cast<uint8_t>(hash >> 8);
    };
    for (size_t r = 0; r < contents.sides.size(); ++r) {
        for (size_t f = 0; f < 3; ++f) {
            rewrite(map.sideRecordsAt + 12 * r + 4 + 2 * f, contents.sides[r][f]);
        }
    }
    for (size_t r = 0; r < contents.sectors.size(); ++r) {
        for (size_t f = 0; f < 2; ++f) {
            rewrite(map.sectorRecordsAt + 24 * r + 4 + 2 * f, contents.sectors[r][f]);
        }
    }
    return expected;
}

// Hashes at most 8 characters, stopping at a NUL and folding a to z to upper case; characters are
// sign-extended, so a byte above 0x7F adds as a negative number. Only the low 16 bits are
// returned.
uint16_t ReferenceTextureHash(const std::string& name) {
    uint32_t h = 1315423911u;
    for (size_t i = 0; i < name.size() && i < 8 && name[i] != '\0'; ++i) {
        signed char c = static_cast<signed char>(name[i]);
        if (c >= 'a' && c <= 'z') {
            c = static_cast<signed char>(c - 32);
        }
        h = h ^ ((h << 5) + (h >> 2) + static_cast<uint32_t>(static_cast<int32_t>(c)));
    }
    return static_cast<uint16_t>(h & 0xFFFF);
}
