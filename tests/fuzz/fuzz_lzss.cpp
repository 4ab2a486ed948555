// LZ lump decoding: the first two bytes give the plain size, the rest is the
// stored stream.

#include <cstdint>

#include "codec/lzss.h"
#include "common/error.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    Bytes output(input.Take16());
    const Bytes stored = input.Rest();
    try {
        codec::LzssDecode(stored, output);
    } catch (const common::Error&) {
    }
    return 0;
}
