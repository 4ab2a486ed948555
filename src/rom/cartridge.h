#pragma once

// The cartridge image, read whole, brought into the cartridge's own
// big-endian byte order and identified. Once loaded it is only read.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "rom/cartridge_header.h"
#include "rom/cartridge_table.h"

namespace rom {

class Cartridge {
public:
    std::span<const uint8_t> bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }
    const CartridgeHeader& header() const { return header_; }
    // The known revision the header names; lives as long as its table.
    const CartridgeRevision& revision() const { return *revision_; }

    // Whether `count` bytes from `offset` lie inside the image.
    bool Contains(int64_t offset, int64_t count) const {
        const auto length = static_cast<int64_t>(bytes_.size());
        return offset >= 0 && count >= 0 && offset <= length && count <= length - offset;
    }

private:
    friend Cartridge LoadCartridge(std::vector<uint8_t> file, std::string_view path, const CartridgeTable& table);
    Cartridge(std::vector<uint8_t> bytes, const CartridgeRevision& revision);

    std::vector<uint8_t> bytes_;
    CartridgeHeader header_;
    const CartridgeRevision* revision_;
};

// Takes over the file's bytes, read from `path`: normalises their byte order
// (DumpByteOrder), checks the identification digest against the table and
// finds the revision. Fails with "Rom_Open: Rom file length <= 0",
// "RIvo_RomOpen: Not a valid n64 rom.." (a path without ".z64", ".n64" or
// ".v64"), "Wad_FindIwadLocation: Unable to locate IWAD. Possible invalid
// ROM.." and, as an UnknownDump (rom/dump_check.h) that tells what the file
// is, "Rom checksum verification failed. Rom is either broken or corrupted".
Cartridge LoadCartridge(std::vector<uint8_t> file, std::string_view path, const CartridgeTable& table);

}  // namespace rom
