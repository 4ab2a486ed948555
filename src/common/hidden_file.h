#pragma once

// An output file's hidden file the way each system keeps it
// (output_file_posix.cpp, output_file_win32.cpp). What is the same
// everywhere is output_file.cpp's: the order of the steps, the failures and
// their messages, the temporary files' names, and which of them are left
// over from a converter that was killed.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace common {

class HiddenFile {
public:
    // Removes the file, unless it has been given the target's name.
    virtual ~HiddenFile() = default;

    // Whether the file vanishes by itself should the process die.
    virtual bool VanishesIfKilled() const = 0;

    // Writes a first part of `bytes`, at `offset`, or after the bytes
    // appended before when there is none: the number of bytes written, 0
    // when none could be, or -1 when the system refused the write outright.
    virtual int64_t WriteSome(std::span<const uint8_t> bytes, std::optional<uint64_t> offset) = 0;

    // Asks the system to start writing the file back to the disk.
    virtual void StartWriteback() = 0;

    // Flushes the data to the disk, and makes the file read-only first where
    // the system allows that while it is hidden.
    virtual bool Flush() = 0;

    // Makes the flushed file read-only, where Flush could not.
    virtual bool Seal() = 0;

    // Gives the file the target's name in one step, replacing an earlier file
    // of that name, a read-only one too.
    virtual bool TakeTargetName() = 0;

    // Flushes the directory's entries, where the naming did not.
    virtual void FlushDirectory() = 0;

    // Removes the file now, unless it has the target's name; nothing works
    // after this.
    virtual void Discard() = 0;
};

// A new hidden file for `target`, or nothing when the directory takes no new
// file. A temporary file takes the name TemporaryName gives.
std::unique_ptr<HiddenFile> CreateHiddenFile(const std::string& target);

// A new temporary name for `target` (output_file.cpp).
std::string TemporaryName(const std::string& target);

// The process's number, as temporary names carry it.
uint32_t ThisProcess();

// Whether no process of that number is running.
bool ProcessHasEnded(uint32_t process);

// The paths of the files in `prefix`'s directory whose names begin as its
// last part does (on Windows, whatever their case), each spelt as `prefix`
// spells the directory.
std::vector<std::string> FilesBeginningWith(const std::string& prefix);

// Removes the file at `path`, read-only or not, if it can.
void RemoveFile(const std::string& path);

}  // namespace common
