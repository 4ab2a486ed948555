// Output files on Windows. The hidden file is a temporary file beside the
// target, named after it with the process's number and a count appended,
// and marked delete-on-close (FileDispositionInfo) while it is written: if
// the process ends in any way before Commit, killed from the Task Manager
// too, Windows removes the file as it closes the process's handles. Finish
// flushes the data to the disk; Commit clears the mark, makes the file
// read-only, closes it and moves it over the target in one step, written
// through to the disk.
//
// Twice a temporary file stands without its mark for a moment: between its
// creation and its marking, and between the clearing of the mark and the
// move. Ctrl-C, Ctrl-Break and closing the console window end the process
// from a thread of the system's, through the console's handlers: the
// handler installed here waits until no such moment is under way, and the
// process ends right after it. Only a kill, which nothing holds back, could
// leave a temporary file in such a moment. Where the file system refuses
// the mark (VanishesIfKilled() is false), the handler removes the file
// itself.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/output_file.h"
#include "common/utf16.h"

namespace common {

namespace {

constexpr size_t kMaxPathLength = 1023;

// The temporary files that would outlive the process, guarded together with
// the moments in which a file goes without its mark.
struct UnmarkedFiles {
    std::mutex mutex;
    std::vector<std::wstring> names;  // those whose mark the file system refused

    static UnmarkedFiles& Get() {
        static UnmarkedFiles files;
        return files;
    }

    void Forget(const std::wstring& name) { std::erase(names, name); }
};

// Read-only files cannot be deleted: the attribute goes first.
void RemoveFile(const std::wstring& name) {
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(name.c_str());
}

// Runs for Ctrl-C, Ctrl-Break and the closing of the console window, before
// the handler that ends the process. The lock is never released: no file
// loses its mark after this, until the process is gone.
BOOL WINAPI RemoveUnmarkedFilesBeforeTheEnd(DWORD) {
    UnmarkedFiles& unmarked = UnmarkedFiles::Get();
    unmarked.mutex.lock();
    for (const std::wstring& name : unmarked.names) {
        RemoveFile(name);
    }
    return FALSE;
}

void InstallConsoleHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] { SetConsoleCtrlHandler(RemoveUnmarkedFilesBeforeTheEnd, TRUE); });
}

bool SetDeleteOnClose(HANDLE file, bool deleteOnClose) {
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(deleteOnClose)};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// A name beside the target that no file has: the target's name, a dot, the
// process's number and a count of this process's temporary files.
std::wstring TemporaryName(const std::wstring& target) {
    static std::atomic<unsigned> count{0};
    return target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(count++);
}

// Writes all of `bytes` at `offset`; fails as OutputFile::Write does.
void WriteAll(HANDLE file, uint64_t offset, std::span<const uint8_t> bytes) {
    const auto length = static_cast<int>(bytes.size());
    int written = 0;
    while (written < length) {
        const uint64_t position = offset + static_cast<uint64_t>(written);
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD n = 0;
        const bool wrote = WriteFile(file, bytes.data() + written, static_cast<DWORD>(length - written), &n, &at);
        if (!wrote || n == 0) {
            Fail("File_Write: Miscounted %i < %i", !wrote && written == 0 ? -1 : written, length);
        }
        written += static_cast<int>(n);
    }
}

}  // namespace

struct OutputFile::System {
    std::wstring target;
    std::wstring temporary;  // its name, while it exists
    HANDLE file = INVALID_HANDLE_VALUE;
    bool marked = false;  // delete-on-close
    uint64_t appended = 0;  // where Write goes on: WriteAt leaves it, as POSIX's pwrite leaves the file offset

    // Each with the lock of the unmarked files held.
    bool Create(UnmarkedFiles& unmarked);
    bool UnmarkAsReadOnly();
    bool MoveOverTarget(UnmarkedFiles& unmarked);
    void CloseAndRemove(UnmarkedFiles& unmarked);
};

bool OutputFile::System::Create(UnmarkedFiles& unmarked) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = TemporaryName(target);
        file = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            temporary = std::move(name);
            marked = SetDeleteOnClose(file, true);
            if (!marked) {
                unmarked.names.push_back(temporary);
            }
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            return false;
        }
    }
    return false;
}

// The file becomes read-only only once it has lost its mark: Windows
// refuses to mark a read-only file for deletion, and whether it still
// removes a marked file made read-only is nothing to build on. The
// attribute is flushed like the data before it, and the file closed.
bool OutputFile::System::UnmarkAsReadOnly() {
    if (marked && !SetDeleteOnClose(file, false)) {
        return false;
    }
    marked = false;
    FILE_BASIC_INFO readOnly{};  // times of zero stay as they are
    readOnly.FileAttributes = FILE_ATTRIBUTE_READONLY;
    const bool sealed = SetFileInformationByHandle(file, FileBasicInfo, &readOnly, sizeof readOnly) &&
                        FlushFileBuffers(file);
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    return sealed;
}

// Real Windows refuses to replace a read-only file, as the outputs of an
// earlier run are: the earlier target loses that attribute first, and gets
// it back should the move fail.
bool OutputFile::System::MoveOverTarget(UnmarkedFiles& unmarked) {
    const DWORD earlier = GetFileAttributesW(target.c_str());
    const bool earlierReadOnly = earlier != INVALID_FILE_ATTRIBUTES && (earlier & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                                 (earlier & FILE_ATTRIBUTE_READONLY) != 0;
    if (earlierReadOnly) {
        SetFileAttributesW(target.c_str(), earlier & ~FILE_ATTRIBUTE_READONLY);
    }
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        unmarked.Forget(temporary);
        temporary.clear();
        return true;
    }
    if (earlierReadOnly) {
        SetFileAttributesW(target.c_str(), earlier);
    }
    return false;
}

// A marked file goes with its handle; one without its mark is removed by
// its name.
void OutputFile::System::CloseAndRemove(UnmarkedFiles& unmarked) {
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    if (!temporary.empty()) {
        RemoveFile(temporary);
        unmarked.Forget(temporary);
        temporary.clear();
    }
}

OutputFile::OutputFile(std::string target) : target_(std::move(target)), system_(std::make_unique<System>()) {
    InstallConsoleHandler();
    system_->target = WideFromUtf8(target_);
    UnmarkedFiles& unmarked = UnmarkedFiles::Get();
    const std::lock_guard beforeTheEnd(unmarked.mutex);
    if (target_.size() > kMaxPathLength || !system_->Create(unmarked)) {
        Fail("File_Open: Couldn't create %s", target_.c_str());
    }
}

OutputFile::~OutputFile() {
    if (!committed_) {
        Discard();
    }
}

bool OutputFile::VanishesIfKilled() const {
    return system_->marked;
}

void OutputFile::Write(std::span<const uint8_t> bytes) {
    WriteAll(system_->file, system_->appended, bytes);
    system_->appended += bytes.size();
}

void OutputFile::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
    WriteAll(system_->file, offset, bytes);
}

// Windows takes no request to start a file's writeback without waiting for
// it: its cache writes back in its own time, and Finish waits for the rest.
void OutputFile::StartWriteback() {}

// The data goes to the disk here; the read-only attribute, which must wait
// for the mark to go, follows in Commit.
void OutputFile::Finish() {
    if (!FlushFileBuffers(system_->file)) {
        Discard();
        Fail("File_Close: Couldn't finish %s", target_.c_str());
    }
    finished_ = true;
}

void OutputFile::Commit() {
    if (!finished_) {
        Finish();
    }
    UnmarkedFiles& unmarked = UnmarkedFiles::Get();
    const std::lock_guard beforeTheEnd(unmarked.mutex);
    if (!system_->UnmarkAsReadOnly()) {
        system_->CloseAndRemove(unmarked);
        Fail("File_Close: Couldn't finish %s", target_.c_str());
    }
    if (!system_->MoveOverTarget(unmarked)) {
        system_->CloseAndRemove(unmarked);
        Fail("File_Open: Unable to overwrite %s", target_.c_str());
    }
    committed_ = true;
}

void OutputFile::Discard() {
    UnmarkedFiles& unmarked = UnmarkedFiles::Get();
    const std::lock_guard beforeTheEnd(unmarked.mutex);
    system_->CloseAndRemove(unmarked);
}

}  // namespace common
