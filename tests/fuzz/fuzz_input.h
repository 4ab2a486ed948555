/*
 * Consumes a fuzzer's input from the front through a span that only views the caller's bytes, so
 * they must outlive the object; no take ever fails, a short input just yields less.
 */
#pragma once

// Reading structured values off a fuzzer's input.

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/bytes.h"

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : rest_(data, size) {}

    uint32_t Take16() {
        // Big-endian: bytes 0x12 0x34 give 0x1234, but a lone 0x12 gives 0x12 and empty input 0.
        uint32_t value = 0;
        for (int i = 0; i < 2 && !rest_.empty(); ++i) {
            value = value << 8 | rest_.front();
            rest_ = rest_.subspan(1);
        }
        return value;
    }
    uint8_t Take8() {
        if (rest_.empty()) {
            return 0;
        }
        const uint8_t value = rest_.front();
        rest_ = rest_.subspan(1);
        return value;
    }
    Bytes Rest() const { return Bytes(rest_.begin(), rest_.end()); }
    std::span<const uint8_t> RestSpan() const { return rest_; }

private:
    std::span<const uint8_t> rest_;
};
