#pragma once

// Output files appear whole or not at all, and are on the disk once they
// appear.
//
// The bytes go to an unnamed file in the target's directory (O_TMPFILE), so
// a process killed at any moment leaves nothing behind. Where the file
// system cannot make unnamed files, they go to a temporary file beside the
// target instead, and the usual termination signals (SIGINT, SIGTERM,
// SIGHUP, SIGPIPE) are held back while it exists, so that it is removed
// before such a signal ends the process.
//
// Commit flushes the data to the disk, makes the file read-only (0400),
// gives it the target's name in one step, replacing any earlier file there
// (a read-only one too), and flushes the directory: once Commit returns, the
// file survives a power cut. A file destroyed without Commit leaves the
// target as it was.

#include <csignal>
#include <cstdint>
#include <span>
#include <string>

namespace common {

class OutputFile {
public:
    // Fails with "File_Open: Couldn't create %s" when the directory takes no
    // new file.
    explicit OutputFile(std::string target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Appends the bytes (below 2 GiB); fails with "File_Write: Miscounted %i
    // < %i" (bytes written, -1 when the first write fails outright, and
    // bytes asked for) on a short write, such as on a full disk.
    void Write(std::span<const uint8_t> bytes);

    // Fails with "File_Close: Couldn't finish %s" when the data cannot be
    // flushed, and "File_Open: Unable to overwrite %s" when the name cannot
    // be given.
    void Commit();

private:
    void OpenUnnamed();
    void OpenNamedTemporary();
    void LinkUnnamed();
    bool LinkAs(const std::string& name) const;
    bool LinkAsTemporary();
    void Discard();

    std::string target_;
    std::string directory_;
    std::string temporary_;  // the temporary name, while one exists
    int descriptor_ = -1;
    bool unnamed_ = false;
    bool committed_ = false;
    sigset_t previousMask_{};
    bool signalsHeld_ = false;
};

}  // namespace common
