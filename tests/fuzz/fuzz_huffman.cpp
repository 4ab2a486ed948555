// Adaptive-Huffman lump decoding: the first two bytes give the plain size,
// the rest is the stored stream. The window carries over between inputs, as
// it does between lumps.

#include "codec/huffman.h"
#include "common/fatal.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    Bytes output(input.Take16());
    const Bytes stored = input.Rest();
    try {
        Huff_Decode(stored, output);
    } catch (const FatalError&) {
    }
    return 0;
}
