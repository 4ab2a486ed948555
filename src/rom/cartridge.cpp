/*
 * Builds a Cartridge from a file once the dump check accepts it. The accepted image is cut out of
 * the file, normalised to cartridge order and paired with the revision the table lists for its
 * header's region and revision.
 */
#include "rom/cartridge.h"

#include <cstddef>
#include <utility>

#include "common/error.h"

namespace rom {

Cartridge::Cartridge(std::vector<uint8_t> bytes, const CartridgeRevision& revision, const DumpCheck& check)
    : bytes_(std::move(bytes)),
      header_(bytes_),
      revision_(&revision),
      copierHeaderLeftOut_(check.CopierHeaderLeftOut()),
      surplusLeftOut_(check.SurplusLeftOut()) {}

Cartridge LoadCartridge(std::vector<uint8_t> file, const CartridgeTable& table) {
    if (file.empty()) {
        common::Fail("Rom_Open: Rom file length <= 0");
    }
    // The file is examined as it was read; only the accepted image in it is
    // kept and normalised.
    const DumpCheck check = CheckDump(file, table);
    if (check.verdict != Verdict::Supported) {
        throw UnknownDump(check);
    }
    const CartridgeData& image = *check.cartridge;
    // Resizing to start + size drops any over-dump tail, and erasing the first start bytes drops a
    // copier header, leaving exactly the accepted image.
    file.resize(image.start + image.size);
    file.erase(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(image.start));
    Normalise(file, image.order);
    const CartridgeRevision* revision = table.FindRevision(image.header.region(), image.header.revision());
    if (revision == nullptr) {
        common::Fail("Wad_FindIwadLocation: Unable to locate IWAD. Possible invalid ROM..");
    }
    return Cartridge(std::move(file), *revision, check);
}

}  // namespace rom
