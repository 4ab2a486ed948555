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
// from the bytes kept in memory beside them, meeting every failure where a run
// on one thread meets it, with its message.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/conversion.h"
#include "common/log.h"
#include "common/output_file.h"
#include "common/output_sink.h"

namespace cli {

// The directory the outputs go into, as the player named it, and each
// output's path in it as the messages show it.
class OutputDirectory {
public:
    // The current directory: "./MURKEN.WAD" on every system, as the
    // converter has always named it.
    static OutputDirectory Current() { return OutputDirectory(".", "./"); }
    // A directory named on the command line, or the ROM's folder: joined
    // with the system's separator (common::JoinPath).
    static OutputDirectory Named(std::string directory);

    const std::string& path() const { return path_; }
    std::string PathOf(std::string_view name) const;

    // Fails as the first output file would, with "File_Open: Couldn't
    // create %s", when the directory takes no new file (it is missing, is no
    // directory, or may not be written): a common::FileError that names the
    // directory and the system's reason.
    void CheckTakesNewFiles() const;

private:
    OutputDirectory(std::string path, std::string prefix) : path_(std::move(path)), prefix_(std::move(prefix)) {}

    std::string path_;    // as named
    std::string prefix_;  // what a name is put behind, with its separator
};

// One output file written ahead of its turn: a sink whose bytes go into
// the file's hidden file. Small pieces are gathered into writes of a quarter
// of a megabyte; a larger piece is written as it is, after the pieces
// gathered before it.
class WriteAheadSink : public common::OutputSink {
public:
    // Opens the hidden file for `target`. With `flushAside`, a complete file
    // is flushed on a thread of its own; otherwise when it is committed.
    WriteAheadSink(std::string target, bool flushAside);
    ~WriteAheadSink() override;
    WriteAheadSink(const WriteAheadSink&) = delete;
    WriteAheadSink& operator=(const WriteAheadSink&) = delete;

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
    size_t notWrittenBack_ = 0;      // bytes written since the disk was last asked to start on them
    std::thread flushing_;
    bool flushAside_;
    bool complete_ = false;
    bool failed_ = false;
};

// Where a conversion's lines go: its progress, and the line "Sucessfully
// created <directory>/<name>" that follows each file in place (all that -q
// keeps).
struct ConversionLogs {
    common::Log& progress;
    common::Log& successes;
};

// Writes both files into `directory`, the IWAD first, each durable before
// its success line, after "Writing IWAD File..." and "Writing Soundfont
// File..." respectively: the files written ahead when both are whole, else
// (both given up first) the bytes kept in `files`. Fails with the output
// file's messages.
void WriteOutputs(const app::FilesInMemory& files, const OutputDirectory& directory, ConversionLogs logs,
                  WriteAheadSink& iwadAhead, WriteAheadSink& soundFontAhead);

// A conversion as the command line runs it: each file's bytes go both to its
// file written ahead of its turn into `directory` (flushed aside unless it
// runs on one thread) and into memory, then the files are named in their
// turns.
void ConvertIntoDirectory(app::ConversionInput input, const OutputDirectory& directory, ConversionLogs logs);

}  // namespace cli
