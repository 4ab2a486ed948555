#include "codec/huffman.h"

#include "common/log.h"

// Replaced by the adaptive-Huffman decoder.
void Huff_Decode(std::span<const uint8_t>, std::span<uint8_t>) {
    Sys_Error("Huff_Decode: not available");
}

void Huff_Reset() {}
