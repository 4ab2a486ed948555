#include "rom/rom_image.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/byteorder.h"
#include "common/file.h"
#include "common/log.h"
#include "common/path.h"
#include "rom/identify.h"
#include "rom/iwad.h"

RomImage romImage;
RomHeader romHeader;

namespace {

enum class ByteOrder { Cartridge, Swapped16, Reversed32 };

// Every cartridge image begins with the bytes 80 37 12 40; how they are
// stored tells how the dump was made, whatever the file is called.
bool OrderFromMagic(std::span<const uint8_t> image, ByteOrder& order) {
    if (image.size() < 4) {
        return false;
    }
    const uint32_t first = ReadBe32(image.data());
    switch (first) {
        case 0x80371240: order = ByteOrder::Cartridge; return true;
        case 0x37804012: order = ByteOrder::Swapped16; return true;
        case 0x40123780: order = ByteOrder::Reversed32; return true;
        default: return false;
    }
}

// Without a recognisable magic the name decides: the first of ".z64", ".n64"
// and ".v64" found anywhere in the path.
ByteOrder OrderFromName(std::string_view path) {
    if (path.find(".z64") != std::string_view::npos) {
        return ByteOrder::Cartridge;
    }
    if (path.find(".n64") != std::string_view::npos) {
        return ByteOrder::Swapped16;
    }
    return ByteOrder::Reversed32;
}

bool HasRomExtension(std::string_view path) {
    for (std::string_view extension : {".z64", ".n64", ".v64"}) {
        if (path.find(extension) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

void Normalise(std::span<uint8_t> image, ByteOrder order) {
    switch (order) {
        case ByteOrder::Cartridge:
            break;
        case ByteOrder::Swapped16:
            for (size_t i = 0; i + 2 <= image.size(); i += 2) {
                std::swap(image[i], image[i + 1]);
            }
            break;
        case ByteOrder::Reversed32:
            for (size_t i = 0; i + 4 <= image.size(); i += 4) {
                std::reverse(image.begin() + static_cast<std::ptrdiff_t>(i),
                             image.begin() + static_cast<std::ptrdiff_t>(i + 4));
            }
            break;
    }
}

// A short image yields a header padded with zeros; it cannot pass the
// identification, which is where it is refused.
void CopyHeader() {
    romHeader = RomHeader{};
    const auto image = romImage.bytes();
    std::copy_n(image.begin(), std::min<size_t>(image.size(), RomHeader::kSize), romHeader.bytes.begin());
    for (size_t i = RomHeader::kTitleOffset; i < RomHeader::kSize && romHeader.bytes[i] != 0; ++i) {
        uint8_t& c = romHeader.bytes[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<uint8_t>(c - 'a' + 'A');
        }
    }
}

}  // namespace

void Rom_Open() {
    Rom_Load(File_Read(romPaths.romPath), romPaths.romPath);
}

void Rom_Load(MemBlock image, std::string_view path) {
    romImage.data = std::move(image);
    if (romImage.length() <= 0) {
        Sys_Error("Rom_Open: Rom file length <= 0");
    }
    if (!HasRomExtension(path)) {
        Sys_Error("RIvo_RomOpen: Not a valid n64 rom..");
    }
    ByteOrder order;
    if (!OrderFromMagic(romImage.bytes(), order)) {
        order = OrderFromName(path);
    }
    Normalise(romImage.bytes(), order);
    CopyHeader();
    Rom_VerifyChecksum();
    Wad_FindIwadLocation();
}

void Rom_Close() {
    Mem_Free(romImage.data);
}
