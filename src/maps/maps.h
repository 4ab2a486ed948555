#pragma once

// The 33 maps of the embedded IWAD, each itself a small WAD, with every
// texture reference rewritten from a number counted from "T_START" to a
// 16-bit hash of the texture lump's name.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "codec/huffman.h"
#include "common/log.h"
#include "rom/iwad.h"

namespace maps {

constexpr int kMapCount = 33;

// Element 0 holds MAP01: the rewritten map, as long as the lump's plain size
// (the bytes after the map proper are zeros).
using ConvertedMaps = std::array<std::vector<uint8_t>, kMapCount>;

// Reads MAP01 to MAP33 with `huffman`, which goes on from the textures'
// window, and rewrites their texture references. Prints one progress line
// per map.
ConvertedMaps ConvertMaps(const rom::EmbeddedIwad& iwad, codec::HuffmanDecoder& huffman, common::Log& log);

// The hash of a texture name: at most its first 8 characters, up to its
// first zero byte, a to z taken as upper case.
uint16_t HashTextureName(std::string_view name);

}  // namespace maps
