#pragma once

// Output files appear whole or not at all, and are on the disk once they
// appear.
//
// The bytes go to a hidden file in the target's directory, which gets the
// target's name only when Commit is called. Where the system can, the hidden
// file vanishes by itself should the process die before that (Linux's
// unnamed files, O_TMPFILE; Windows' delete-on-close files), so that a
// process killed at any moment leaves nothing behind. Elsewhere it is a
// temporary file beside the target, removed when the object goes; the usual
// termination signals wait while it exists, so that it is removed before
// such a signal ends the process.
//
// A temporary file's name says whose it is: the target's name followed by
// ".murken-convert-", the number of the process that made it, '-' and six
// random letters and digits (MURKEN.WAD.murken-convert-4242-q7Xe0b). Such a
// name stands for an instant when a file replaces an earlier one (no system
// call gives an unnamed file a name that is taken), and for good where a
// kill, which nothing holds back, comes in that instant. So a new output
// file first removes the temporary files beside its target whose process
// is no longer running; a running converter's, and every other name, stay.
//
// Finish flushes the file to the disk; Commit finishes it if that has not
// been done, makes it read-only, gives it the target's name in one step,
// replacing any earlier file there (a read-only one too), and flushes the
// directory: once Commit returns, the file survives a power cut. A file
// destroyed without Commit leaves the target as it was.
//
// Every failure is a common::FileError that names the target and the
// system's reason. One thread at a time may use the object; Finish may run
// on another thread than the writes before it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace common {

class HiddenFile;

class OutputFile {
public:
    // Fails with "File_Open: Couldn't create %s" when the directory takes no
    // new file (or the target's path is longer than common::kMaxPathLength).
    explicit OutputFile(std::string target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Whether the hidden file vanishes by itself should the process die
    // before Commit. A file that does not may be seen under its temporary
    // name after a kill that nothing can hold back (SIGKILL).
    bool VanishesIfKilled() const;

    // Appends the bytes (below 2 GiB); fails with "File_Write: Miscounted %i
    // < %i" (bytes written, -1 when the first write fails outright, and
    // bytes asked for) on a short write, such as on a full disk.
    void Write(std::span<const uint8_t> bytes);

    // Writes the bytes over those already written from `offset` on, with the
    // same failure as Write.
    void WriteAt(uint64_t offset, std::span<const uint8_t> bytes);

    // Asks the system to start writing what was written so far to the disk,
    // without waiting for it, so that Finish has less left to wait for. Only
    // a hint: it fails in no way, and where the system takes no such hint it
    // does nothing.
    void StartWriteback();

    // Flushes the file to the disk (where the system allows it while the
    // file is hidden, it is made read-only here already). Fails with
    // "File_Close: Couldn't finish %s". Nothing is written after it.
    void Finish();

    // Finishes the file if Finish has not run, makes it read-only, gives it
    // the target's name and flushes the directory. Fails with Finish's
    // message, and with "File_Open: Unable to overwrite %s" when the name
    // cannot be given.
    void Commit();

private:
    // Writes all of `bytes`, at `offset` or after the bytes appended before.
    void WriteAll(std::span<const uint8_t> bytes, std::optional<uint64_t> offset);
    // Removes the hidden file and fails with the message `format` makes of
    // the target, for the reason the system gave for the last call.
    [[noreturn]] void FailAndDiscard(const char* format);

    std::string target_;
    std::unique_ptr<HiddenFile> hidden_;
    bool finished_ = false;
};

}  // namespace common
