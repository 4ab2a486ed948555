#pragma once

// Adaptive-Huffman window decompression of embedded IWAD lumps (textures and
// maps).

#include <cstdint>
#include <span>

void Huff_Decode(std::span<const uint8_t> input, std::span<uint8_t> output);

// Clears the window that one call leaves for the next, as at program start.
void Huff_Reset();
