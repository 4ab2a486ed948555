#pragma once

// Both output files written ahead of their turns: each file's bytes go into
// its hidden file (common::OutputFile) as soon as the conversion knows them,
// the SoundFont's right after the sound stage and the IWAD's lump by lump,
// and a complete file is flushed to the disk on a thread of its own while the
// conversion goes on. A file still gets its name only in its turn, after
// "Writing IWAD File..." or "Writing Soundfont File...", so that the
// messages, the order in which the names appear and what a failed or killed
// run leaves are those of a run that writes each file in its turn.
//
// Writing ahead is a wager: it is only made where the hidden files vanish by
// themselves should the process die, and whatever fails on the way (a full
// disk, a directory that takes no file) is kept, not thrown. When anything
// failed, both hidden files are given up before either turn comes (which
// also frees the space they took), and the files are written in their turns
// from the bytes the conversion returned, meeting every failure where a run
// on one thread meets it, with its message.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/conversion.h"
#include "common/log.h"
#include "common/output_file.h"
#include "common/output_stream.h"

namespace cli {

// One output file written ahead of its turn. Small pieces are gathered into
// writes of a quarter of a megabyte; a larger piece is written as it is,
// after the pieces gathered before it.
class FileWrittenAhead : public common::OutputStream {
public:
    // Opens the hidden file for `target`. With `flushAside`, a complete file
    // is flushed on a thread of its own; otherwise when it is committed.
    FileWrittenAhead(std::string target, bool flushAside);
    ~FileWrittenAhead() override;
    FileWrittenAhead(const FileWrittenAhead&) = delete;
    FileWrittenAhead& operator=(const FileWrittenAhead&) = delete;

    void Append(std::span<const uint8_t> bytes) override;
    void Overwrite(uint64_t offset, std::span<const uint8_t> bytes) override;
    void Complete() override;

    // Whether the whole file is written (and, flushed aside, on the disk),
    // nothing having failed; waits for the flush.
    bool Ready();
    // Gives the ready file its name (common::OutputFile::Commit).
    void Commit();
    // Removes the hidden file.
    void GiveUp();

private:
    // Runs `write` on the file unless something failed before; a failure
    // is kept.
    template <typename Action>
    void Attempt(Action write);
    void WriteGathered();
    void Write(std::span<const uint8_t> bytes);
    void WaitForTheFlush();

    std::optional<common::OutputFile> file_;
    std::vector<uint8_t> gathered_;  // small pieces, waiting to be written in one go
    std::thread flushing_;
    bool flushAside_;
    bool complete_ = false;
    bool failed_ = false;
};

// The hidden files in `directory`: the IWAD's and the SoundFont's.
struct OutputsWrittenAhead {
    OutputsWrittenAhead(const std::string& directory, bool flushAside);

    // Whether both files are ready to be named; if not, both are given up.
    bool BothReady();

    FileWrittenAhead iwad;
    FileWrittenAhead soundFont;
};

// Where a conversion's lines go: its progress, and the line "Sucessfully
// created <directory>/<name>" that follows each file in place (all that -q
// keeps).
struct ConversionLogs {
    common::Log& progress;
    common::Log& successes;
};

// Writes both files into `directory` ("." for the current one), the IWAD
// first, each durable before its success line, after "Writing IWAD File..."
// and "Writing Soundfont File..." respectively: the files written ahead,
// when both are ready, else `files`. Fails with the output file's messages.
void WriteOutputs(const app::ConvertedFiles& files, const std::string& directory, ConversionLogs logs,
                  OutputsWrittenAhead* writtenAhead = nullptr);

// A conversion as the command line runs it: both files written ahead of
// their turns into `directory` (flushed aside unless it runs on one thread),
// then named in their turns.
void ConvertIntoDirectory(app::ConversionInput input, const std::string& directory, ConversionLogs logs);

}  // namespace cli
