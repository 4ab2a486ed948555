#pragma once

// Encodes bytes in the adaptive-Huffman window format of texture and map
// lumps. The encoder keeps its own copy of the decoder's model (same initial
// tree, same updates, same rescale), so a stream it writes decodes back
// exactly and cross-checks the decoder's model.

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "support/bytes.h"

struct HuffLiteral {
    uint8_t byte;
};
// `length` bytes (3 to 64) whose source ends `offset` bytes (0 to 21839)
// before the first byte the copy writes.
struct HuffCopy {
    size_t length;
    size_t offset;
};
using HuffItem = std::variant<HuffLiteral, HuffCopy>;

// The items in order, then the end symbol; the last byte is padded with zero
// bits. The items are written as given, so a copy may reach into the window
// that an earlier decode left behind.
Bytes HuffEncodeItems(const std::vector<HuffItem>& items);

// The bytes as literals and greedy longest copies. Copies only reach back
// into the bytes of `plain` itself, so the lump decodes the same whatever was
// decoded before it. A stream of barely compressible data can be longer than
// the plain bytes; a lump reader that copies only the plain size of stored
// bytes then sees it cut short.
Bytes HuffEncode(const Bytes& plain);
