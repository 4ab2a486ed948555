#pragma once

#include "support/bytes.h"

// Encodes bytes in the adaptive-Huffman window format of texture and map
// lumps, mirroring the decoder's model so that it decodes back exactly.
Bytes HuffEncode(const Bytes& plain);
