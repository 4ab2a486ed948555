// Adaptive-Huffman lump decoding of two lumps in a row, the second reading
// the window the first left: the input is the two plain sizes (two bytes
// each), the length of the first stored stream (two bytes), then both
// streams. Every input starts from a fresh decoder, so a finding reproduces
// by itself.

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "codec/huffman.h"
#include "common/error.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    Bytes first(input.Take16());
    Bytes second(input.Take16());
    const size_t firstLength = input.Take16();
    const Bytes streams = input.Rest();
    const size_t split = std::min(firstLength, streams.size());
    codec::HuffmanDecoder decoder;
    for (auto [stored, output] : {std::pair{std::span(streams).first(split), std::span(first)},
                                  std::pair{std::span(streams).subspan(split), std::span(second)}}) {
        try {
            decoder.Decode(stored, output);
        } catch (const common::Error&) {
        }
    }
    return 0;
}
