#pragma once

// The sound stage converts the bank's and the sequence block's big-endian
// fields to host order where they lie in the ROM image, and reads them back
// from there. Callers check the offsets against the image first.

#include <cstdint>
#include <cstring>

#include "rom/rom_image.h"

inline uint8_t* RomField(int64_t offset) {
    return romImage.bytes().data() + offset;
}

inline uint16_t RomField16(int64_t offset) {
    uint16_t value;
    std::memcpy(&value, RomField(offset), sizeof value);
    return value;
}

inline uint32_t RomField32(int64_t offset) {
    uint32_t value;
    std::memcpy(&value, RomField(offset), sizeof value);
    return value;
}
