#pragma once

#include "support/bytes.h"

// Encodes bytes in the LZ lump format: flag bytes announcing eight items,
// literals, two-byte copies of 2 to 16 bytes from up to 4096 bytes back, and
// the terminator. Greedy longest match.
Bytes LzEncode(const Bytes& plain);
