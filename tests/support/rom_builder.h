#pragma once

// Builds synthetic 8 MiB cartridge images with a fixture header (accepted only
// by the test executable), the embedded IWAD at the region's offset, and an
// optional sound block (bank, sequences, samples) further on.

#include <cstdint>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace fixture {

struct Identity {
    char region;
    uint8_t revision;
};

inline constexpr Identity kIdentities[] = {{'E', 0}, {'E', 1}, {'J', 0}, {'P', 0}};

inline constexpr size_t kImageSize = 8 * 1024 * 1024;
// Where SetSoundBlock places its bytes by default; the IWAD must end before it.
inline constexpr uint32_t kSoundBlockOffset = 0x500000;

uint32_t IwadOffset(Identity identity);
Bytes FixtureHeader(Identity identity);
std::string IdentityName(Identity identity);  // "E0", "E1", "J0", "P0"

// Where the pieces of a built image lie.
struct BuiltRom {
    Bytes image;
    uint32_t iwadOffset = 0;
    uint32_t directoryOffset = 0;        // from the IWAD's first byte
    std::vector<uint32_t> lumpPositions;  // from the IWAD's first byte
};

class RomBuilder {
public:
    explicit RomBuilder(Identity identity = kIdentities[0]) : identity_(identity) {}

    Identity identity() const { return identity_; }

    // A lump stored as it is.
    RomBuilder& AddLump(const std::string& name, Bytes plain);
    // A lump of size 0.
    RomBuilder& AddMarker(const std::string& name);
    // A lump stored with the LZ scheme (compression flag set).
    RomBuilder& AddLzLump(const std::string& name, const Bytes& plain);
    // A lump stored with the adaptive-Huffman scheme (compression flag set).
    RomBuilder& AddHuffmanLump(const std::string& name, const Bytes& plain);
    // Any stored stream under any directory size and flag, for malformed data.
    RomBuilder& AddStoredLump(const std::string& name, Bytes stored, int32_t size, bool compressed);

    // Bytes placed at `offset` (kSoundBlockOffset unless given).
    RomBuilder& SetSoundBlock(Bytes block, uint32_t offset = kSoundBlockOffset);

    BuiltRom Build() const;

private:
    RomBuilder& AddCompressedLump(const std::string& name, const Bytes& plain, Bytes stored);

    struct Lump {
        std::string name;
        Bytes stored;
        int32_t size;
        bool compressed;
    };

    Identity identity_;
    std::vector<Lump> lumps_;
    Bytes soundBlock_;
    uint32_t soundBlockOffset_ = kSoundBlockOffset;
};

}  // namespace fixture
