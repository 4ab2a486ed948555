// Output files on Windows. The hidden file is a temporary file beside the
// target, named after it with the process's number and a count appended,
// and marked delete-on-close (FileDispositionInfo) while it is written: if
// the process ends in any way before Commit, killed from the Task Manager
// too, Windows removes the file as it closes the process's handles. Commit
// clears the mark, closes the file and moves it over the target in one
// step, written through to the disk.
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
#include <mutex>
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

    bool Create();
    bool MoveOverTarget();
    void CloseAndRemove();
    void RemoveTemporary(UnmarkedFiles& unmarked);
};

bool OutputFile::System::Create() {
    UnmarkedFiles& unmarked = UnmarkedFiles::Get();
    const std::lock_guard beforeTheEnd(unmarked.mutex);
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

// Real Windows refuses to replace a read-only file, as the outputs of an
// earlier run are: the earlier target loses that attribute first, and gets
// it back should the move fail.
bool OutputFile::System::MoveOverTarget() {
    UnmarkedFiles& unmarked = UnmarkedFiles::Get();
    const std::lock_guard beforeTheEnd(unmarked.mutex);
    if (marked && !SetDeleteOnClose(file, false)) {
        return false;
    }
    marked = false;
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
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
    RemoveTemporary(unmarked);
    return false;
}

// A marked file goes with its handle; one without its mark, or finished
// read-only where a file system would keep it, is removed by its name.
void OutputFile::System::CloseAndRemove() {
    UnmarkedFiles& unmarked = UnmarkedFiles::Get();
    const std::lock_guard beforeTheEnd(unmarked.mutex);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    RemoveTemporary(unmarked);
}

// With the lock of the unmarked files held.
void OutputFile::System::RemoveTemporary(UnmarkedFiles& unmarked) {
    if (!temporary.empty()) {
        RemoveFile(temporary);
        unmarked.Forget(temporary);
        temporary.clear();
    }
}

OutputFile::OutputFile(std::string target) : target_(std::move(target)), system_(std::make_unique<System>()) {
    InstallConsoleHandler();
    system_->target = WideFromUtf8(target_);
    if (target_.size() > kMaxPathLength || !system_->Create()) {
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

void OutputFile::Finish() {
    FILE_BASIC_INFO readOnly{};  // times of zero stay as they are
    readOnly.FileAttributes = FILE_ATTRIBUTE_READONLY;
    if (!SetFileInformationByHandle(system_->file, FileBasicInfo, &readOnly, sizeof readOnly) ||
        !FlushFileBuffers(system_->file)) {
        Discard();
        Fail("File_Close: Couldn't finish %s", target_.c_str());
    }
    finished_ = true;
}

void OutputFile::Commit() {
    if (!finished_) {
        Finish();
    }
    if (!system_->MoveOverTarget()) {
        Discard();
        Fail("File_Open: Unable to overwrite %s", target_.c_str());
    }
    committed_ = true;
}

void OutputFile::Discard() {
    system_->CloseAndRemove();
}

}  // namespace common
