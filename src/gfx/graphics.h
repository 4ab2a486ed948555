#pragma once

// Full-screen graphics and sky images, named in a fixed table whose rows are
// chosen by the cartridge's region.
//
// Graphic lump (after LZ decompression), big-endian:
//   0  2 unused fields of 16 bits
//   4  width, 16-bit         6  height, 16-bit
//   8  width x height pixel bytes, padded with zeros to a multiple of 8 (N8)
//   8 + N8  256 RGBA5551 palette entries (not read for FIRE, whose palette is
//           a generated grey ramp)
//
// CLOUD is a 64 x 64 picture whatever its header says: 4096 pixel bytes at
// offset 8 in which the odd rows have the two 4-byte halves of each 8-byte
// unit exchanged, and 256 palette entries at offset 4104.

#include <cstdint>
#include <vector>

#include "common/log.h"
#include "gfx/palette.h"
#include "rom/cartridge_table.h"
#include "rom/iwad.h"

namespace gfx {

struct GraphicRecord {
    int32_t width = 0;   // the stored width padded to a multiple of 4
    int32_t height = 0;  // the stored height padded to a multiple of 4
    // The picture at the top left, the padding columns and rows index 0.
    std::vector<uint8_t> pixels;
    Palette256 palette{};
    int lumpIndex = 0;
};

// The graphics stage: every table row of the cartridge's revision, in table
// order. Prints one progress line per graphic.
std::vector<GraphicRecord> ConvertGraphics(const rom::EmbeddedIwad& iwad, const rom::CartridgeRevision& revision,
                                           common::Log& log);

}  // namespace gfx
