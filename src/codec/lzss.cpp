#include "codec/lzss.h"

#include <cstring>

#include "common/error.h"

namespace codec {

// Walks the items until a copy whose length code is 0, checking the input and output bounds before
// every read and write; output bytes past the terminator are left untouched.
void LzssDecode(std::span<const uint8_t> input, std::span<uint8_t> output) {
    const size_t inputSize = input.size();
    const size_t outputSize = output.size();
    const uint8_t* in = input.data();
    uint8_t* out = output.data();
    size_t inPos = 0;
    size_t outPos = 0;
    unsigned flags = 0;
    int item = 0;

    for (;;) {
        // A new flag byte starts each group of eight items: item counts 0 to 7 and flags shifts
        // right after each item, so bit 0 always describes the current item.
        if (item == 0) {
            if (inPos >= inputSize) {
                common::Fail("Lzss_Decode: Ran past the end of the input");
            }
            flags = in[inPos++];
        }
        if ((flags & 1) == 0) {
            if (inPos >= inputSize) {
                common::Fail("Lzss_Decode: Ran past the end of the input");
            }
            if (outPos >= outputSize) {
                common::Fail("Lzss_Decode: Overflowed output buffer");
            }
            out[outPos++] = in[inPos++];
        } else {
            // Both bytes of a copy item must be present, even for the terminator, which is
            // recognised before either byte is consumed.
            if (inPos + 1 >= inputSize) {
                common::Fail("Lzss_Decode: Ran past the end of the input");
            }
            const unsigned b0 = in[inPos];
            const unsigned b1 = in[inPos + 1];
            const size_t lengthCode = b1 & 0x0F;
            if (lengthCode == 0) {
                return;
            }
            inPos += 2;
            const size_t length = lengthCode + 1;
            // For B0 0x12 and B1 0x34, length code 4 gives 5 bytes and d 0x123 gives a reach of
            // 292.
            const size_t reach = ((b0 << 4) | (b1 >> 4)) + 1;
            if (reach > outPos) {
                common::Fail("Lzss_Decode: Copy reaches before the start of the output");
            }
            if (length > outputSize - outPos) {
                common::Fail("Lzss_Decode: Overflowed output buffer");
            }
            uint8_t* dest = out + outPos;
            const uint8_t* source = dest - reach;
            // memcpy is used only when the source and the target cannot overlap; with reach 1, the
            // loop repeats the last byte for the whole length.
            if (reach >= length) {
                std::memcpy(dest, source, length);
            } else {
                for (size_t i = 0; i < length; ++i) {
                    dest[i] = source[i];
                }
            }
            outPos += length;
        }
        item = (item + 1) & 7;
        flags >>= 1;
    }
}

}  // namespace codec
