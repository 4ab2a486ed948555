/*
 * Lays out a synthetic cartridge image: a header naming the region and revision at byte 0, an IWAD
 * built from the queued lumps at the offset the region implies, and an optional sound block. The
 * Add methods only queue lumps, in call order, through AddStoredLump. Build does all the layout;
 * it reads the builder without changing it, so it can be called again.
 */
#include "support/rom_builder.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "support/huffman_encoder.h"
#include "support/lz_encoder.h"

namespace fixture {

// 'P' and 'J' each have one offset. Any other region falls to the default, where revision 1 has an
// offset of its own.
uint32_t IwadOffset(Identity identity) {
    switch (identity.region) {
        case 'P': return 0x63F60;
        case 'J': return 0x64580;
        default: return identity.revision == 1 ? 0x63DC0 : 0x63D10;
    }
}

Bytes FixtureHeader(Identity identity) {
    // The header is 32 bytes from hex, then a 20-character name ending at 0x34, zeros to 0x3B,
    // then three letters, the region and the revision, so it ends at 0x40.
    Bytes header = FromHex("80371240 0000000f 80000400 0000144c 1d2c3b4a 5e6f7081 0000000000000000");
    PutText(header, "Murken Fixture      ");
    header.resize(0x3B, 0);
    PutText(header, "NMK");
    header.push_back(static_cast<uint8_t>(identity.region));
    header.push_back(identity.revision);
    return header;
}

// For example, {'E', 1} gives "E1".
std::string IdentityName(Identity identity) {
    std::string name(1, identity.region);
    name += std::to_string(identity.revision);
    return name;
}

RomBuilder& RomBuilder::AddLump(const std::string& name, Bytes plain) {
    const auto size = static_cast<int32_t>(plain.size());
    return AddStoredLump(name, std::move(plain), size, false);
}

RomBuilder& RomBuilder::AddMarker(const std::string& name) {
    return AddStoredLump(name, {}, 0, false);
}

RomBuilder& RomBuilder::AddLzLump(const std::string& name, const Bytes& plain) {
    return AddCompressedLump(name, plain, LzEncode(plain));
}

RomBuilder& RomBuilder::AddHuffmanLump(const std::string& name, const Bytes& plain) {
    return AddCompressedLump(name, plain, HuffEncode(plain));
}

// The decoders read the directory size's worth of stored bytes, so a lump is
// stored compressed only when its stream is not longer than its plain size.
RomBuilder& RomBuilder::AddCompressedLump(const std::string& name, const Bytes& plain, Bytes stored) {
    if (stored.size() > plain.size()) {
        throw std::invalid_argument("compressed " + name + " is longer than its plain size");
    }
    return AddStoredLump(name, std::move(stored), static_cast<int32_t>(plain.size()), true);
}

// size is what the directory records; for compressed lumps that is the plain size, not
// stored.size().
RomBuilder& RomBuilder::AddStoredLump(const std::string& name, Bytes stored, int32_t size, bool compressed) {
    lumps_.push_back({name, std::move(stored), size, compressed});
    return *this;
}

RomBuilder& RomBuilder::SetSoundBlock(Bytes block, uint32_t offset) {
    soundBlock_ = std::move(block);
    soundBlockOffset_ = offset;
    return *this;
}

BuiltRom RomBuilder::Build() const {
    BuiltRom rom;
    rom.image.assign(kImageSize, 0);
    const Bytes header = FixtureHeader(identity_);
    std::copy(header.begin(), header.end(), rom.image.begin());

    rom.iwadOffset = IwadOffset(identity_);
    Bytes iwad;
    PutText(iwad, "IWAD");
    PutLe32(iwad, static_cast<uint32_t>(lumps_.size()));
    PutLe32(iwad, 0);  // directory offset, filled below
    for (const Lump& lump : lumps_) {
        rom.lumpPositions.push_back(static_cast<uint32_t>(iwad.size()));
        iwad.insert(iwad.end(), lump.stored.begin(), lump.stored.end());
        // Each lump's data is padded to a multiple of 4 bytes. A 5-byte lump at 12 ends at 17, so
        // the next lump, or the directory, begins at 20.
        iwad.resize((iwad.size() + 3) & ~size_t{3}, 0);
    }
    rom.directoryOffset = static_cast<uint32_t>(iwad.size());
    // Each directory entry is 16 bytes: a little-endian position and size, then the name in 8
    // bytes, with bit 7 of the name's first byte marking a compressed lump.
    for (size_t i = 0; i < lumps_.size(); ++i) {
        const Lump& lump = lumps_[i];
        PutLe32(iwad, rom.lumpPositions[i]);
        PutLe32(iwad, static_cast<uint32_t>(lump.size));
        const size_t nameAt = iwad.size();
        PutName(iwad, lump.name, 8);
        if (lump.compressed) {
            iwad[nameAt] |= 0x80;
        }
    }
    // Patches the directory offset, now known, into IWAD bytes 8 to 11, little-endian.
    for (int i = 0; i < 4; ++i) {
        iwad[8 + i] = static_cast<uint8_t>(rom.directoryOffset >> (8 * i));
    }

    const size_t iwadEnd = rom.iwadOffset + iwad.size();
    // With a sound block, the IWAD must end at or before the block's offset; without one, it must
    // end by the end of the image.
    const size_t limit = soundBlock_.empty() ? kImageSize : soundBlockOffset_;
    if (iwadEnd > limit || soundBlockOffset_ + soundBlock_.size() > kImageSize) {
        throw std::length_error("synthetic image does not fit in 8 MiB");
    }
    std::copy(iwad.begin(), iwad.end(), rom.image.begin() + rom.iwadOffset);
    std::copy(soundBlock_.begin(), soundBlock_.end(), rom.image.begin() + soundBlockOffset_);
    return rom;
}

}  // namespace fixture
