/*
 * MemorySink keeps what it is given as a list of byte vectors: spans are copied into a gathered
 * piece, and owned vectors are moved in as pieces of their own. Overwrite patches bytes across
 * piece boundaries, Joined concatenates the pieces, and HandTo replays them into another sink
 * before completing it. TeeSink passes each call on to two sinks.
 */
#include "common/output_sink.h"

#include <algorithm>
#include <utility>

namespace common {

// Small spans (the IWAD's padding and markers) are gathered into one piece
// rather than one each.
void MemorySink::Append(std::span<const uint8_t> bytes) {
    // Example: Append(a), Append(b), AppendOwned(v), Append(c) yields the pieces [ab][v][c]; a
    // span never grows an owned vector.
    if (!lastPieceGathered_) {
        pieces_.emplace_back();
        lastPieceGathered_ = true;
    }
    pieces_.back().insert(pieces_.back().end(), bytes.begin(), bytes.end());
}

void MemorySink::AppendOwned(std::vector<uint8_t> bytes) {
    pieces_.push_back(std::move(bytes));
    lastPieceGathered_ = false;
}

void MemorySink::Overwrite(uint64_t offset, std::span<const uint8_t> bytes) {
    // Example: with pieces of 4 and 8 bytes, 5 bytes at offset 2 put 2 into the first piece at 2,
    // so the offset becomes 4, and 3 into the second at 0. Bytes past the last piece are not
    // written.
    uint64_t pieceStart = 0;
    for (std::vector<uint8_t>& piece : pieces_) {
        const uint64_t pieceEnd = pieceStart + piece.size();
        while (!bytes.empty() && offset >= pieceStart && offset < pieceEnd) {
            const auto at = static_cast<size_t>(offset - pieceStart);
            const size_t count = std::min(bytes.size(), piece.size() - at);
            std::copy_n(bytes.begin(), count, piece.begin() + static_cast<std::ptrdiff_t>(at));
            bytes = bytes.subspan(count);
            offset += count;
        }
        pieceStart = pieceEnd;
    }
}

size_t MemorySink::size() const {
    size_t total = 0;
    for (const std::vector<uint8_t>& piece : pieces_) {
        total += piece.size();
    }
    return total;
}

std::vector<uint8_t> MemorySink::Joined() const {
    std::vector<uint8_t> bytes;
    bytes.reserve(size());
    for (const std::vector<uint8_t>& piece : pieces_) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    return bytes;
}

void MemorySink::HandTo(OutputSink& sink) const {
    for (const std::vector<uint8_t>& piece : pieces_) {
        sink.Append(piece);
    }
    sink.Complete();
}

void TeeSink::Append(std::span<const uint8_t> bytes) {
    first_.Append(bytes);
    second_.Append(bytes);
}

void TeeSink::AppendOwned(std::vector<uint8_t> bytes) {
    // first_ gets its copy before the move, because the other order would hand first_ an emptied
    // vector.
    first_.Append(bytes);
    second_.AppendOwned(std::move(bytes));
}

void TeeSink::Overwrite(uint64_t offset, std::span<const uint8_t> bytes) {
    first_.Overwrite(offset, bytes);
    second_.Overwrite(offset, bytes);
}

void TeeSink::Complete() {
    first_.Complete();
    second_.Complete();
}

}  // namespace common
