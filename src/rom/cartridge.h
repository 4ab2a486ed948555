#pragma once

// The cartridge image, read whole, brought into the cartridge's own
// big-endian byte order and identified. Once loaded it is only read.
//
// What is loaded is the image the identification proves, whatever the file
// is called: a bare dump as it is; from a file that holds a copier header in
// front of the dump, or that is an over-dump, exactly the bytes the digest
// covers (rom/dump_check.h), so that the conversion is the bare dump's.

#include <cstdint>
#include <span>
#include <vector>

#include "common/bounds.h"
#include "rom/cartridge_header.h"
#include "rom/cartridge_table.h"
#include "rom/dump_check.h"

namespace rom {

class Cartridge {
public:
    std::span<const uint8_t> bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }
    const CartridgeHeader& header() const { return header_; }
    // What of the file was left out: a copier header's bytes in front of the
    // image, and an over-dump's bytes behind it (0 when none).
    size_t copierHeaderLeftOut() const { return copierHeaderLeftOut_; }
    size_t surplusLeftOut() const { return surplusLeftOut_; }
    // The known revision the header names; lives as long as its table.
    const CartridgeRevision& revision() const { return *revision_; }

    // Whether `count` bytes from `offset` lie inside the image.
    bool Contains(int64_t offset, int64_t count) const {
        return common::WithinBounds(offset, count, static_cast<int64_t>(bytes_.size()));
    }

private:
    friend Cartridge LoadCartridge(std::vector<uint8_t> file, const CartridgeTable& table);
    Cartridge(std::vector<uint8_t> bytes, const CartridgeRevision& revision, const DumpCheck& check);

    std::vector<uint8_t> bytes_;
    CartridgeHeader header_;
    const CartridgeRevision* revision_;
    size_t copierHeaderLeftOut_;
    size_t surplusLeftOut_;
};

// Takes over the file's bytes: keeps the image the dump checker finds
// supported, brought into cartridge order from the order its first word
// shows, and finds its revision. Fails with "Rom_Open: Rom file length <=
// 0", "Wad_FindIwadLocation: Unable to locate IWAD. Possible invalid ROM.."
// and, as an UnknownDump (rom/dump_check.h) that tells what the file is,
// "RIvo_RomOpen: Not a valid n64 rom.." (no cartridge image, and no
// cartridge magic in the first word) or "Rom checksum verification failed.
// Rom is either broken or corrupted" (any other file that is no supported
// dump).
Cartridge LoadCartridge(std::vector<uint8_t> file, const CartridgeTable& table);

}  // namespace rom
