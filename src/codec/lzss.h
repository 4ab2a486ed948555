#pragma once

// LZ decompression of embedded IWAD lumps.
//
// The stream is a sequence of items in groups of eight, each group announced
// by a flag byte whose bit 0 describes the first item, bit 7 the eighth:
//   clear bit: a literal byte, appended to the output;
//   set bit:   a copy item of two bytes B0 B1. Length code n = B1 & 0x0F; the
//              copy is n + 1 bytes (2 to 16) from d + 1 bytes behind the
//              output position, d = B0 << 4 | B1 >> 4 (reach 1 to 4096).
//              Bytes are copied one at a time, so a short reach repeats
//              what the copy has just written.
//   A copy item whose length code is 0 terminates the stream.
// The plain size comes from the lump's directory entry; bytes the stream does
// not produce stay as they are (zero in a fresh buffer).

#include <cstdint>
#include <span>

namespace codec {

// Decodes `input` into `output`; fails ("Lzss_Decode: ...") for a stream that
// would write past the output, copy from before its start, or run past the
// end of the input before its terminator.
void LzssDecode(std::span<const uint8_t> input, std::span<uint8_t> output);

}  // namespace codec
