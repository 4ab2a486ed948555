#pragma once

// Where an output file's bytes go: the one way out for both files.
//
// A writer (the IWAD's, the SoundFont's) hands a sink the file's bytes as
// soon as they are final, while the rest is still being made: the bytes in
// file order, then any bytes near the start that were left open until the
// end (the IWAD's header, which counts what follows it), then the word that
// every byte is in. Three kinds of sink make every use:
//   MemorySink  keeps the whole file in memory, as the page and the tests
//               take it;
//   TeeSink     hands every byte to two sinks, such as a file on the disk
//               and a MemorySink;
//   and the command line's files on the disk (cli/output_files.h), written
//   ahead of their turns.
// A sink that writes elsewhere must not fail the conversion: a failure of
// its own is its to keep and report.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace common {

class OutputSink {
public:
    virtual ~OutputSink() = default;

    // The next bytes of the file. The span lives only for the call.
    virtual void Append(std::span<const uint8_t> bytes) = 0;
    // The next bytes, handed over whole: a sink that keeps bytes takes these
    // without a copy.
    virtual void AppendOwned(std::vector<uint8_t> bytes) { Append(bytes); }
    // Bytes that replace bytes appended before, from `offset` on.
    virtual void Overwrite(uint64_t offset, std::span<const uint8_t> bytes) = 0;
    // Every byte of the file has been handed over.
    virtual void Complete() = 0;
};

// A whole file in memory, kept as the pieces it was handed (the IWAD's
// lumps, the SoundFont's sample pool), so that it never needs a second copy.
class MemorySink final : public OutputSink {
public:
    void Append(std::span<const uint8_t> bytes) override;
    void AppendOwned(std::vector<uint8_t> bytes) override;
    void Overwrite(uint64_t offset, std::span<const uint8_t> bytes) override;
    void Complete() override { complete_ = true; }

    bool complete() const { return complete_; }
    const std::vector<std::vector<uint8_t>>& pieces() const { return pieces_; }
    size_t size() const;
    // The file in one piece: a copy.
    std::vector<uint8_t> Joined() const;
    // Every piece in order, then the word that the file is complete.
    void HandTo(OutputSink& sink) const;

private:
    std::vector<std::vector<uint8_t>> pieces_;
    bool lastPieceGathered_ = false;  // the last piece holds appended spans, and may take more
    bool complete_ = false;
};

// Both sinks get every byte, the first before the second.
class TeeSink final : public OutputSink {
public:
    TeeSink(OutputSink& first, OutputSink& second) : first_(first), second_(second) {}

    void Append(std::span<const uint8_t> bytes) override;
    void AppendOwned(std::vector<uint8_t> bytes) override;
    void Overwrite(uint64_t offset, std::span<const uint8_t> bytes) override;
    void Complete() override;

private:
    OutputSink& first_;
    OutputSink& second_;
};

}  // namespace common
