#include <utility>

#include "rom/cartridge.h"

#include "common/error.h"
#include "rom/dump_check.h"

namespace rom {

namespace {

bool HasRomExtension(std::string_view path) {
    for (std::string_view extension : {".z64", ".n64", ".v64"}) {
        if (path.find(extension) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

Cartridge::Cartridge(std::vector<uint8_t> bytes, const CartridgeRevision& revision)
    : bytes_(std::move(bytes)), header_(bytes_), revision_(&revision) {}

Cartridge LoadCartridge(std::vector<uint8_t> file, std::string_view path, const CartridgeTable& table) {
    if (file.empty()) {
        common::Fail("Rom_Open: Rom file length <= 0");
    }
    if (!HasRomExtension(path)) {
        common::Fail("RIvo_RomOpen: Not a valid n64 rom..");
    }
    // The header is checked in a copy: a refused file is examined as it was
    // read, and only an accepted one is normalised.
    const ByteOrder order = DumpByteOrder(file, path);
    const CartridgeHeader header(NormalisedCopy(file, 0, CartridgeHeader::kSize, order));
    if (!table.Accepts(IdentificationDigest(header, static_cast<uint32_t>(file.size())))) {
        throw UnknownDump(CheckDump(file, table));
    }
    Normalise(file, order);
    const CartridgeRevision* revision = table.FindRevision(header.region(), header.revision());
    if (revision == nullptr) {
        common::Fail("Wad_FindIwadLocation: Unable to locate IWAD. Possible invalid ROM..");
    }
    return Cartridge(std::move(file), *revision);
}

}  // namespace rom
