#pragma once

// The bytes of an output file, kept as the pieces it was built from (the
// IWAD's lumps, the SoundFont's sample pool) so that the whole file never
// needs a second copy in memory. The pieces are written in order, one write
// each.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/output_stream.h"

namespace common {

struct FileContents {
    std::vector<std::vector<uint8_t>> pieces;

    size_t size() const {
        size_t total = 0;
        for (const auto& piece : pieces) {
            total += piece.size();
        }
        return total;
    }

    // Every piece in order, then the word that the file is complete.
    void HandTo(OutputStream& stream) const {
        for (const auto& piece : pieces) {
            stream.Append(piece);
        }
        stream.Complete();
    }
};

}  // namespace common
