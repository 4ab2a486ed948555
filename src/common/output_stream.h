#pragma once

// An output file's bytes, handed over as soon as they are final while the
// rest of the file is still being made: the bytes in file order, then any
// bytes near the start that were left open until the end (the IWAD's
// header, which counts what follows it), then the word that every byte is
// in. Whoever receives them (a file written ahead of its turn) must not
// fail the conversion: a failure of its own is its to keep and report.

#include <cstdint>
#include <span>

namespace common {

class OutputStream {
public:
    virtual ~OutputStream() = default;

    // The next bytes of the file. The span lives only for the call.
    virtual void Append(std::span<const uint8_t> bytes) = 0;
    // Bytes that replace bytes appended before, from `offset` on.
    virtual void Overwrite(uint64_t offset, std::span<const uint8_t> bytes) = 0;
    // Every byte of the file has been handed over.
    virtual void Complete() = 0;
};

}  // namespace common
