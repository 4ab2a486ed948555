#include "support/huffman_encoder.h"

#include <stdexcept>

Bytes HuffEncode(const Bytes&) {
    throw std::logic_error("HuffEncode: not written yet");
}
