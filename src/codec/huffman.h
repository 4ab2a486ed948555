#pragma once

// Adaptive-Huffman window decompression of embedded IWAD lumps (textures and
// maps).
//
// The stream is a bit string, each byte read most significant bit first. It
// codes symbols 0 to 628 with an adaptive Huffman tree:
//   0 to 255    a literal byte;
//   256         the end of the stream;
//   257 to 628  a copy: class k = (s - 257) / 62, length (s - 257) % 62 + 3
//               (3 to 64). After the symbol come 4, 6, 8, 10, 12 or 14 extra
//               bits (class 0 to 5), least significant bit first, added to
//               the class's offset base 0, 16, 80, 336, 1360 or 5456. The
//               copy's source ends `offset` bytes before the first byte it
//               writes, so it starts length + offset (at most 21903) bytes
//               back and never overlaps what it writes.
// Copies read a 21903-byte window that holds the bytes last written. The
// window starts as zeros and keeps its bytes from one lump to the next, while
// its write position, the tree and the bit reader start afresh at every lump;
// a copy may therefore reach into the previous lump's bytes.
// Once the input is exhausted every further byte reads as 0xFF. The plain size
// comes from the lump's directory entry; bytes the stream does not produce
// stay as they are (zero in a fresh buffer).

#include <cstdint>
#include <memory>
#include <span>

namespace codec {

// One decoder carries its window from one lump to the next: the lumps that
// share a window must be decoded by the same decoder, in their order.
class HuffmanDecoder {
public:
    static constexpr int kWindowSize = 21903;

    // The window starts as zeros.
    HuffmanDecoder();
    ~HuffmanDecoder();
    HuffmanDecoder(HuffmanDecoder&&) noexcept;
    HuffmanDecoder& operator=(HuffmanDecoder&&) noexcept;

    // Decodes `input` into `output`; fails with "Overflowed output buffer"
    // for a stream that would write past the end of the output, whose bytes
    // up to there are written (a copy that does not fit writes none of its
    // bytes). After a call that returns, the window holds what it wrote;
    // after one that fails, the window is as the call found it.
    void Decode(std::span<const uint8_t> input, std::span<uint8_t> output);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace codec
