#include "rom/identify.h"

#include <algorithm>
#include <cstring>

#include "common/byteorder.h"
#include "common/log.h"
#include "rom/rom_image.h"

namespace {

// The title stands at 0x20 and ends at its first zero byte, or at the end of
// the header when it has none.
std::string_view HeaderTitle() {
    const auto* title = reinterpret_cast<const char*>(romHeader.bytes.data() + RomHeader::kTitleOffset);
    return {title, strnlen(title, RomHeader::kSize - RomHeader::kTitleOffset)};
}

}  // namespace

Md5Digest Rom_IdentificationDigest() {
    const uint8_t* h = romHeader.bytes.data();
    Md5Context context;
    Md5_Init(context);
    for (int i = 0; i < 4; ++i) {
        Md5_Update(context, h + i, 1);
    }
    // Each header word is taken as a little-endian number and fed most
    // significant byte first, which reverses its stored bytes.
    for (int offset = 0x04; offset <= 0x14; offset += 4) {
        Md5_UpdateInt(context, ReadLe32(h + offset));
    }
    Md5_UpdateString(context, HeaderTitle());
    Md5_Update(context, h + 0x3B, 1);
    Md5_Update(context, h + RomHeader::kRegionOffset, 1);
    Md5_Update(context, h + RomHeader::kRevisionOffset, 1);
    Md5_UpdateInt(context, ReadLe16(h + 0x3C));
    Md5_UpdateInt(context, static_cast<uint32_t>(romImage.length()));
    return Md5_Final(context);
}

void Rom_VerifyChecksum() {
    const Md5Digest digest = Rom_IdentificationDigest();
    const auto accepted = Rom_AcceptedDigests();
    if (std::find(accepted.begin(), accepted.end(), digest) == accepted.end()) {
        Sys_Error("Rom checksum verification failed. Rom is either broken or corrupted");
    }
}

bool Rom_RegionMatches(std::string_view filter) {
    const char region = static_cast<char>(romHeader.region());
    const uint8_t revision = romHeader.revision();
    if (revision == 1 && region == 'E' && filter.find('X') != std::string_view::npos) {
        return true;
    }
    return revision == 0 && filter.find(region) != std::string_view::npos;
}
